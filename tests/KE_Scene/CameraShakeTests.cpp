#include "KestrixScene/CameraShake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using KE::FovKick;
using KE::ShakeInstance;

// The hashed lattice value, written out independently of the engine.
float lattice(uint32_t seed, uint32_t i)
{
    uint32_t x = seed ^ i;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return std::ldexp(static_cast<float>((x ^ (x >> 16)) >> 8), -23) - 1.0f;
}

ShakeInstance running(uint32_t id, float duration, float elapsed = 0)
{
    ShakeInstance s;
    s.id = id;
    s.seed = 77;
    s.duration = duration;
    s.elapsed = elapsed;
    return s;
}

TEST(CameraShake, NoiseBlendsLatticeValuesSmoothly)
{
    for (const uint32_t seed : {1u, 0x9E3779B2u}) {
        EXPECT_EQ(KE::shakeNoise(seed, 3.0f), lattice(seed, 3));
        EXPECT_EQ(KE::shakeNoise(seed, -1.0f), lattice(seed, 0xFFFFFFFFu));
        EXPECT_FLOAT_EQ(KE::shakeNoise(seed, 3.5f), 0.5f * (lattice(seed, 3) + lattice(seed, 4)));
        EXPECT_NEAR(KE::shakeNoise(seed, 3.999f), lattice(seed, 4), 1e-4f);
    }
    for (int i = 0; i < 1000; ++i) {
        const float n = KE::shakeNoise(5, static_cast<float>(i) * 0.37f);
        EXPECT_TRUE(n >= -1.0f && n < 1.0f);
    }
    EXPECT_EQ(KE::shakeNoise(9, NAN), KE::shakeNoise(9, 0));
    EXPECT_TRUE(std::isfinite(KE::shakeNoise(9, 1e30f)));
}

TEST(CameraShake, EnvelopeAndEnergy)
{
    struct Case {
        float attack, release, duration, elapsed, envelope;
    };
    const Case cases[] = {
        {0.1f, 0.2f, 1.0f, 0.05f, 0.5f}, {0.1f, 0.2f, 1.0f, 0.5f, 1.0f},  {0.1f, 0.2f, 1.0f, 0.9f, 0.5f},
        {0.0f, 0.2f, 1.0f, 0.0f, 1.0f},  {0.1f, 0.0f, 1.0f, 0.99f, 1.0f}, {0.1f, 0.2f, 0.0f, 50.0f, 1.0f},
        {0.1f, 0.2f, 1.0f, 1.5f, 0.0f},
    };
    for (const Case& c : cases) {
        ShakeInstance s = running(1, c.duration, c.elapsed);
        s.attack = c.attack;
        s.release = c.release;
        EXPECT_FLOAT_EQ(KE::shakeEnvelope(s), c.envelope) << c.attack << " " << c.release << " " << c.elapsed;
    }

    EXPECT_EQ(KE::shakeRemainingEnergy(ShakeInstance{}), 0.0f);
    EXPECT_EQ(KE::shakeRemainingEnergy(running(1, 0)), std::numeric_limits<float>::infinity());
    ShakeInstance finite = running(1, 1.0f, 0.5f);
    finite.positionAmplitude = {3, 4, 0};
    finite.rotationAmplitude = {0, 0, 2};
    EXPECT_FLOAT_EQ(KE::shakeRemainingEnergy(finite), 0.5f * 7.0f);
    finite.elapsed = 3;
    EXPECT_EQ(KE::shakeRemainingEnergy(finite), 0.0f);
}

TEST(CameraShake, EvaluationAdvancesSumsAndExpires)
{
    ShakeInstance slots[3] = {running(1, 0.0f), ShakeInstance{}, running(2, 0.4f, 0.35f)};
    slots[0].attack = 0;
    const KE::ShakeOffsets first = KE::evaluateShakes(slots, 3, 0.1f);
    // The second shake passed its duration this frame: freed, adds nothing.
    EXPECT_EQ(slots[2].id, 0u);
    EXPECT_EQ(slots[2].duration, ShakeInstance{}.duration);
    const float u = 0.1f * slots[0].frequency;
    EXPECT_FLOAT_EQ(first.position.x, 0.05f * KE::shakeNoise(78, u));
    EXPECT_FLOAT_EQ(first.rotation.z, 0.5f * KE::shakeNoise(77 + 103, u));

    // A negative frame time never winds a shake back; a shake of duration 0 runs on.
    KE::evaluateShakes(slots, 3, -5.0f);
    EXPECT_FLOAT_EQ(slots[0].elapsed, 0.1f);
    for (int i = 0; i < 100; ++i)
        KE::evaluateShakes(slots, 3, 1.0f);
    EXPECT_EQ(slots[0].id, 1u);

    const KE::ShakeOffsets none = KE::evaluateShakes(nullptr, 8, 0.1f);
    EXPECT_EQ(none.position, glm::vec3(0));
    EXPECT_EQ(none.rotation, glm::vec3(0));
}

TEST(CameraShake, FovKickRisesHoldsDecaysAndDisarms)
{
    FovKick kick;
    kick.amount = 10;
    kick.attack = 0.05f;
    kick.hold = 0;
    kick.decay = 0.2f;
    kick.active = true;
    EXPECT_NEAR(KE::evaluateFovKick(kick, 0.025f), 5.0f, 1e-4f);
    EXPECT_NEAR(KE::evaluateFovKick(kick, 0.125f), 5.0f, 1e-4f); // 0.15 s: half way down
    EXPECT_NEAR(KE::evaluateFovKick(kick, -1.0f), 5.0f, 1e-4f);
    EXPECT_EQ(KE::evaluateFovKick(kick, 0.1f), 0.0f); // 0.25 s
    EXPECT_FALSE(kick.active);
    EXPECT_EQ(kick.amount, 0.0f);
    EXPECT_EQ(KE::evaluateFovKick(kick, 0.01f), 0.0f);

    FovKick instant;
    instant.amount = 4;
    instant.attack = 0;
    instant.hold = 0.1f;
    instant.active = true;
    EXPECT_EQ(KE::evaluateFovKick(instant, 0.0f), 4.0f);
}

TEST(CameraShake, TheRigKeepsEightShakesAndReplacesTheWeakest)
{
    CameraRigComponent rig;
    ShakeInstance endless;
    endless.duration = 0;
    EXPECT_EQ(rig.playShake(endless), 1u);
    EXPECT_EQ(rig.shakes[0].seed, 1u + 1u * 0x9E3779B1u);
    for (int i = 0; i < 7; ++i) {
        ShakeInstance s;
        s.seed = 5;
        s.elapsed = 9; // restarted from 0
        s.duration = 1.0f + static_cast<float>(i);
        rig.playShake(s);
    }
    EXPECT_EQ(rig.shakes[7].id, 8u);
    EXPECT_EQ(rig.shakes[7].seed, 5u);
    EXPECT_EQ(rig.shakes[7].elapsed, 0.0f);

    // All busy: the shortest finite shake (slot 1) goes, never the endless one.
    const uint32_t ninth = rig.playShake(ShakeInstance{});
    EXPECT_EQ(ninth, 9u);
    EXPECT_EQ(rig.shakes[1].id, 9u);
    EXPECT_EQ(rig.shakes[0].id, 1u);

    rig.stopShake(0);
    rig.stopShake(9);
    EXPECT_EQ(rig.shakes[1].id, 0u);
    rig.stopAllShakes();
    for (const ShakeInstance& s : rig.shakes)
        EXPECT_EQ(s.id, 0u);

    rig.nextShakeId = 0xFFFFFFFFu;
    EXPECT_EQ(rig.playShake(ShakeInstance{}), 0xFFFFFFFFu);
    EXPECT_EQ(rig.playShake(ShakeInstance{}), 1u);
}

} // namespace
