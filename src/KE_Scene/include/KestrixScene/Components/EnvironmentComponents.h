#pragma once
// The sky of a scene (`EnvironmentComponent`, on the sky entity) and its
// weather (`WeatherComponent`, on the weather entity).

#include "KestrixScene/Components/Particle.h"
#include "Platform/UUID.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Day-night clock, sun and moon, clouds, wind, fog, precipitation, stars,
// nebula and aurora. Colours are linear RGB. Nothing here is clamped.
struct EnvironmentComponent {
    bool dayNightCycle = false;
    float timeOfDay = 0.5f; // fraction of a day: 0 midnight, 0.25 sunrise, 0.5 noon
    bool autoAdvance = false;
    float cycleSeconds = 120.0f; // real seconds per day while `autoAdvance` runs
    glm::vec3 sunColor{1.0f, 0.97f, 0.9f};
    float sunIntensity = 2.2f;
    glm::vec3 moonColor{0.55f, 0.65f, 0.95f};
    float moonIntensity = 0.66f;
    float moonPhase = 0.5f; // 0 new, 0.5 full
    bool moonPhaseAuto = true;
    float moonCycleDays = 29.5f;
    float cloudCoverage = 0.5f;
    float windDirection = 30.0f; // degrees
    float windSpeed = 1.0f;
    int32_t cloudMode = 0; // 0 painted dome, 1 volumetric
    float cloudHeight = 200.0f;
    int32_t cloudQuality = 1; // 0 low, 1 medium, 2 high
    bool cloudShadows = true;
    float cloudShadowStrength = 0.7f;
    int32_t cloudStyle = 1; // 0 flat layer, 1 cumulus
    bool cloudInterShadows = true;
    float cloudEvolution = 1.0f;
    bool lowResClouds = true;
    float cloudDensity = 1.0f;
    float cloudFluffiness = 0.6f;
    glm::vec3 cloudTint{1.0f, 1.0f, 1.0f};
    float contrailAmount = 0.0f;
    float cirrusAmount = 0.0f;
    float cirrusSeed = 0.0f;
    float godRays = 0.0f;
    float shootingStars = 0.0f;
    float lensFlare = 0.0f;
    float fogDensity = 0.0f;
    float fogHeightFalloff = 0.1f;
    float rainAmount = 0.0f;
    float snowAmount = 0.0f;
    float wetness = 0.0f;
    // Run time, rewritten every frame by the weather system; never stored.
    float puddleAmount = 0.64f;
    float snowCover = 0.0f;
    float puddleSize = 10.0f;
    float lightningFlash = 0.0f;
    // Stored again from here on.
    float auroraIntensity = 0.0f;
    float milkyWayIntensity = 0.6f;
    float nebulaIntensity = 0.3f;
    glm::vec3 nebulaColor{0.36f, 0.6f, 1.0f};
    glm::vec3 nebulaColor2{1.0f, 0.6f, 0.28f};
    glm::vec3 nebulaColor3{0.9f, 0.3f, 0.16f};
    float nebulaSeed = 0.0f;
    float nebulaCoverage = 0.5f;
    int32_t nebulaQuality = 1; // 0 performance, 1 high, 2 max
    glm::vec3 auroraColor{0.25f, 0.95f, 0.5f};
    glm::vec3 auroraColorTop{0.62f, 0.26f, 0.95f};
    float auroraHeight = 0.18f;
    float auroraFragmentation = 0.4f;
    float starBrightness = 1.0f;
    glm::vec3 starColor{1.0f, 1.0f, 1.0f};
    float starSize = 1.0f;
    float starSizeVariation = 0.5f;
    float starGlow = 1.0f;
    float starTwinkle = 0.6f;
    float starDensity = 0.5f;
};

// Values above 6 are kept as read and count as unknown kinds.
enum class WeatherKind : uint8_t {
    Clear = 0,
    Cloudy = 1,
    Overcast = 2,
    Foggy = 3,
    Rain = 4,
    Storm = 5,
    Snow = 6
};

// The stored weather settings, then the weather system's working state.
struct WeatherComponent {
    WeatherKind currentKind = WeatherKind::Clear;
    WeatherKind targetKind = WeatherKind::Clear;
    float intensity = 1.0f;     // how far toward the target preset (0.5 = half a storm)
    float puddleAmount = 0.64f; // 0..1
    float puddleSize = 10.0f;   // metres, 0.5..100
    float snowCover = 0.0f;     // 0..1
    float thunder = 0.0f;       // 0 never .. 1 storm rhythm
    float transitionDuration = 8.0f;
    bool autoCycle = false;
    float cycleSeconds = 60.0f;
    KE::UUID thunderSound; // null ids play the engine's own sounds
    KE::UUID rainSound;
    KE::UUID windSound;
    KE::UUID snowSound;
    KE::UUID stormSound;
    bool soundEnabled = true;
    float soundVolume = 1.0f;
    std::string soundBus = "SFX";
    int32_t maxRainParticles = 800;
    int32_t maxSnowParticles = 600;
    float groundLevel = 0.0f; // world height where precipitation dies

    // Run time, never stored.
    WeatherKind lastTargetKind = WeatherKind::Clear;
    float transitionElapsed = 0.0f;
    float cycleTimer = 0.0f;
    float weatherTime = 0.0f;
    // Cloud coverage, fog density, wind speed, rain, snow and wetness when the transition began.
    std::array<float, 6> transitionFrom{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    // The same six values as the weather last wrote them, then `thunder`.
    std::array<float, 6> lastWritten{-999.0f, -999.0f, -999.0f, -999.0f, -999.0f, -999.0f};
    float lastThunder = -999.0f;
    // Kept by the weather itself while the scene has no sky entity.
    float fallbackCloudCoverage = 0.0f;
    float fallbackFogDensity = 0.0f;
    float fallbackWindSpeed = 1.0f;
    float precipitationAmount = 0.0f;
    uint8_t precipitationKind = 0; // 0 none, 1 rain, 2 snow
    float fallbackWetness = 0.0f;
    std::vector<Particle> particles; // world space
    float spawnRemainder = 0.0f;
    std::mt19937 random{1337u};
    // Ground heights sampled on a 7 x 7 grid under the camera (world space).
    std::array<float, 49> groundHeights{};
    float groundOriginX = 0.0f;
    float groundOriginZ = 0.0f;
    float groundCellSize = 1.0f;
    float groundRefreshTimer = 0.0f;
    bool groundValid = false;
    float nextStrikeTimer = 0.0f;
    float flashIntensity = 0.0f;
    bool strikeThisFrame = false;
    int32_t strikeCount = 0;
};
