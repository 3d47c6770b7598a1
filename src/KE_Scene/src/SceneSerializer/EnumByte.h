#pragma once
// Enumerations that component objects store as an unsigned number of 0 to
// 255: read as the low eight bits of the stored number, with no range check,
// so a value a newer build wrote survives a load and a save unchanged.

#include "SceneSerializer/SceneValues.h"

#include <cstdint>

template <typename Enum>
void readEnumByte(const nlohmann::json& object, const char* key, Enum& field)
{
    uint8_t value = static_cast<uint8_t>(field);
    readUint8(object, key, value);
    field = static_cast<Enum>(value);
}

// The enumeration's low eight bits as a JSON unsigned integer.
template <typename Enum>
nlohmann::json enumByteToJson(Enum value)
{
    return static_cast<uint8_t>(value);
}
