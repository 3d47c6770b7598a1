#pragma once
// The dynamic value of the KestrixCode visual-scripting language: pin types,
// container kinds and the fat `Value` record that every pin default, variable,
// struct field and argument carries. For now this header holds only the value
// record; the graph model and the interpreter are built on top of it.

#include <array>
#include <cstdint>
#include <string>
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
};

} // namespace KestrixCode
