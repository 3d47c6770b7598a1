#include "Project/TypeValueJson.h"

#include "Project/JsonNumber.h"

#include <limits>

namespace KE::TypeJson {

using KestrixCode::PinType;
using KestrixCode::Value;
using nlohmann::json;

namespace {

json floats(const float* values, int count)
{
    json out = json::array();
    for (int k = 0; k < count; ++k)
        out.push_back(static_cast<double>(values[k]));
    return out;
}

// Fills `out` only from an array of at least `count` elements whose first
// `count` are numbers; elements beyond them are ignored.
bool readFloats(const json& in, int count, float* out)
{
    if (!in.is_array() || in.size() < static_cast<size_t>(count))
        return false;
    for (int k = 0; k < count; ++k) {
        if (!in[k].is_number())
            return false;
    }
    for (int k = 0; k < count; ++k)
        out[k] = numberToFloat(in[k]);
    return true;
}

} // namespace

float numberToFloat(const json& j)
{
    return narrowToFloat(j.get<double>());
}

int64_t numberToInt64(const json& j)
{
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    if (j.is_number_integer())
        return j.get<int64_t>();
    return saturateToInt64(j.get<double>());
}

int32_t numberToInt32(const json& j)
{
    int64_t v = numberToInt64(j);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

json valueToJson(const Value& v, PinType type)
{
    switch (type) {
    case PinType::Float:
        return static_cast<double>(v.f);
    case PinType::Bool:
        return v.b;
    case PinType::Int:
        return v.i;
    case PinType::String:
    case PinType::Enum:
        return v.s;
    case PinType::Vec2:
        return floats(&v.vec2.x, 2);
    case PinType::Color:
        return floats(&v.color.x, 4);
    case PinType::Transform:
        return json{{"pos", floats(&v.xform[0], 3)},
                    {"rot", floats(&v.xform[3], 3)},
                    {"scl", floats(&v.xform[6], 3)}};
    case PinType::Vec3:
        return floats(&v.vec3.x, 3);
    case PinType::Vec4:
        return floats(&v.vec4.x, 4);
    case PinType::Double:
        return v.d;
    default:
        return nullptr; // Exec, Object, Struct and unknown numbers carry no default
    }
}

Value valueFromJson(const json& in, PinType type, bool* fits)
{
    Value v;
    v.type = type;
    bool ok = true;
    switch (type) {
    case PinType::Float:
        ok = in.is_number();
        if (ok)
            v.f = numberToFloat(in);
        break;
    case PinType::Bool:
        ok = in.is_boolean();
        if (ok)
            v.b = in.get<bool>();
        break;
    case PinType::Int:
        ok = in.is_number();
        if (ok)
            v.i = numberToInt32(in);
        break;
    case PinType::String:
    case PinType::Enum:
        ok = in.is_string();
        if (ok)
            v.s = in.get<std::string>();
        break;
    case PinType::Vec2:
        ok = readFloats(in, 2, &v.vec2.x);
        break;
    case PinType::Color:
        ok = readFloats(in, 4, &v.color.x);
        break;
    case PinType::Transform:
        ok = in.is_object();
        if (ok) {
            static const char* const parts[3] = {"pos", "rot", "scl"};
            for (int p = 0; p < 3; ++p) {
                auto it = in.find(parts[p]);
                if (it != in.end() && !readFloats(*it, 3, &v.xform[static_cast<size_t>(p) * 3]))
                    ok = false;
            }
        }
        break;
    case PinType::Vec3:
        ok = readFloats(in, 3, &v.vec3.x);
        break;
    case PinType::Vec4:
        ok = readFloats(in, 4, &v.vec4.x);
        break;
    case PinType::Double:
        ok = in.is_number();
        if (ok)
            v.d = in.get<double>();
        break;
    default:
        break; // nothing is read for Exec, Object and Struct
    }
    if (fits)
        *fits = ok;
    return v;
}

} // namespace KE::TypeJson
