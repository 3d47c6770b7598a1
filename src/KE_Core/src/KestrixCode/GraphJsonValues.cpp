#include "KestrixCode/GraphJsonValues.h"

#include <algorithm>
#include <limits>

#include "Project/JsonNumber.h"
#include "Project/TypeRegistry.h"

namespace KestrixCode::jsonio {

namespace {

json structToJson(const Value& v)
{
    json obj = json::object();
    KE::StructDef def;
    if (!KE::TypeRegistry::instance().getStruct(v.typeName, def))
        return obj;
    const size_t n = std::min(def.fields.size(), v.items.size());
    for (size_t k = 0; k < n; ++k)
        obj[def.fields[k].name] = scalarValueToJson(v.items[k], def.fields[k].type);
    return obj;
}

int64_t toInt64(const json& v)
{
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<int64_t>();
    return KE::saturateToInt64(v.get<double>());
}

} // namespace

json scalarValueToJson(const Value& v, PinType type)
{
    switch (type) {
    case PinType::Bool:
        return v.b;
    case PinType::Int:
        return v.i;
    case PinType::String:
    case PinType::Enum:
        return v.s;
    case PinType::Vec2:
        return floatArray(std::array<float, 2>{v.vec2.x, v.vec2.y});
    case PinType::Color:
        return floatArray(std::array<float, 4>{v.color.r, v.color.g, v.color.b, v.color.a});
    case PinType::Object:
        return v.ref;
    case PinType::Transform:
        return floatArray(v.xform);
    case PinType::Struct:
        return structToJson(v);
    case PinType::Vec3:
        return floatArray(std::array<float, 3>{v.vec3.x, v.vec3.y, v.vec3.z});
    case PinType::Vec4:
        return floatArray(std::array<float, 4>{v.vec4.x, v.vec4.y, v.vec4.z, v.vec4.w});
    case PinType::Double:
        return KE::finiteJsonNumber(v.d);
    default: // Float, Exec and unknown tags write the float slot
        return KE::finiteJsonNumber(v.f);
    }
}

json taggedValue(const Value& v)
{
    return {{"t", static_cast<int>(v.type)}, {"v", scalarValueToJson(v, v.type)}};
}

const json* Reader::member(const json& obj, const char* key) const
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

int32_t Reader::int32Of(const json& v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(toInt64(v), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

float Reader::floatOf(const json& v)
{
    // The parser refuses numbers beyond the double range; a double beyond the
    // float range keeps its sign at the largest float rather than becoming
    // an infinity that could not be written back.
    return KE::saturateToFloat(v.get<double>());
}

int32_t Reader::intOr(const json& obj, const char* key, int32_t def)
{
    const json* v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_number()) {
        ok = false;
        return def;
    }
    return int32Of(*v);
}

uint8_t Reader::byteOr(const json& obj, const char* key, uint8_t def)
{
    const json* v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_number()) {
        ok = false;
        return def;
    }
    return static_cast<uint8_t>(static_cast<uint64_t>(toInt64(*v)) & 0xFFu);
}

PinType Reader::pinOr(const json& obj, const char* key, PinType def)
{
    return static_cast<PinType>(byteOr(obj, key, static_cast<uint8_t>(def)));
}

bool Reader::boolOr(const json& obj, const char* key, bool def)
{
    const json* v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_boolean()) {
        ok = false;
        return def;
    }
    return v->get<bool>();
}

std::string Reader::stringOr(const json& obj, const char* key)
{
    const json* v = member(obj, key);
    if (!v)
        return std::string();
    if (!v->is_string()) {
        ok = false;
        return std::string();
    }
    return v->get<std::string>();
}

const json* Reader::arrayOr(const json& obj, const char* key)
{
    const json* v = member(obj, key);
    if (v && !v->is_array()) {
        ok = false;
        return nullptr;
    }
    return v;
}

const json* Reader::objectOr(const json& obj, const char* key)
{
    const json* v = member(obj, key);
    if (v && !v->is_object()) {
        ok = false;
        return nullptr;
    }
    return v;
}

template <size_t N>
bool Reader::vector(const json& j, std::array<float, N>& out)
{
    if (!j.is_array() || j.size() < N)
        return false;
    for (size_t k = 0; k < N; ++k) {
        if (!j[k].is_number()) {
            ok = false;
            return false;
        }
        out[k] = floatOf(j[k]);
    }
    return true;
}

Value Reader::scalarValue(const json& j, PinType type)
{
    // JSON of another kind leaves the slot at its default.
    Value v;
    v.type = type;
    switch (type) {
    case PinType::Float:
        if (j.is_number())
            v.f = floatOf(j);
        break;
    case PinType::Bool:
        if (j.is_boolean())
            v.b = j.get<bool>();
        break;
    case PinType::Int:
        if (j.is_number())
            v.i = int32Of(j);
        break;
    case PinType::String:
    case PinType::Enum:
        if (j.is_string())
            v.s = j.get<std::string>();
        break;
    case PinType::Vec2: {
        std::array<float, 2> c{};
        if (vector(j, c))
            v.vec2 = {c[0], c[1]};
        break;
    }
    case PinType::Color: {
        std::array<float, 4> c{};
        if (vector(j, c))
            v.color = {c[0], c[1], c[2], c[3]};
        break;
    }
    case PinType::Object:
        if (j.is_number())
            v.ref = static_cast<uint32_t>(static_cast<uint64_t>(toInt64(j)));
        break;
    case PinType::Transform: {
        std::array<float, 9> c{};
        if (vector(j, c))
            v.xform = c;
        break;
    }
    case PinType::Vec3: {
        std::array<float, 3> c{};
        if (vector(j, c))
            v.vec3 = {c[0], c[1], c[2]};
        break;
    }
    case PinType::Vec4: {
        std::array<float, 4> c{};
        if (vector(j, c))
            v.vec4 = {c[0], c[1], c[2], c[3]};
        break;
    }
    case PinType::Double:
        if (j.is_number())
            v.d = j.get<double>();
        break;
    default:
        break; // Exec, Struct and unknown tags read nothing
    }
    return v;
}

Value Reader::taggedValue(const json& obj)
{
    const json* v = member(obj, "v");
    return scalarValue(v ? *v : json(), pinOr(obj, "t", PinType::Float));
}

} // namespace KestrixCode::jsonio
