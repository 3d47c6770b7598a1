#pragma once
// The one list of the project settings' members: their keys in the settings
// file, their sections and the ranges `clamp` enforces. The JSON reader and
// writer, `clamp` and equality all walk this list, so a member added here is
// handled everywhere at once.
//
// A visitor receives, in order:
//   enter(key) / leave()                  a nested object (section or group)
//   flag(key, bool&...)                   a boolean
//   integer(key, IntRange, int&...)       a 32-bit integer
//   real(key, FloatRange, float&...)      a 32-bit float
//   text(key, std::string&...)            a string
//   vector3(key, FloatRange, glm::vec3&...) three floats as an array
//   responses(key, uint32_t&...)          an anti-cheat response set
//   rules(key, std::vector<ProjectAntiCheatRule>&...)
//   mode(key, bool&...)                   "teamServer" or "git"
// Each call carries the member of every record the visitor walks at once
// (one for reading, writing and clamping, two for comparing).

#include "Project/ProjectSettings.h"

namespace KE::SettingsFields {

struct IntRange {
    int lo;
    int hi;
};

// `replacement` takes the place of a NaN, and of an infinity too when
// `replaceInfinity` is set (otherwise an infinity is clamped to the range).
struct FloatRange {
    float lo;
    float hi;
    float replacement;
    bool replaceInfinity = true;
};

template <class V, class... R>
void visitRule(V& v, R&... r)
{
    v.text("name", r.name...);
    v.real("min", FloatRange{-1e9f, 1e9f, 0.0f}, r.min...);
    v.real("max", FloatRange{-1e9f, 1e9f, 0.0f}, r.max...);
    v.real("maxPerSecond", FloatRange{0.0f, 1e9f, 0.0f}, r.maxPerSecond...);
    v.text("level", r.level...);
}

template <class V, class... S>
void visitShadows(V& v, S&... s)
{
    using Limits = ProjectShadowSettings;
    // No replacement value is given for these: an infinity is clamped and a
    // NaN becomes the default.
    v.real("distance", FloatRange{1.0f, Limits::kMaxDistance, 250.0f, false}, s.distance...);
    v.integer("cascadeCount", IntRange{1, Limits::kMaxCascades}, s.cascadeCount...);
    v.integer("resolution", IntRange{Limits::kMinResolution, Limits::kMaxResolution}, s.resolution...);
    v.real("splitLambda", FloatRange{0.0f, 1.0f, 0.5f, false}, s.splitLambda...);
    v.real("slopeBias", FloatRange{0.0f, 0.1f, 0.0008f, false}, s.slopeBias...);
    v.real("minBias", FloatRange{0.0f, 0.1f, 0.0002f, false}, s.minBias...);
}

template <class V, class... S>
void visitPhysics(V& v, S&... s)
{
    using Limits = ProjectPhysicsSettings;
    v.integer("fixedHz", IntRange{Limits::kMinHz, Limits::kMaxHz}, s.fixedHz...);
    v.vector3("gravity", FloatRange{-1000.0f, 1000.0f, 0.0f}, s.gravity...);
    v.real("floatingOriginRadius", FloatRange{0.0f, 100000.0f, 0.0f}, s.floatingOriginRadius...);
    v.integer("threads", IntRange{0, Limits::kMaxThreads}, s.threads...);
    v.real("budgetMs", FloatRange{0.0f, 1000.0f, 4.0f}, s.budgetMs...);
    v.integer("eventsPerPoll", IntRange{0, Limits::kMaxEventsPerPoll}, s.eventsPerPoll...);
}

template <class V, class... S>
void visitRenderDefaults(V& v, S&... s)
{
    using Limits = ProjectRenderDefaults;
    v.flag("useEditorSettings", s.useEditorSettings...);
    v.integer("windowWidth", IntRange{Limits::kMinWindowEdge, Limits::kMaxWindowEdge}, s.windowWidth...);
    v.integer("windowHeight", IntRange{Limits::kMinWindowEdge, Limits::kMaxWindowEdge}, s.windowHeight...);
    v.text("windowMode", s.windowMode...);
    v.flag("vsync", s.vsync...);
    v.text("backend", s.backend...);
}

template <class V, class... S>
void visitGraphics(V& v, S&... s)
{
    v.flag("enabled", s.enabled...);
    v.integer("renderPath", IntRange{0, 1}, s.renderPath...);
    v.integer("antiAliasing", IntRange{0, 4}, s.antiAliasing...);
    v.real("aaSharpness", FloatRange{0.0f, 1.0f, 0.35f}, s.aaSharpness...);
    v.real("renderScale", FloatRange{0.25f, 2.0f, 1.0f}, s.renderScale...);
    v.flag("specularAA", s.specularAA...);
    v.real("specularAAStrength", FloatRange{0.0f, 2.0f, 1.0f}, s.specularAAStrength...);
    v.flag("occlusionCulling", s.occlusionCulling...);
    v.flag("gpuParticles", s.gpuParticles...);
    v.flag("bloomEnabled", s.bloomEnabled...);
    v.real("bloomThreshold", FloatRange{0.0f, 10.0f, 1.0f}, s.bloomThreshold...);
    v.real("bloomIntensity", FloatRange{0.0f, 5.0f, 0.6f}, s.bloomIntensity...);
    v.flag("ssaoEnabled", s.ssaoEnabled...);
    v.real("ssaoRadius", FloatRange{0.01f, 10.0f, 0.5f}, s.ssaoRadius...);
    v.real("ssaoIntensity", FloatRange{0.0f, 1.0f, 1.0f}, s.ssaoIntensity...);
    v.integer("ssaoMethod", IntRange{0, 2}, s.ssaoMethod...);
    v.flag("dofEnabled", s.dofEnabled...);
    v.real("dofFocusDistance", FloatRange{0.1f, 1000.0f, 10.0f}, s.dofFocusDistance...);
    v.real("dofFocusRange", FloatRange{0.0f, 1000.0f, 4.0f}, s.dofFocusRange...);
    v.real("dofAperture", FloatRange{1.0f, 22.0f, 2.8f}, s.dofAperture...);
    v.flag("motionBlurEnabled", s.motionBlurEnabled...);
    v.real("motionBlurIntensity", FloatRange{0.0f, 2.0f, 0.5f}, s.motionBlurIntensity...);
    v.real("motionBlurMax", FloatRange{0.0f, 128.0f, 24.0f}, s.motionBlurMax...);
    v.flag("ssrEnabled", s.ssrEnabled...);
    v.real("ssrIntensity", FloatRange{0.0f, 2.0f, 1.0f}, s.ssrIntensity...);
    v.real("ssrMaxRoughness", FloatRange{0.0f, 1.0f, 0.6f}, s.ssrMaxRoughness...);
    v.integer("ssrQuality", IntRange{0, 2}, s.ssrQuality...);
    v.flag("giEnabled", s.giEnabled...);
    v.real("giIndirectIntensity", FloatRange{0.0f, 5.0f, 1.0f}, s.giIndirectIntensity...);
    v.real("giLightRadius", FloatRange{0.0f, 10.0f, 0.5f}, s.giLightRadius...);
    v.integer("giShadowQuality", IntRange{0, 2}, s.giShadowQuality...);
    v.flag("giReflectionsEnabled", s.giReflectionsEnabled...);
    v.real("giReflIntensity", FloatRange{0.0f, 2.0f, 1.0f}, s.giReflIntensity...);
    v.real("giReflMaxRoughness", FloatRange{0.0f, 1.0f, 0.6f}, s.giReflMaxRoughness...);
    v.integer("giReflQuality", IntRange{0, 2}, s.giReflQuality...);
    v.integer("giReflBounces", IntRange{1, 4}, s.giReflBounces...);
    v.flag("giReflBlur", s.giReflBlur...);
}

template <class V, class... S>
void visitInput(V& v, S&... s)
{
    v.flag("enabled", s.enabled...);
    v.real("stickDeadzone", FloatRange{0.0f, 0.9f, 0.15f}, s.stickDeadzone...);
    v.real("triggerDeadzone", FloatRange{0.0f, 0.9f, 0.05f}, s.triggerDeadzone...);
}

template <class V, class... S>
void visitAntiCheat(V& v, S&... s)
{
    using Limits = ProjectAntiCheatSettings;
    v.flag("enabled", s.enabled...);
    v.flag("integrityCheck", s.integrityCheck...);
    v.real("tolerance", FloatRange{0.0f, 2.0f, 0.15f}, s.tolerance...);
    v.real("windowSec", FloatRange{0.5f, 60.0f, 3.0f}, s.windowSec...);
    v.integer("maxInputsPerSecond", IntRange{Limits::kMinInputsPerSecond, Limits::kMaxInputsPerSecond},
              s.maxInputsPerSecond...);
    v.enter("score");
    v.real("halfLifeSec", FloatRange{0.1f, 3600.0f, 30.0f}, s.score.halfLifeSec...);
    v.real("suspect", FloatRange{0.0f, 1000000.0f, 5.0f}, s.score.suspect...);
    // Also raised to the clamped `suspect` by clamp().
    v.real("confirmed", FloatRange{0.0f, 1000000.0f, 20.0f}, s.score.confirmed...);
    v.leave();
    v.enter("policy");
    v.responses("suspect", s.policy.suspect...);
    v.responses("confirmed", s.policy.confirmed...);
    v.responses("hard", s.policy.hard...);
    v.leave();
    v.text("telemetryUrl", s.telemetryUrl...);
    v.rules("rules", s.rules...);
}

template <class V, class... S>
void visitMultiplayer(V& v, S&... s)
{
    using Limits = ProjectMultiplayerSettings;
    v.integer("defaultPort", IntRange{0, Limits::kMaxPort}, s.defaultPort...);
    v.integer("maxPlayers", IntRange{Limits::kMinPlayers, Limits::kMaxPlayers}, s.maxPlayers...);
    v.real("timeoutSec", FloatRange{0.5f, 120.0f, 5.0f}, s.timeoutSec...);
    v.real("tickHz", FloatRange{1.0f, 120.0f, 30.0f}, s.tickHz...);
    v.real("worldExtent", FloatRange{1.0f, 1000000.0f, 4096.0f}, s.worldExtent...);
    v.enter("prediction");
    v.real("interpolationDelaySec", FloatRange{0.0f, 2.0f, 0.1f}, s.prediction.interpolationDelaySec...);
    v.real("reconcileSnapDistance", FloatRange{0.0f, 1000.0f, 2.0f}, s.prediction.reconcileSnapDistance...);
    v.real("reconcileSmoothing", FloatRange{0.0f, 1000.0f, 12.0f}, s.prediction.reconcileSmoothing...);
    v.integer("maxPendingInputs", IntRange{Limits::kMinPendingInputs, Limits::kMaxPendingInputs},
              s.prediction.maxPendingInputs...);
    v.leave();
    v.enter("discovery");
    v.flag("lan", s.discovery.lan...);
    v.flag("directory", s.discovery.directory...);
    v.flag("portMapping", s.discovery.portMapping...);
    v.leave();
    v.text("relayAddress", s.relayAddress...);
    v.integer("rpcPerSecond", IntRange{Limits::kMinRpcPerSecond, Limits::kMaxRpcPerSecond},
              s.rpcPerSecond...);
}

template <class V, class... S>
void visitSettings(V& v, S&... s)
{
    v.enter("game");
    v.text("title", s.title...);
    v.flag("splashEnabled", s.splashEnabled...);
    v.text("splashImage", s.splashImage...);
    v.text("splashSubtitle", s.splashSubtitle...);
    v.leave();
    v.enter("shadows");
    visitShadows(v, s.shadows...);
    v.leave();
    v.enter("physics");
    visitPhysics(v, s.physics...);
    v.leave();
    v.enter("renderDefaults");
    visitRenderDefaults(v, s.renderDefaults...);
    v.leave();
    v.enter("graphics");
    visitGraphics(v, s.graphics...);
    v.leave();
    v.enter("input");
    visitInput(v, s.input...);
    v.leave();
    v.enter("anticheat");
    visitAntiCheat(v, s.anticheat...);
    v.leave();
    v.enter("multiplayer");
    visitMultiplayer(v, s.multiplayer...);
    v.leave();
    v.enter("sourceControl");
    v.mode("mode", s.sourceControl.teamServer...);
    v.text("team", s.sourceControl.team...);
    v.text("project", s.sourceControl.project...);
    v.leave();
}

} // namespace KE::SettingsFields
