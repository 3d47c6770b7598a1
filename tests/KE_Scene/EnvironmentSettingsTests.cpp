#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/EnvironmentSettings.h"

#include <gtest/gtest.h>

namespace {

struct ClockCase {
    const char* name;
    bool dayNightCycle;
    bool autoAdvance;
    bool moonPhaseAuto;
    float cycleSeconds;
    float moonCycleDays;
    float timeOfDay;
    float dt;
    float expectedTime;
    float expectedMoon; // the phase starts at 0.5
};

TEST(EnvironmentSettings, TheClockAndTheMoonAdvanceOnlyWhenTheCycleRuns)
{
    const ClockCase cases[] = {
        {"wraps", true, true, true, 120, 29.5f, 0.99f, 2, 0.0066667f, 0.5f + (2.0f / 120) / 29.5f},
        {"a day lasts at least a second", true, true, false, 0.25f, 29.5f, 0.0f, 0.5f, 0.5f, 0.5f},
        {"the moon at most ten times a day", true, true, true, 1, 0, 0.0f, 0.01f, 0.01f, 0.6f},
        {"paused frame", true, true, true, 120, 29.5f, 0.3f, 0, 0.3f, 0.5f},
        {"negative frame", true, true, true, 120, 29.5f, 0.3f, -1, 0.3f, 0.5f},
        {"clock held", true, false, true, 120, 29.5f, 0.3f, 1, 0.3f, 0.5f},
        {"no cycle", false, true, true, 120, 29.5f, 0.3f, 1, 0.3f, 0.5f},
        {"negative time comes into range when advancing", true, true, false, 1e9f, 29.5f, -0.25f, 1e-3f,
         0.75f, 0.5f},
    };
    for (const ClockCase& c : cases) {
        EnvironmentComponent env;
        env.dayNightCycle = c.dayNightCycle;
        env.autoAdvance = c.autoAdvance;
        env.moonPhaseAuto = c.moonPhaseAuto;
        env.cycleSeconds = c.cycleSeconds;
        env.moonCycleDays = c.moonCycleDays;
        env.timeOfDay = c.timeOfDay;
        env.moonPhase = 0.5f;
        const EnvironmentSettings s = KE::makeEnvironmentSettings(env, c.dt);
        EXPECT_NEAR(env.timeOfDay, c.expectedTime, 1e-5f) << c.name;
        EXPECT_NEAR(env.moonPhase, c.expectedMoon, 1e-6f) << c.name;
        EXPECT_EQ(s.timeOfDay, env.timeOfDay) << c.name;
        EXPECT_EQ(s.moonPhase, env.moonPhase) << c.name;
        EXPECT_EQ(s.dayNightCycle, c.dayNightCycle) << c.name;
        EXPECT_TRUE(s.hasEnvironment) << c.name;
    }
}

TEST(EnvironmentSettings, NeighbouringFieldsReachTheirOwnPlaces)
{
    EnvironmentComponent env;
    env.nebulaColor2 = {0.1f, 0.2f, 0.3f};
    env.nebulaColor3 = {0.4f, 0.5f, 0.6f};
    env.auroraColorTop = {0.7f, 0.8f, 0.9f};
    env.puddleAmount = 0.11f;
    env.snowCover = 0.22f;
    env.puddleSize = 33;
    env.lightningFlash = 0.44f;
    env.rainAmount = 0.55f;
    env.snowAmount = 0.66f;
    env.wetness = 0.77f;
    env.starSizeVariation = 0.88f;
    env.cloudInterShadows = false;
    env.lowResClouds = false;
    env.cloudStyle = 0;
    const EnvironmentSettings s = KE::makeEnvironmentSettings(env, 0);
    EXPECT_EQ(s.nebulaColor2, env.nebulaColor2);
    EXPECT_EQ(s.nebulaColor3, env.nebulaColor3);
    EXPECT_EQ(s.auroraColorTop, env.auroraColorTop);
    EXPECT_EQ(s.puddleAmount, 0.11f);
    EXPECT_EQ(s.snowCover, 0.22f);
    EXPECT_EQ(s.puddleSize, 33.0f);
    EXPECT_EQ(s.lightningFlash, 0.44f);
    EXPECT_EQ(s.rainAmount, 0.55f);
    EXPECT_EQ(s.snowAmount, 0.66f);
    EXPECT_EQ(s.wetness, 0.77f);
    EXPECT_EQ(s.starSizeVariation, 0.88f);
    EXPECT_FALSE(s.cloudInterShadows);
    EXPECT_FALSE(s.lowResClouds);
    EXPECT_EQ(s.cloudStyle, 0);

    // A default record (the renderer's before the first push) and a default
    // component describe the same sky.
    const EnvironmentSettings defaults;
    EnvironmentComponent defaultComponent;
    const EnvironmentSettings fromDefault = KE::makeEnvironmentSettings(defaultComponent, 0);
    EXPECT_EQ(defaults.sunColor, fromDefault.sunColor);
    EXPECT_EQ(defaults.cloudHeight, fromDefault.cloudHeight);
    EXPECT_EQ(defaults.nebulaQuality, fromDefault.nebulaQuality);
}

} // namespace
