#pragma once
// KE::GameBuildConfig — a game's whole project configuration compiled into the
// game program from a generated "KEGameBuildConfig.h" (the game is built with
// KE_GAME_BUILD_CONFIG naming that file) — with the generator of that header,
// the reader that recovers the pak key from it, and the start-up helpers that
// decide where configuration, project settings and pak key come from.
//
// Generated headers include this file, so it stays free of engine headers.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

struct ProjectConfig;

namespace KE {

struct ProjectSettings;

inline constexpr uint32_t kGameBuildConfigFormat = 1;

// Text pointers may be null; readers treat null as empty.
struct GameBuildConfig {
    uint32_t format = kGameBuildConfigFormat;
    const char* buildProfile = nullptr;
    const char* projectName = nullptr;
    const char* kpakFilename = nullptr;
    const char* mainSceneName = nullptr;
    const char* defaultSaveTemplate = nullptr;
    const char* theme = nullptr;
    const char* themeMode = nullptr;
    const char* bundleId = nullptr;
    bool enableModSupport = false;
    bool devTools = false;
    bool encrypted = false;
    bool hasPackedScene = false;
    bool kestrixCodeCompiled = false;
    bool appMode = false;
    bool advancedShaderEffects = true;
    bool allowFiles = false;
    bool allowProcesses = false;
    bool allowNetwork = false;
    uint32_t fontScripts = 0;
    bool fontWeightBold = true;
    std::array<uint8_t, 16> startupSceneUuid{}; // hi then lo, little-endian
    std::array<uint8_t, 32> pakKeyMasked{};     // the key XOR pakKeyMask; zeros when not encrypted
    std::array<uint8_t, 32> pakKeyMask{};
    const char* collisionLayersJson = nullptr; // empty when default
    const char* audioBusesJson = nullptr;      // empty when default
    const char* projectSettingsJson = nullptr; // empty when default or not given
};

enum class ProjectConfigSource : uint8_t { None = 0, ProjectFile = 1, CompiledIn = 2 };
enum class PakKeySource : uint8_t { None = 0, CompiledIn = 1, ExecutableBlock = 2, ProjectFile = 3 };

// The header text; empty when the key had to be masked with random bytes and
// none were available. `settings`, `buildProfile` and `mask32` may be null; a
// null mask of an encrypted project takes fresh random bytes.
std::string generateGameBuildConfigHeader(const ProjectConfig& config, const ProjectSettings* settings,
                                          const char* buildProfile, const uint8_t* mask32);

// Generates the header and replaces `path` atomically (parent folders are
// created). False when generating or writing failed; an earlier file then
// stays as it was.
bool writeGameBuildConfigHeader(const std::filesystem::path& path, const ProjectConfig& config,
                                const ProjectSettings* settings, const char* buildProfile,
                                const uint8_t* mask32);

// The unmasked pak key of a generated header of an encrypted project. False,
// with `out32` untouched, for an unreadable file, an unencrypted project or
// damaged key lists.
bool readGameBuildConfigPakKey(const std::filesystem::path& path, uint8_t* out32);

// Resets `config` and fills it from the compiled-in record.
void projectConfigFromBuildConfig(const GameBuildConfig& build, ProjectConfig& config);

// Compiled in when `build` is given, else project.kcfg in `dataDir`.
ProjectConfigSource resolveProjectConfig(const GameBuildConfig* build, const std::filesystem::path& dataDir,
                                         ProjectConfig& config);

// Without `build`, the project settings file of `projectDir`. With it, the
// compiled-in settings (defaults when none); false, with the defaults in
// place, when that text is not a JSON object.
bool resolveProjectSettings(const GameBuildConfig* build, const std::filesystem::path& projectDir,
                            ProjectSettings& settings);

// Chooses the archive key: compiled-in configuration first (its own key, or
// none), then the executable key block (`blockKey`, null when absent), then
// project.kcfg's key. `outKey` is set to the chosen 32 bytes or null.
PakKeySource selectPakKey(ProjectConfigSource source, const ProjectConfig& config, const uint8_t* blockKey,
                          const uint8_t** outKey);

const char* projectConfigSourceName(ProjectConfigSource source);
const char* pakKeySourceName(PakKeySource source);

} // namespace KE
