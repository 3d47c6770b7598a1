// Save games keep KestrixCode values as plain JSON; the reader is told what
// type to expect and falls back to that type's default wherever the JSON does
// not fit, so damaged or outdated saves load instead of failing.

#include "KestrixScene/EngineApi/SaveValueJson.h"

#include "Project/JsonNumber.h"
#include "Project/TypeRegistry.h"
#include "Project/TypeValueJson.h"

#include <cmath>

namespace KE::api::save {

using KestrixCode::ContainerKind;
using KestrixCode::PinType;
using KestrixCode::Value;
using json = nlohmann::json;

namespace {

// Non-finite numbers have no JSON form; they are written as null and so read
// back as the kind's default.
json number(double v)
{
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json floats(const float* values, size_t count)
{
    json out = json::array();
    for (size_t k = 0; k < count; ++k)
        out.push_back(number(values[k]));
    return out;
}

// A component of a vector, colour or transform: any number, true as 1 and
// false as 0. Anything else (null from a non-finite value, text) reads as 0
// rather than aborting the whole read.
float component(const json& j)
{
    if (j.is_boolean())
        return j.get<bool>() ? 1.0f : 0.0f;
    if (j.is_number())
        return KE::TypeJson::numberToFloat(j);
    return 0.0f;
}

// Fills `out` from elements 0..count-1 of an array at least that long;
// otherwise leaves it alone.
void readFloats(const json& j, size_t count, float* out)
{
    if (!j.is_array() || j.size() < count)
        return;
    for (size_t k = 0; k < count; ++k)
        out[k] = component(j[k]);
}

json structToJson(const Value& v)
{
    json out = json::object();
    out["__type"] = v.typeName;
    KE::StructDef def;
    if (!KE::TypeRegistry::instance().getStruct(v.typeName, def))
        return out;
    const size_t n = std::min(def.fields.size(), v.items.size());
    for (size_t k = 0; k < n; ++k)
        out[def.fields[k].name] = valueToJson(v.items[k]);
    return out;
}

Value structFromJson(const json& j, const std::string& typeName)
{
    Value out = KE::TypeRegistry::instance().makeDefaultValue(typeName);
    out.type = PinType::Struct;
    out.typeName = typeName;
    KE::StructDef def;
    if (!j.is_object() || !KE::TypeRegistry::instance().getStruct(typeName, def))
        return out;
    const size_t n = std::min(def.fields.size(), out.items.size());
    const auto hasKey = [&j](const std::string& name) { return j.contains(name); };
    for (size_t k = 0; k < n; ++k) {
        const std::string key = def.storedKey(def.fields[k], hasKey);
        if (!key.empty())
            out.items[k] = valueFromJson(j[key], def.fields[k]);
    }
    return out;
}

// A member of a map's JSON object as an array; anything else counts as empty.
const json& arrayMember(const json& j, const char* name)
{
    static const json empty = json::array();
    const auto it = j.find(name);
    return it != j.end() && it->is_array() ? *it : empty;
}

} // namespace

json scalarToJson(const Value& v)
{
    switch (v.type) {
    case PinType::Float:
        return number(v.f);
    case PinType::Bool:
        return v.b;
    case PinType::Int:
    case PinType::Enum:
        return v.i;
    case PinType::String:
        return v.s;
    case PinType::Vec2:
        return floats(&v.vec2.x, 2);
    case PinType::Color:
        return floats(&v.color.x, 4);
    case PinType::Transform:
        return {{"pos", floats(&v.xform[0], 3)},
                {"rot", floats(&v.xform[3], 3)},
                {"scl", floats(&v.xform[6], 3)}};
    case PinType::Struct:
        return structToJson(v);
    case PinType::Vec3:
        return floats(&v.vec3.x, 3);
    case PinType::Vec4:
        return floats(&v.vec4.x, 4);
    case PinType::Double:
        return number(v.d);
    default: // Exec, Object: object references are never persisted
        return nullptr;
    }
}

json valueToJson(const Value& v)
{
    if (!v.arr)
        return scalarToJson(v);
    if (v.ctr == ContainerKind::Map) {
        const size_t n = std::min(v.keys.size(), v.items.size());
        json keys = json::array();
        json values = json::array();
        for (size_t k = 0; k < n; ++k) {
            keys.push_back(scalarToJson(v.keys[k]));
            values.push_back(scalarToJson(v.items[k]));
        }
        return {{"keys", std::move(keys)}, {"values", std::move(values)}};
    }
    json out = json::array();
    for (const Value& item : v.items)
        out.push_back(scalarToJson(item));
    return out;
}

Value scalarFromJson(const json& j, PinType type, const std::string& typeName)
{
    if (type == PinType::Struct)
        return structFromJson(j, typeName);
    Value v;
    v.type = type;
    v.typeName = typeName;
    switch (type) {
    case PinType::Float:
        if (j.is_number())
            v.f = KE::TypeJson::numberToFloat(j);
        break;
    case PinType::Bool:
        if (j.is_boolean())
            v.b = j.get<bool>();
        break;
    case PinType::Int:
    case PinType::Enum:
        if (j.is_number())
            v.i = KE::TypeJson::numberToInt32(j);
        break;
    case PinType::String:
        if (j.is_string())
            v.s = j.get<std::string>();
        break;
    case PinType::Vec2:
        readFloats(j, 2, &v.vec2.x);
        break;
    case PinType::Color:
        readFloats(j, 4, &v.color.x);
        break;
    case PinType::Transform:
        if (j.is_object()) {
            const auto part = [&j](const char* name, float* out) {
                const auto it = j.find(name);
                if (it != j.end())
                    readFloats(*it, 3, out);
            };
            part("pos", &v.xform[0]);
            part("rot", &v.xform[3]);
            part("scl", &v.xform[6]);
        }
        break;
    case PinType::Vec3:
        readFloats(j, 3, &v.vec3.x);
        break;
    case PinType::Vec4:
        readFloats(j, 4, &v.vec4.x);
        break;
    case PinType::Double:
        if (j.is_number())
            v.d = j.get<double>();
        break;
    default: // Exec, Object
        break;
    }
    return v;
}

Value valueFromJson(const json& j, const KE::StructField& field)
{
    if (!field.isArray)
        return scalarFromJson(j, field.type, field.typeName);
    Value out;
    out.type = field.type;
    out.arr = true;
    out.ctr = field.container == ContainerKind::None ? ContainerKind::Array : field.container;
    out.typeName = field.typeName;
    if (out.ctr == ContainerKind::Map) {
        out.keyType = field.keyType;
        out.keyTypeName = field.keyTypeName;
        if (!j.is_object())
            return out;
        const json& keys = arrayMember(j, "keys");
        const json& values = arrayMember(j, "values");
        const size_t n = std::min(keys.size(), values.size());
        for (size_t k = 0; k < n; ++k) {
            Value key = scalarFromJson(keys[k], field.keyType, field.keyTypeName);
            Value value = scalarFromJson(values[k], field.type, field.typeName);
            size_t at = 0;
            while (at < out.keys.size() && !KestrixCode::scalarValueEquals(out.keys[at], key, field.keyType))
                ++at;
            if (at < out.keys.size()) {
                out.items[at] = std::move(value); // the last duplicate wins, at the first one's place
            } else {
                out.keys.push_back(std::move(key));
                out.items.push_back(std::move(value));
            }
        }
        return out;
    }
    if (!j.is_array())
        return out;
    for (const json& element : j) {
        Value item = scalarFromJson(element, field.type, field.typeName);
        if (out.ctr == ContainerKind::Set) {
            bool seen = false;
            for (const Value& have : out.items)
                seen = seen || KestrixCode::scalarValueEquals(have, item, field.type);
            if (seen)
                continue;
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

} // namespace KE::api::save
