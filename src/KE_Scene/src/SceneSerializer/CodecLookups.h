#pragma once
// Small lookups shared by component readers beyond the field readers of
// SceneValues.h: the object check that every keyed read starts with, integer
// keys read as a whole number first and mapped by the caller, and the
// tolerant reads of keys that are taken only when they have the right type.

#include "SceneSerializer/SceneValues.h"

#include <cmath>
#include <cstdint>
#include <string>

// Raises the JSON library's type error unless `value` is an object.
inline void requireObject(const nlohmann::json& value)
{
    if (!value.is_object())
        throw nlohmann::json::type_error::create(
            302, std::string("type must be object, but is ") + value.type_name(), &value);
}

// An integer key as a signed 64-bit value (floating-point numbers truncated,
// saturating at the ends, NaN as 0), or `fallback` when absent; throws for a
// value that is not a number or boolean.
inline int64_t integerOr(const nlohmann::json& object, const char* key, int64_t fallback)
{
    requireObject(object);
    const auto it = object.find(key);
    return it == object.end() ? fallback : jsonToInteger<int64_t>(*it);
}

// Takes a float only from a JSON number; anything else leaves the field.
inline void takeNumber(const nlohmann::json& object, const char* key, float& field)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_number())
        field = narrowToFloat(it->get<double>());
}

// Takes a bool only from a JSON boolean; anything else leaves the field.
inline void takeBool(const nlohmann::json& object, const char* key, bool& field)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean())
        field = it->get<bool>();
}

// The value of a whole JSON integer (signed or unsigned) clamped to
// [lo, hi]; false for any other value.
inline bool wholeNumber(const nlohmann::json& value, int64_t lo, int64_t hi, int64_t& out)
{
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        out = u > static_cast<uint64_t>(hi) ? hi
                                            : (static_cast<int64_t>(u) < lo ? lo : static_cast<int64_t>(u));
        return true;
    }
    if (value.is_number_integer()) {
        const int64_t i = value.get<int64_t>();
        out = i < lo ? lo : (i > hi ? hi : i);
        return true;
    }
    return false;
}
