#pragma once
// One script attached to an entity, with the typed property values its
// instance receives before it starts.

#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <unordered_map>

enum class ScriptPropType : int32_t { Float = 0, Int = 1, Bool = 2, String = 3 };

// One property value; only the member `type` selects carries meaning.
struct ScriptPropValue {
    ScriptPropType type = ScriptPropType::Float;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;
};

struct ScriptComponent {
    KE::UUID asset;         // Lua or Python script asset, or a KestrixCode class asset
    std::string moduleName; // the name the script host loads the script under
    bool enabled = true;
    std::unordered_map<std::string, ScriptPropValue> properties; // by property name
};
