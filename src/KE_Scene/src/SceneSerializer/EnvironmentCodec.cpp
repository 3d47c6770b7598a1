// "environment": the sky and atmosphere of a scene. Every stored member is
// written under its own name; the four members the weather system rewrites
// each frame are not stored. One legacy key, "nebulaHighFidelity", is read
// when "nebulaQuality" is absent.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/EnvironmentComponents.h"

namespace {

using json = nlohmann::json;
using Env = EnvironmentComponent;

template <typename T>
struct Member {
    const char* key;
    T Env::*field;
};

#define KE_ENV_MEMBER(name)                                                                                  \
    {                                                                                                        \
#name, &Env::name                                                                                    \
    }

constexpr Member<float> kFloats[] = {
    KE_ENV_MEMBER(timeOfDay),        KE_ENV_MEMBER(cycleSeconds),        KE_ENV_MEMBER(sunIntensity),
    KE_ENV_MEMBER(moonIntensity),    KE_ENV_MEMBER(moonPhase),           KE_ENV_MEMBER(moonCycleDays),
    KE_ENV_MEMBER(cloudCoverage),    KE_ENV_MEMBER(windDirection),       KE_ENV_MEMBER(windSpeed),
    KE_ENV_MEMBER(cloudHeight),      KE_ENV_MEMBER(cloudShadowStrength), KE_ENV_MEMBER(cloudEvolution),
    KE_ENV_MEMBER(cloudDensity),     KE_ENV_MEMBER(cloudFluffiness),     KE_ENV_MEMBER(contrailAmount),
    KE_ENV_MEMBER(cirrusAmount),     KE_ENV_MEMBER(cirrusSeed),          KE_ENV_MEMBER(godRays),
    KE_ENV_MEMBER(shootingStars),    KE_ENV_MEMBER(lensFlare),           KE_ENV_MEMBER(fogDensity),
    KE_ENV_MEMBER(fogHeightFalloff), KE_ENV_MEMBER(rainAmount),          KE_ENV_MEMBER(snowAmount),
    KE_ENV_MEMBER(wetness),          KE_ENV_MEMBER(auroraIntensity),     KE_ENV_MEMBER(milkyWayIntensity),
    KE_ENV_MEMBER(nebulaIntensity),  KE_ENV_MEMBER(nebulaSeed),          KE_ENV_MEMBER(nebulaCoverage),
    KE_ENV_MEMBER(auroraHeight),     KE_ENV_MEMBER(auroraFragmentation), KE_ENV_MEMBER(starBrightness),
    KE_ENV_MEMBER(starSize),         KE_ENV_MEMBER(starSizeVariation),   KE_ENV_MEMBER(starGlow),
    KE_ENV_MEMBER(starTwinkle),      KE_ENV_MEMBER(starDensity),
};

constexpr Member<bool> kBools[] = {
    KE_ENV_MEMBER(dayNightCycle), KE_ENV_MEMBER(autoAdvance),       KE_ENV_MEMBER(moonPhaseAuto),
    KE_ENV_MEMBER(cloudShadows),  KE_ENV_MEMBER(cloudInterShadows), KE_ENV_MEMBER(lowResClouds),
};

constexpr Member<int32_t> kInts[] = {
    KE_ENV_MEMBER(cloudMode),
    KE_ENV_MEMBER(cloudQuality),
    KE_ENV_MEMBER(cloudStyle),
    KE_ENV_MEMBER(nebulaQuality),
};

constexpr Member<glm::vec3> kColours[] = {
    KE_ENV_MEMBER(sunColor),    KE_ENV_MEMBER(moonColor),      KE_ENV_MEMBER(cloudTint),
    KE_ENV_MEMBER(nebulaColor), KE_ENV_MEMBER(nebulaColor2),   KE_ENV_MEMBER(nebulaColor3),
    KE_ENV_MEMBER(auroraColor), KE_ENV_MEMBER(auroraColorTop), KE_ENV_MEMBER(starColor),
};

#undef KE_ENV_MEMBER

void writeEnvironment(const Env& c, json& out)
{
    for (const auto& m : kFloats)
        out[m.key] = c.*m.field;
    for (const auto& m : kBools)
        out[m.key] = c.*m.field;
    for (const auto& m : kInts)
        out[m.key] = c.*m.field;
    for (const auto& m : kColours)
        out[m.key] = vec3ToJson(c.*m.field);
}

Env readEnvironment(const json& in)
{
    Env c;
    for (const auto& m : kFloats)
        readFloat(in, m.key, c.*m.field);
    for (const auto& m : kBools)
        readBool(in, m.key, c.*m.field);
    for (const auto& m : kInts)
        readInt32(in, m.key, c.*m.field);
    for (const auto& m : kColours)
        readVec3(in, m.key, c.*m.field);
    if (!in.contains("nebulaQuality") && in.contains("nebulaHighFidelity")) {
        bool highFidelity = true;
        readBool(in, "nebulaHighFidelity", highFidelity);
        c.nebulaQuality = highFidelity ? 1 : 0;
    }
    return c;
}

} // namespace

ComponentCodec environmentCodec()
{
    return makeComponentCodec<Env, writeEnvironment, readEnvironment>("environment");
}
