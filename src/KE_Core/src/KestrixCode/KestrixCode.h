#pragma once
// The dynamic value of the KestrixCode visual-scripting language: pin types,
// container kinds and the fat `Value` record that every pin default, variable,
// struct field and argument carries, with its comparisons and conversions.
// The graph model (Graph.h) and the runtime (Runtime.h) are built on top of it.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace KestrixCode {

enum class PinType : uint8_t {
    Exec = 0,
    Float = 1,
    Bool = 2,
    Int = 3,
    String = 4,
    Vec2 = 5,
    Color = 6,
    Object = 7,
    Transform = 8,
    Enum = 9,
    Struct = 10,
    Vec3 = 11,
    Vec4 = 12,
    Double = 13,
};

enum class ContainerKind : uint8_t { None = 0, Array = 1, Set = 2, Map = 3 };

// One slot per kind of value side by side; `type` says which slot is meant.
// Containers keep their elements in `items` (map values parallel to `keys`),
// structs their field values in field order.
struct Value {
    PinType type = PinType::Float;
    float f = 0.0f;
    double d = 0.0;
    bool b = false;
    int32_t i = 0;
    glm::vec2 vec2{0.0f, 0.0f};
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec3 vec3{0.0f, 0.0f, 0.0f};
    glm::vec4 vec4{0.0f, 0.0f, 0.0f, 0.0f};
    std::string s;    // String value; entry name of an Enum
    uint32_t ref = 0; // Object id, 0 = no object
    // Position x y z, rotation x y z (Euler degrees), scale x y z.
    std::array<float, 9> xform{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    bool arr = false; // set for every container kind
    ContainerKind ctr = ContainerKind::None;
    std::vector<Value> items;
    std::vector<Value> keys;
    PinType keyType = PinType::String;
    std::string keyTypeName;
    std::string typeName; // content path of the enum or struct type

    static Value ofBool(bool v)
    {
        Value out;
        out.type = PinType::Bool;
        out.b = v;
        return out;
    }
    static Value ofInt(int32_t v)
    {
        Value out;
        out.type = PinType::Int;
        out.i = v;
        return out;
    }
    static Value ofString(std::string v)
    {
        Value out;
        out.type = PinType::String;
        out.s = std::move(v);
        return out;
    }
    static Value ofVec2(const glm::vec2& v)
    {
        Value out;
        out.type = PinType::Vec2;
        out.vec2 = v;
        return out;
    }
    static Value ofVec3(const glm::vec3& v)
    {
        Value out;
        out.type = PinType::Vec3;
        out.vec3 = v;
        return out;
    }
    static Value ofVec4(const glm::vec4& v)
    {
        Value out;
        out.type = PinType::Vec4;
        out.vec4 = v;
        return out;
    }
    static Value ofRef(uint32_t id)
    {
        Value out;
        out.type = PinType::Object;
        out.ref = id;
        return out;
    }
};

// `ctr` when set, else Array when `arr` is set, else None.
inline ContainerKind effectiveContainer(bool arr, ContainerKind ctr)
{
    return ctr != ContainerKind::None ? ctr : (arr ? ContainerKind::Array : ContainerKind::None);
}
inline ContainerKind effectiveContainer(const Value& v)
{
    return effectiveContainer(v.arr, v.ctr);
}

// Compares only the slot that `t` names; Struct, Exec and unknown tags never
// compare equal, and NaN never equals itself.
bool scalarValueEquals(const Value& a, const Value& b, PinType t);
// Same element type, container kind, map key type, and for Enum and Struct
// the same type name (an empty name matches any).
bool valueTypesMatch(const Value& a, const Value& b);
// Deep equality: containers element by element in order (sets included),
// structs field by field.
bool valuesEqual(const Value& a, const Value& b);

// Drops later duplicates of a set's elements, keeping first-seen order.
void dedupeSetItems(Value& v);
// Merges repeated map keys: a key keeps its first position and takes the
// value of its last occurrence. Keys or values beyond the shorter of the two
// lists are dropped, so the lists end up paired one to one.
void dedupeMapKeys(Value& v);

// The value converted for an input of type `target`; containers and values
// already of that type are returned unchanged. Conversions to text, structs
// and other non-numeric types give the target's default value.
Value coerce(const Value& v, PinType target);
// As above, moving the value through when nothing is converted.
Value coerce(Value&& v, PinType target);

} // namespace KestrixCode
