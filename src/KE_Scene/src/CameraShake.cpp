#include "KestrixScene/CameraShake.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KE {

namespace {

// The hashed lattice value at index i, in [-1, 1).
float latticeValue(uint32_t seed, uint32_t i)
{
    uint32_t x = seed ^ i;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return static_cast<float>((x ^ (x >> 16)) >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

float nonNegative(float seconds)
{
    return seconds > 0.0f ? seconds : 0.0f; // also turns NaN into 0
}

} // namespace

float shakeNoise(uint32_t seed, float t)
{
    if (!std::isfinite(t))
        t = 0.0f;
    const float whole = std::floor(t);
    // Lattice indices wrap at 32 bits; a time beyond the 64-bit range has no fraction left anyway.
    const bool representable = std::abs(whole) < 9.0e18f;
    const uint32_t i = representable ? static_cast<uint32_t>(static_cast<int64_t>(whole)) : 0u;
    const float f = t - whole;
    const float s = f * f * (3.0f - 2.0f * f);
    const float a = latticeValue(seed, i);
    return a + (latticeValue(seed, i + 1u) - a) * s;
}

float shakeEnvelope(const ShakeInstance& shake)
{
    float e = shake.attack > 0.0f ? std::min(shake.elapsed / shake.attack, 1.0f) : 1.0f;
    if (shake.duration > 0.0f && shake.release > 0.0f)
        e = std::min(e, (shake.duration - shake.elapsed) / shake.release);
    return std::clamp(e, 0.0f, 1.0f);
}

float shakeRemainingEnergy(const ShakeInstance& shake)
{
    if (shake.id == 0)
        return 0.0f;
    if (shake.duration <= 0.0f)
        return std::numeric_limits<float>::infinity();
    return std::max(shake.duration - shake.elapsed, 0.0f) *
           (glm::length(shake.rotationAmplitude) + glm::length(shake.positionAmplitude));
}

ShakeOffsets evaluateShakes(ShakeInstance* slots, size_t count, float deltaTime)
{
    ShakeOffsets sum;
    if (!slots)
        return sum;
    const float dt = nonNegative(deltaTime);
    for (size_t i = 0; i < count; ++i) {
        ShakeInstance& shake = slots[i];
        if (shake.id == 0)
            continue;
        shake.elapsed += dt;
        if (shake.duration > 0.0f && shake.elapsed >= shake.duration) {
            shake = ShakeInstance{};
            continue;
        }
        const float e = shakeEnvelope(shake);
        const float u = shake.elapsed * shake.frequency;
        for (int axis = 0; axis < 3; ++axis) {
            const uint32_t k = static_cast<uint32_t>(axis);
            sum.position[axis] += shake.positionAmplitude[axis] * e * shakeNoise(shake.seed + 1u + k, u);
            sum.rotation[axis] += shake.rotationAmplitude[axis] * e * shakeNoise(shake.seed + 101u + k, u);
        }
    }
    return sum;
}

float evaluateFovKick(FovKick& kick, float deltaTime)
{
    if (!kick.active)
        return 0.0f;
    kick.elapsed += nonNegative(deltaTime);
    const float a = nonNegative(kick.attack);
    const float h = nonNegative(kick.hold);
    const float d = nonNegative(kick.decay);
    if (kick.elapsed >= a + h + d) {
        kick = FovKick{};
        return 0.0f;
    }
    float w = 1.0f;
    if (kick.elapsed < a)
        w = kick.elapsed / a;
    else if (kick.elapsed >= a + h)
        w = 1.0f - (kick.elapsed - a - h) / d;
    return kick.amount * std::clamp(w, 0.0f, 1.0f);
}

} // namespace KE

uint32_t CameraRigComponent::playShake(KE::ShakeInstance shake)
{
    // Handle 0 would mark the slot free: a counter that holds it starts over at 1.
    const uint32_t handle = nextShakeId == 0 ? 1u : nextShakeId;
    nextShakeId = handle == 0xFFFFFFFFu ? 1u : handle + 1u;
    shake.elapsed = 0.0f;
    shake.id = handle;
    if (shake.seed == 0)
        shake.seed = 1u + handle * 0x9E3779B1u;

    KE::ShakeInstance* target = nullptr;
    for (KE::ShakeInstance& slot : shakes) {
        if (slot.id == 0) {
            target = &slot;
            break;
        }
    }
    if (!target) {
        target = &shakes[0];
        float least = KE::shakeRemainingEnergy(shakes[0]);
        for (KE::ShakeInstance& slot : shakes) {
            const float energy = KE::shakeRemainingEnergy(slot);
            if (energy < least) {
                least = energy;
                target = &slot;
            }
        }
    }
    *target = shake;
    return handle;
}

void CameraRigComponent::stopShake(uint32_t handle)
{
    if (handle == 0)
        return;
    for (KE::ShakeInstance& slot : shakes)
        if (slot.id == handle)
            slot = KE::ShakeInstance{};
}

void CameraRigComponent::stopAllShakes()
{
    shakes.fill(KE::ShakeInstance{});
}
