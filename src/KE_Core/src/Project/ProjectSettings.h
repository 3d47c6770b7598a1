#pragma once
// The settings that belong to a project and travel into the games exported
// from it: title and splash, shadows, physics, the packaged game's window,
// graphics, gamepad deadzones, anti-cheat, multiplayer and source control.
// Collision layers and audio buses are records of their own. The file
// Config/ProjectSettings.json stores the record (ProjectSettingsFile.h).

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// Same layout as the renderer's shadow settings, which take it unchanged.
struct ProjectShadowSettings {
    static constexpr float kMaxDistance = 5000.0f;
    static constexpr int kMaxCascades = 3;
    static constexpr int kMinResolution = 256;
    static constexpr int kMaxResolution = 8192;

    float distance = 250.0f; // metres from the camera
    int cascadeCount = 3;
    int resolution = 2048;    // texels per side, a power of two once clamped
    float splitLambda = 0.5f; // 0 even splits, 1 logarithmic
    float slopeBias = 0.0008f;
    float minBias = 0.0002f;
};

struct ProjectPhysicsSettings {
    static constexpr int kMinHz = 10;
    static constexpr int kMaxHz = 480;
    static constexpr int kMaxThreads = 32;
    static constexpr int kMaxEventsPerPoll = 1048576;

    int fixedHz = 60; // simulation steps per second of game time
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float floatingOriginRadius = 0.0f; // 0 is off
    int threads = 0;                   // 0 is automatic
    float budgetMs = 4.0f;             // 0 is no limit
    int eventsPerPoll = 4096;
};

struct ProjectRenderDefaults {
    static constexpr int kMinWindowEdge = 320;
    static constexpr int kMaxWindowEdge = 16384;

    // True: the packaged game boots with the editor's export settings; false:
    // the members below are the project's answer.
    bool useEditorSettings = true;
    int windowWidth = 1280;
    int windowHeight = 720;
    std::string windowMode = "Fullscreen"; // "Windowed", "Fullscreen" or "Borderless"
    bool vsync = true;
    std::string backend; // empty: the platform default
};

// The project's own graphics, used only when `enabled`.
struct ProjectGraphics {
    bool enabled = false;
    int renderPath = 0;   // 0 Forward, 1 Deferred
    int antiAliasing = 1; // 0 Off, 1 FXAA, 2 SMAA, 3 TAA, 4 MetalFX
    float aaSharpness = 0.35f;
    float renderScale = 1.0f;
    bool specularAA = true;
    float specularAAStrength = 1.0f;
    bool occlusionCulling = false;
    bool gpuParticles = true;
    bool bloomEnabled = true;
    float bloomThreshold = 1.0f;
    float bloomIntensity = 0.6f;
    bool ssaoEnabled = true;
    float ssaoRadius = 0.5f;
    float ssaoIntensity = 1.0f;
    int ssaoMethod = 0; // 0 SSAO, 1 HBAO, 2 GTAO
    bool dofEnabled = false;
    float dofFocusDistance = 10.0f;
    float dofFocusRange = 4.0f;
    float dofAperture = 2.8f;
    bool motionBlurEnabled = false;
    float motionBlurIntensity = 0.5f;
    float motionBlurMax = 24.0f;
    bool ssrEnabled = false;
    float ssrIntensity = 1.0f;
    float ssrMaxRoughness = 0.6f;
    int ssrQuality = 1;
    bool giEnabled = false;
    float giIndirectIntensity = 1.0f;
    float giLightRadius = 0.5f;
    int giShadowQuality = 1;
    bool giReflectionsEnabled = false;
    float giReflIntensity = 1.0f;
    float giReflMaxRoughness = 0.6f;
    int giReflQuality = 1;
    int giReflBounces = 1;
    bool giReflBlur = false;
};

// The project's own gamepad deadzones, used only when `enabled`.
struct ProjectInputSettings {
    bool enabled = false;
    float stickDeadzone = 0.15f;
    float triggerDeadzone = 0.05f;
};

// The three anti-cheat levels by index.
inline constexpr const char* kAntiCheatLevels[3] = {"suspect", "confirmed", "hard"};
// The responses by bit number of a response set.
inline constexpr const char* kAntiCheatResponseNames[6] = {"log",  "event", "telemetry",
                                                           "flag", "kick",  "ban"};

// A value the game declares once and checks by name.
struct ProjectAntiCheatRule {
    std::string name;
    float min = 0.0f;
    float max = 0.0f;
    float maxPerSecond = 0.0f; // sum per second per player; 0 no limit
    std::string level = "suspect";

    // The index of `level` in kAntiCheatLevels (exact match), 0 for any other text.
    int levelIndex() const;
};

struct ProjectAntiCheatScore {
    float halfLifeSec = 30.0f;
    float suspect = 5.0f;
    float confirmed = 20.0f;
};

// Response sets: bit n is kAntiCheatResponseNames[n].
struct ProjectAntiCheatPolicy {
    uint32_t suspect = 7;
    uint32_t confirmed = 7;
    uint32_t hard = 23;
};

struct ProjectAntiCheatSettings {
    static constexpr int kMinInputsPerSecond = 1;
    static constexpr int kMaxInputsPerSecond = 10000;
    static constexpr size_t kMaxRules = 256;

    bool enabled = false;
    bool integrityCheck = true;
    float tolerance = 0.15f; // how much faster than real time a client's clock may run
    float windowSec = 3.0f;
    int maxInputsPerSecond = 240;
    ProjectAntiCheatScore score;
    ProjectAntiCheatPolicy policy;
    std::string telemetryUrl; // empty: no telemetry
    std::vector<ProjectAntiCheatRule> rules;
};

struct ProjectPredictionSettings {
    float interpolationDelaySec = 0.1f;
    float reconcileSnapDistance = 2.0f;
    float reconcileSmoothing = 12.0f;
    int maxPendingInputs = 64;
};

struct ProjectDiscoverySettings {
    bool lan = true;
    bool directory = true;
    bool portMapping = true;
};

struct ProjectMultiplayerSettings {
    static constexpr int kMaxPort = 65535;
    static constexpr int kMinPlayers = 1;
    static constexpr int kMaxPlayers = 64;
    static constexpr int kMinPendingInputs = 1;
    static constexpr int kMaxPendingInputs = 1024;
    static constexpr int kMinRpcPerSecond = 1;
    static constexpr int kMaxRpcPerSecond = 10000;

    int defaultPort = 47824; // 0 lets the system pick
    int maxPlayers = 8;      // the host included
    float timeoutSec = 5.0f;
    float tickHz = 30.0f;
    float worldExtent = 4096.0f; // half the width of the packed area, metres
    ProjectPredictionSettings prediction;
    ProjectDiscoverySettings discovery;
    std::string relayAddress; // host:port; empty: players connect directly
    int rpcPerSecond = 60;
};

struct ProjectSourceControlSettings {
    bool teamServer = false; // false: plain git
    std::string team;
    std::string project;
};

struct ProjectSettings {
    std::string title; // empty: the project name
    bool splashEnabled = false;
    std::string splashImage;
    std::string splashSubtitle;
    ProjectShadowSettings shadows;
    ProjectPhysicsSettings physics;
    ProjectRenderDefaults renderDefaults;
    ProjectGraphics graphics;
    ProjectInputSettings input;
    ProjectAntiCheatSettings anticheat;
    ProjectMultiplayerSettings multiplayer;
    ProjectSourceControlSettings sourceControl;

    // Brings every member into its allowed range in place.
    void clamp();
    // Strings, booleans, integers and sets exactly; floats within a relative
    // tolerance of 1e-6 (absolute near zero).
    bool operator==(const ProjectSettings& other) const;
    bool isDefault() const;

    // Replaces `out` with the settings document: "version" and every section
    // with every member.
    void toJson(nlohmann::json& out) const;
    // Resets to the defaults, reads every usable member (unusable ones keep
    // their defaults with a warning), then clamps. Never throws.
    void fromJson(const nlohmann::json& in);
};

} // namespace KE
