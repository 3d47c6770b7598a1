#pragma once
// JSON form of one KestrixCode value as the struct definition text stores it
// (field defaults, container elements, map keys), governed by a pin type.

#include "KestrixCode/KestrixCode.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace KE::TypeJson {

// Null for Exec, Object, Struct and any unknown pin type: such a value is not
// written.
nlohmann::json valueToJson(const KestrixCode::Value& value, KestrixCode::PinType type);

// A value of pin type `type` read from `json`. A JSON value of the wrong kind
// leaves the slot at the empty value's content and, when `fits` is given,
// sets it to false (true otherwise).
KestrixCode::Value valueFromJson(const nlohmann::json& json, KestrixCode::PinType type, bool* fits = nullptr);

// Any JSON number as an integer, fractions truncated toward zero and values
// beyond the range clamped to its limits. `json` must be a number.
int64_t numberToInt64(const nlohmann::json& json);
// Any JSON number as a float; beyond the float range it becomes an infinity.
float numberToFloat(const nlohmann::json& json);
int32_t numberToInt32(const nlohmann::json& json);

} // namespace KE::TypeJson
