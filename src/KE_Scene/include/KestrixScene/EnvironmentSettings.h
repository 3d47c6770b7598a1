#pragma once
// EnvironmentSettings: the sky, sun, moon, cloud, fog, star, aurora, wind and
// weather-look record a renderer receives once per frame
// (IRenderer::SetEnvironmentSettings). Renderers never read components: the
// application turns the sky entity's EnvironmentComponent into this record
// with KE::makeEnvironmentSettings, which also advances the component's
// day-night clock and moon phase, so they move in the scene and are saved.
//
// A plain value copied into the renderer. Fields named like a component field
// hold its value unchanged; colours are linear RGB. A default record holds the
// defaults below; a world without a sky entity sends one with
// `hasEnvironment` false. Header only, so the renderer interface can hold one.

#include <glm/vec3.hpp>

#include <cstdint>

struct EnvironmentComponent;

struct EnvironmentSettings {
    bool hasEnvironment = true; // false: the world has no sky entity
    bool dayNightCycle = false;
    float timeOfDay = 0.5f; // fraction of a day in [0, 1), after this frame's advance
    glm::vec3 sunColor{1.0f, 0.97f, 0.9f};
    float sunIntensity = 2.2f;
    glm::vec3 moonColor{0.55f, 0.65f, 0.95f};
    float moonIntensity = 0.66f;
    float moonPhase = 0.5f; // fraction of the lunar cycle in [0, 1), after this frame's advance
    float cloudCoverage = 0.5f;
    float fogDensity = 0.0f;
    float fogHeightFalloff = 0.1f;
    float auroraIntensity = 0.0f;
    float milkyWayIntensity = 0.6f;
    float nebulaIntensity = 0.3f;
    glm::vec3 nebulaColor{0.36f, 0.6f, 1.0f};
    glm::vec3 nebulaColor2{1.0f, 0.6f, 0.28f};
    glm::vec3 nebulaColor3{0.9f, 0.3f, 0.16f};
    float nebulaSeed = 0.0f;
    float nebulaCoverage = 0.5f;
    int32_t nebulaQuality = 1;
    glm::vec3 auroraColor{0.25f, 0.95f, 0.5f};
    glm::vec3 auroraColorTop{0.62f, 0.26f, 0.95f};
    float auroraHeight = 0.18f;
    float auroraFragmentation = 0.4f;
    float windDirection = 30.0f; // degrees
    float windSpeed = 1.0f;      // world units per second
    float lightningFlash = 0.0f; // written by the weather system: 1 at a strike, then down by 6 per second
    float wetness = 0.0f;
    float snowAmount = 0.0f;
    float rainAmount = 0.0f;
    float puddleAmount = 0.64f; // 0 to 1
    float snowCover = 0.0f;     // 0 to 1
    float puddleSize = 10.0f;   // 0.5 to 100
    int32_t cloudMode = 0;
    float cloudHeight = 200.0f; // world units
    int32_t cloudQuality = 1;
    bool lowResClouds = true;
    bool cloudShadows = true;
    float cloudShadowStrength = 0.7f;
    int32_t cloudStyle = 1;
    bool cloudInterShadows = true;
    float cloudEvolution = 1.0f;
    float cloudDensity = 1.0f;
    float cloudFluffiness = 0.6f;
    glm::vec3 cloudTint{1.0f, 1.0f, 1.0f};
    float contrailAmount = 0.0f;
    float cirrusAmount = 0.0f;
    float cirrusSeed = 0.0f;
    float godRays = 0.0f;
    float shootingStars = 0.0f;
    float lensFlare = 0.0f;
    float starBrightness = 1.0f;
    glm::vec3 starColor{1.0f, 1.0f, 1.0f};
    float starSize = 1.0f;
    float starSizeVariation = 0.5f;
    float starGlow = 1.0f;
    float starTwinkle = 0.6f;
    float starDensity = 0.5f;
};

namespace KE {

// Advances the component's clock when `dayNightCycle` and `autoAdvance` are on
// and dt is above 0 (a day lasts max(cycleSeconds, 1) seconds; with
// `moonPhaseAuto` the moon goes round once in max(moonCycleDays, 0.1) days),
// then returns the record of the component. Changes nothing else.
EnvironmentSettings makeEnvironmentSettings(EnvironmentComponent& environment, float dt);

} // namespace KE
