#include "KestrixScene/EnvironmentSettings.h"

#include "KestrixScene/Components/EnvironmentComponents.h"

#include <algorithm>
#include <cmath>

namespace KE {

namespace {

// x − floor(x), kept below 1 where float rounding would reach it.
float frac(float x)
{
    const float f = x - std::floor(x);
    return f < 1.0f ? f : 0.0f;
}

} // namespace

EnvironmentSettings makeEnvironmentSettings(EnvironmentComponent& env, float dt)
{
    if (env.dayNightCycle && dt > 0.0f && env.autoAdvance) {
        const float dayStep = dt / std::max(env.cycleSeconds, 1.0f);
        env.timeOfDay = frac(env.timeOfDay + dayStep);
        if (env.moonPhaseAuto)
            env.moonPhase = frac(env.moonPhase + dayStep / std::max(env.moonCycleDays, 0.1f));
    }

    EnvironmentSettings s;
    s.hasEnvironment = true;
    s.dayNightCycle = env.dayNightCycle;
    s.timeOfDay = env.timeOfDay;
    s.sunColor = env.sunColor;
    s.sunIntensity = env.sunIntensity;
    s.moonColor = env.moonColor;
    s.moonIntensity = env.moonIntensity;
    s.moonPhase = env.moonPhase;
    s.cloudCoverage = env.cloudCoverage;
    s.fogDensity = env.fogDensity;
    s.fogHeightFalloff = env.fogHeightFalloff;
    s.auroraIntensity = env.auroraIntensity;
    s.milkyWayIntensity = env.milkyWayIntensity;
    s.nebulaIntensity = env.nebulaIntensity;
    s.nebulaColor = env.nebulaColor;
    s.nebulaColor2 = env.nebulaColor2;
    s.nebulaColor3 = env.nebulaColor3;
    s.nebulaSeed = env.nebulaSeed;
    s.nebulaCoverage = env.nebulaCoverage;
    s.nebulaQuality = env.nebulaQuality;
    s.auroraColor = env.auroraColor;
    s.auroraColorTop = env.auroraColorTop;
    s.auroraHeight = env.auroraHeight;
    s.auroraFragmentation = env.auroraFragmentation;
    s.windDirection = env.windDirection;
    s.windSpeed = env.windSpeed;
    s.lightningFlash = env.lightningFlash;
    s.wetness = env.wetness;
    s.snowAmount = env.snowAmount;
    s.rainAmount = env.rainAmount;
    s.puddleAmount = env.puddleAmount;
    s.snowCover = env.snowCover;
    s.puddleSize = env.puddleSize;
    s.cloudMode = env.cloudMode;
    s.cloudHeight = env.cloudHeight;
    s.cloudQuality = env.cloudQuality;
    s.lowResClouds = env.lowResClouds;
    s.cloudShadows = env.cloudShadows;
    s.cloudShadowStrength = env.cloudShadowStrength;
    s.cloudStyle = env.cloudStyle;
    s.cloudInterShadows = env.cloudInterShadows;
    s.cloudEvolution = env.cloudEvolution;
    s.cloudDensity = env.cloudDensity;
    s.cloudFluffiness = env.cloudFluffiness;
    s.cloudTint = env.cloudTint;
    s.contrailAmount = env.contrailAmount;
    s.cirrusAmount = env.cirrusAmount;
    s.cirrusSeed = env.cirrusSeed;
    s.godRays = env.godRays;
    s.shootingStars = env.shootingStars;
    s.lensFlare = env.lensFlare;
    s.starBrightness = env.starBrightness;
    s.starColor = env.starColor;
    s.starSize = env.starSize;
    s.starSizeVariation = env.starSizeVariation;
    s.starGlow = env.starGlow;
    s.starTwinkle = env.starTwinkle;
    s.starDensity = env.starDensity;
    return s;
}

} // namespace KE
