// Where a starting game takes its configuration, project settings and pak key from.

#include "Kpak/GameBuildConfig.h"

#include "Kpak/ProjectConfig.h"
#include "Project/ProjectSettings.h"
#include "Project/ProjectSettingsFile.h"

#include <nlohmann/json.hpp>

namespace KE {

namespace {

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

template <class Record>
void applyJsonText(const char* value, Record& record)
{
    if (!value || !*value)
        return;
    const nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
    if (!parsed.is_discarded())
        record.fromJson(parsed);
}

UUID uuidFromBytes(const std::array<uint8_t, 16>& bytes)
{
    UUID id;
    for (int i = 0; i < 8; ++i) {
        id.hi |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        id.lo |= static_cast<uint64_t>(bytes[8 + i]) << (8 * i);
    }
    return id;
}

} // namespace

void projectConfigFromBuildConfig(const GameBuildConfig& b, ProjectConfig& c)
{
    c = ProjectConfig();
    c.projectName = text(b.projectName);
    c.kpakFilename = text(b.kpakFilename);
    c.mainSceneName = text(b.mainSceneName);
    c.defaultSaveTemplate = text(b.defaultSaveTemplate);
    c.theme = text(b.theme);
    c.themeMode = text(b.themeMode);
    c.bundleId = text(b.bundleId);
    c.enableModSupport = b.enableModSupport;
    c.devTools = b.devTools;
    c.encrypted = b.encrypted;
    c.hasPackedScene = b.hasPackedScene;
    c.kestrixCodeCompiled = b.kestrixCodeCompiled;
    c.appMode = b.appMode;
    c.advancedShaderEffects = b.advancedShaderEffects;
    c.allowFiles = b.allowFiles;
    c.allowProcesses = b.allowProcesses;
    c.allowNetwork = b.allowNetwork;
    c.fontScripts = b.fontScripts;
    c.fontWeightBold = b.fontWeightBold;
    c.startupSceneUuid = uuidFromBytes(b.startupSceneUuid);
    if (b.encrypted) {
        for (size_t i = 0; i < c.pakKey.size(); ++i)
            c.pakKey[i] = b.pakKeyMasked[i] ^ b.pakKeyMask[i];
    }
    applyJsonText(b.collisionLayersJson, c.collisionLayers);
    applyJsonText(b.audioBusesJson, c.audioBuses);
}

ProjectConfigSource resolveProjectConfig(const GameBuildConfig* build, const std::filesystem::path& dataDir,
                                         ProjectConfig& config)
{
    if (build) {
        projectConfigFromBuildConfig(*build, config);
        return ProjectConfigSource::CompiledIn;
    }
    return ProjectConfigLoader::load(dataDir, config) ? ProjectConfigSource::ProjectFile
                                                      : ProjectConfigSource::None;
}

bool resolveProjectSettings(const GameBuildConfig* build, const std::filesystem::path& projectDir,
                            ProjectSettings& settings)
{
    if (!build)
        return loadProjectSettings(projectDir, settings);
    settings = ProjectSettings();
    if (!build->projectSettingsJson || !*build->projectSettingsJson)
        return true;
    const nlohmann::json parsed = nlohmann::json::parse(build->projectSettingsJson, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return false;
    settings.fromJson(parsed);
    return true;
}

PakKeySource selectPakKey(ProjectConfigSource source, const ProjectConfig& config, const uint8_t* blockKey,
                          const uint8_t** outKey)
{
    *outKey = nullptr;
    if (source == ProjectConfigSource::CompiledIn) {
        if (!config.encrypted)
            return PakKeySource::None;
        *outKey = config.pakKey.data();
        return PakKeySource::CompiledIn;
    }
    if (blockKey) {
        *outKey = blockKey;
        return PakKeySource::ExecutableBlock;
    }
    if (source == ProjectConfigSource::ProjectFile && config.encrypted) {
        *outKey = config.pakKey.data();
        return PakKeySource::ProjectFile;
    }
    return PakKeySource::None;
}

const char* projectConfigSourceName(ProjectConfigSource source)
{
    switch (source) {
    case ProjectConfigSource::ProjectFile:
        return "project.kcfg";
    case ProjectConfigSource::CompiledIn:
        return "compiled in (KEGameBuildConfig.h)";
    default:
        return "none";
    }
}

const char* pakKeySourceName(PakKeySource source)
{
    switch (source) {
    case PakKeySource::CompiledIn:
        return "KEGameBuildConfig.h (compiled in)";
    case PakKeySource::ExecutableBlock:
        return "executable key block";
    case PakKeySource::ProjectFile:
        return "project.kcfg";
    default:
        return "none";
    }
}

} // namespace KE
