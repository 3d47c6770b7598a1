#pragma once
// The JSON form of a KestrixCode value in save games, entity save states and
// variable read-outs. JSON carries no pin types, so reading needs the
// expected type; whatever does not fit reads as that type's default (or an
// empty container), never as an error. Reading never throws.

#include "KestrixCode/KestrixCode.h"

#include <nlohmann/json.hpp>

#include <string>

namespace KE {
struct StructField;
}

namespace KE::api::save {

// The whole value: containers as arrays (array, set) or {"keys", "values"}
// (map) of their elements' scalar forms, anything else as scalarToJson.
nlohmann::json valueToJson(const KestrixCode::Value& value);
// One value by its pin type, ignoring any container. Structs are objects
// with "__type" and one member per registered field; Exec and Object are null.
nlohmann::json scalarToJson(const KestrixCode::Value& value);
// A value of the field's type (containers included) read from `json`.
KestrixCode::Value valueFromJson(const nlohmann::json& json, const KE::StructField& field);
// One non-container value of pin type `type` (`typeName` for enums and structs).
KestrixCode::Value scalarFromJson(const nlohmann::json& json, KestrixCode::PinType type,
                                  const std::string& typeName);

} // namespace KE::api::save
