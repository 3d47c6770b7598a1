// The shared value encodings of component objects.

#include "SceneSerializer/SceneValues.h"

#include <cmath>
#include <limits>

namespace {

using json = nlohmann::json;

[[noreturn]] void throwTypeError(const json& value, const char* expected)
{
    throw json::type_error::create(
        302, std::string("type must be ") + expected + ", but is " + value.type_name(), &value);
}

// The object's value under the key, or null when absent; the object must be an object.
const json* lookup(const json& object, const char* key)
{
    if (!object.is_object())
        throwTypeError(object, "object");
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer field's value as a 64-bit pattern: floating-point numbers are
// truncated toward zero (saturating, NaN as 0), booleans read as 0 or 1.
uint64_t integerBitsOf(const json& value)
{
    switch (value.type()) {
    case json::value_t::number_unsigned:
        return value.get<uint64_t>();
    case json::value_t::number_integer:
        return static_cast<uint64_t>(value.get<int64_t>());
    case json::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isnan(d))
            return 0;
        if (d >= 9223372036854775807.0)
            return static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (d <= -9223372036854775808.0)
            return static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
        return static_cast<uint64_t>(static_cast<int64_t>(d));
    }
    case json::value_t::boolean:
        return value.get<bool>() ? 1u : 0u;
    default:
        throwTypeError(value, "number");
    }
}

template <typename Vec, int N>
Vec jsonToVec(const json& value, const Vec& fallback)
{
    if (!value.is_array() || value.size() != static_cast<size_t>(N))
        return fallback;
    Vec v;
    for (int i = 0; i < N; ++i)
        v[i] = jsonToFloat(value[static_cast<size_t>(i)]);
    return v;
}

} // namespace

uint64_t jsonToIntegerBits(const json& value)
{
    return integerBitsOf(value);
}

json vec2ToJson(float x, float y)
{
    return json::array({static_cast<double>(x), static_cast<double>(y)});
}

json vec3ToJson(const glm::vec3& v)
{
    return json::array({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
}

json vec4ToJson(const glm::vec4& v)
{
    return json::array({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z),
                        static_cast<double>(v.w)});
}

json uuidToJson(const KE::UUID& id)
{
    return json::array({id.hi, id.lo});
}

float jsonToFloat(const json& value)
{
    // JSON text has no NaN or infinity: the writer leaves null in their place.
    if (value.is_null())
        return std::numeric_limits<float>::quiet_NaN();
    if (!value.is_number() && !value.is_boolean())
        throwTypeError(value, "number");
    if (value.is_boolean())
        return value.get<bool>() ? 1.0f : 0.0f;
    return narrowToFloat(value.get<double>());
}

float narrowToFloat(double d)
{
    if (d > static_cast<double>(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double>(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

glm::vec2 jsonToVec2(const json& value, const glm::vec2& fallback)
{
    return jsonToVec<glm::vec2, 2>(value, fallback);
}

glm::vec3 jsonToVec3(const json& value, const glm::vec3& fallback)
{
    return jsonToVec<glm::vec3, 3>(value, fallback);
}

glm::vec4 jsonToVec4(const json& value, const glm::vec4& fallback)
{
    return jsonToVec<glm::vec4, 4>(value, fallback);
}

KE::UUID jsonToUuid(const json& value)
{
    if (!value.is_array() || value.size() != 2)
        return {};
    const json& hi = value[0];
    const json& lo = value[1];
    if (!hi.is_number())
        throwTypeError(hi, "number");
    if (!lo.is_number())
        throwTypeError(lo, "number");
    return {integerBitsOf(hi), integerBitsOf(lo)};
}

KE::UUID migrateLegacyMaterialId(const KE::UUID& id)
{
    if (id.hi == 1024 && id.lo == 1)
        return {1536, 1};
    return id;
}

void readFloat(const json& object, const char* key, float& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToFloat(*v);
}

void readBool(const json& object, const char* key, bool& field)
{
    if (const json* v = lookup(object, key)) {
        if (!v->is_boolean())
            throwTypeError(*v, "boolean");
        field = v->get<bool>();
    }
}

void readUint8(const json& object, const char* key, uint8_t& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToInteger<uint8_t>(*v);
}

void readUint32(const json& object, const char* key, uint32_t& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToInteger<uint32_t>(*v);
}

void readInt32(const json& object, const char* key, int32_t& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToInteger<int32_t>(*v);
}

void readString(const json& object, const char* key, std::string& field)
{
    if (const json* v = lookup(object, key)) {
        if (!v->is_string())
            throwTypeError(*v, "string");
        field = v->get_ref<const std::string&>();
    }
}

void readVec2(const json& object, const char* key, glm::vec2& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToVec2(*v, field);
}

void readVec3(const json& object, const char* key, glm::vec3& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToVec3(*v, field);
}

void readVec4(const json& object, const char* key, glm::vec4& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToVec4(*v, field);
}

void readUuid(const json& object, const char* key, KE::UUID& field)
{
    if (const json* v = lookup(object, key))
        field = jsonToUuid(*v);
}
