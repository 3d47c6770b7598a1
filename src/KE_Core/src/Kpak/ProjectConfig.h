#pragma once
// ProjectConfig — the configuration an exported game carries, compiled into
// the game program or stored as the binary file "project.kcfg" in its data
// folder — and ProjectConfigLoader, which reads and writes that file.

#include "Platform/UUID.h"
#include "Project/AudioBuses.h"
#include "Project/CollisionLayers.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

struct ProjectConfig {
    std::string projectName;
    std::string kpakFilename;             // the content archive in the data folder
    std::string mainSceneName;            // the scene the game starts with
    std::array<uint8_t, 16> reservedId{}; // carried through unchanged, never interpreted
    bool enableModSupport = false;        // also mount the archives of the Mods folder
    bool devTools = false;
    bool encrypted = false; // the archive is encrypted with pakKey
    std::array<uint8_t, 32> pakKey{};
    bool hasPackedScene = false; // startupSceneUuid names a scene inside the archive
    KE::UUID startupSceneUuid;
    bool kestrixCodeCompiled = false;
    std::string defaultSaveTemplate; // empty: the project's only template
    bool appMode = false;            // no world, physics or scene
    bool advancedShaderEffects = true;
    std::string theme; // empty: the built-in default
    std::string themeMode;
    bool allowFiles = false;
    bool allowProcesses = false;
    bool allowNetwork = false;
    uint32_t fontScripts = 0; // 1 Greek, 2 Cyrillic; only these two bits are stored
    bool fontWeightBold = true;
    std::string bundleId;
    KE::CollisionLayerConfig collisionLayers;
    KE::AudioBusConfig audioBuses;
};

class ProjectConfigLoader {
public:
    static constexpr const char* kFileName = "project.kcfg";

    // Writes <directory>/project.kcfg at the lowest version that holds every
    // field that differs from its default. The file is replaced atomically, so
    // a failed save leaves an earlier file intact. Logs nothing; `reason`
    // (when given) explains a false result.
    static bool save(const std::filesystem::path& directory, const ProjectConfig& config,
                     std::string* reason = nullptr);

    // Reads <directory>/project.kcfg. A missing, unreadable or damaged file
    // gives false with `config` untouched and `reason` (when given) naming the
    // problem. Collision-layer or audio-bus text that is not JSON is not
    // damage: those members keep their defaults. Logs nothing.
    static bool load(const std::filesystem::path& directory, ProjectConfig& config,
                     std::string* reason = nullptr);

    // The file image `save` writes, and the parser `load` uses.
    static std::string encode(const ProjectConfig& config);
    static bool decode(const std::string& bytes, ProjectConfig& config, std::string* reason = nullptr);
};
