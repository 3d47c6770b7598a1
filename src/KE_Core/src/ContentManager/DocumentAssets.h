#pragma once
// Document asset records: scenes (type 5), scripts (6), shaders (9), prefabs
// (10), UI widgets (14), KestrixCode classes (15), input actions (16) and
// mapping contexts (17), struct (20) and enum (21) types, save-game templates
// (22) and themes (23). Their content is text or a byte blob carried unchanged;
// the subsystem that uses the asset interprets it.

#include "ContentManager/AssetTypes.h"
#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

enum class ScriptLanguage : uint8_t { Lua = 0, Python = 1 };

} // namespace KE

struct SceneAsset : RuntimeAsset {
    std::vector<std::string> referencedPaths;
    // Packed content only: one id per entry of referencedPaths.
    std::vector<KE::UUID> referencedUuids;
};

struct ScriptAsset : RuntimeAsset {
    std::string source;
    KE::ScriptLanguage language = KE::ScriptLanguage::Lua;
};

struct ShaderAsset : RuntimeAsset {
    std::string source;
};

struct PrefabAsset : RuntimeAsset {
    std::vector<uint8_t> payload; // the scene serializer's entity payload
};

struct UIWidgetAsset : RuntimeAsset {
    std::string treeJson;
    std::string graphJson; // the widget's KestrixCode logic; may be empty
};

struct KestrixCodeClassAsset : RuntimeAsset {
    std::string graphJson;
    std::string baseClass; // empty, a class asset key or an engine class name
    // Components entities of the class start with; when empty the nearest base
    // class's payload applies.
    std::vector<uint8_t> componentPayload;
};

struct InputActionAsset : RuntimeAsset {
    std::string json; // the action's name is the stem of its path
};

struct InputMappingContextAsset : RuntimeAsset {
    std::string json;
};

struct StructTypeAsset : RuntimeAsset {
    std::string json; // KE::TypeRegistry::structToJson form
};

struct EnumTypeAsset : RuntimeAsset {
    std::string json; // KE::TypeRegistry::enumToJson form
};

struct SaveGameTemplateAsset : RuntimeAsset {
    std::string json; // field list in the struct definition form
};

struct ThemeAsset : RuntimeAsset {
    std::string json;
};
