#pragma once
// The value encodings every component format shares: floats, integers,
// vectors, colours, UUIDs as [hi, lo] and the legacy material id.
//
// Floats are written as the 32-bit value widened to double; a NaN or infinite
// float is written as JSON null in text (CBOR keeps it as a half float), and
// null reads back as NaN so that such a scene stays loadable. Readers look a
// key up and leave the field unchanged when it is absent; a value of the wrong
// type throws nlohmann::json::type_error.

#include "Platform/UUID.h"

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <limits>
#include <string>

nlohmann::json vec2ToJson(float x, float y);
nlohmann::json vec3ToJson(const glm::vec3& v);
nlohmann::json vec4ToJson(const glm::vec4& v);
nlohmann::json uuidToJson(const KE::UUID& id);

// A float from a JSON number (true/false read as 1/0, null as NaN); throws for
// any other type.
float jsonToFloat(const nlohmann::json& value);

// An integer as a 64-bit pattern: signed and unsigned numbers as they are,
// floating-point numbers truncated toward zero, booleans as 0 or 1; throws
// for any other type. Callers keep the low bits their field has room for.
uint64_t jsonToIntegerBits(const nlohmann::json& value);

// A double narrowed to float: values beyond float's range become infinities of
// their sign rather than an undefined conversion; NaN stays NaN.
float narrowToFloat(double d);

// An integer field's value: integers keep the low bits the field has room
// for; floating-point numbers saturate at the field's own range (NaN as 0),
// so +inf in a 32-bit field reads as its largest value, not as -1.
template <typename T>
T jsonToInteger(const nlohmann::json& value)
{
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d != d)
            return 0;
        if (d <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (d >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(d);
    }
    return static_cast<T>(jsonToIntegerBits(value));
}

// An array of exactly 2, 3 or 4 elements read element by element as floats;
// any other value gives the fallback.
glm::vec2 jsonToVec2(const nlohmann::json& value, const glm::vec2& fallback);
glm::vec3 jsonToVec3(const nlohmann::json& value, const glm::vec3& fallback);
glm::vec4 jsonToVec4(const nlohmann::json& value, const glm::vec4& fallback);
// An array of exactly two elements gives {first, second} (each must be a
// number); any other value gives the zero UUID.
KE::UUID jsonToUuid(const nlohmann::json& value);
// The id with hi 1024 and lo 1 reads as hi 1536, lo 1.
KE::UUID migrateLegacyMaterialId(const KE::UUID& id);

// Field readers: each looks `key` up in `object` (which must be a JSON
// object, else type_error) and leaves `field` unchanged when it is absent.
void readFloat(const nlohmann::json& object, const char* key, float& field);
void readBool(const nlohmann::json& object, const char* key, bool& field);
void readUint8(const nlohmann::json& object, const char* key, uint8_t& field);   // low eight bits
void readUint32(const nlohmann::json& object, const char* key, uint32_t& field); // low 32 bits
void readInt32(const nlohmann::json& object, const char* key, int32_t& field);
void readString(const nlohmann::json& object, const char* key, std::string& field);
void readVec2(const nlohmann::json& object, const char* key, glm::vec2& field);
void readVec3(const nlohmann::json& object, const char* key, glm::vec3& field);
void readVec4(const nlohmann::json& object, const char* key, glm::vec4& field);
void readUuid(const nlohmann::json& object, const char* key, KE::UUID& field); // absent = unchanged
