#pragma once
// The settings of one particle emitter, evaluated from a particle graph. A
// default-constructed record holds the built-in emitter defaults.

#include "Platform/UUID.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace KE {

struct ParticleEmitterConfig {
    UUID meshId; // zero: the default quad
    UUID matId;
    float emitRate = 10.0f; // particles per second
    float lifetimeMin = 1.0f;
    float lifetimeMax = 2.0f;
    float startSize = 0.3f;
    float endSize = 0.0f;
    glm::vec3 startColor{1.0f, 1.0f, 1.0f};
    glm::vec3 endColor{1.0f, 1.0f, 1.0f};
    float startAlpha = 1.0f;
    float endAlpha = 0.0f;
    glm::vec3 initialVelocity{0.0f, 2.0f, 0.0f};
    float velocitySpread = 0.5f; // cone half-angle, radians
    glm::vec3 gravity{0.0f, -2.0f, 0.0f};
    int32_t maxParticles = 100;
    bool looping = true;
    bool collisionEnabled = false;
    float restitution = 0.4f;
    bool killOnCollision = false;
};

} // namespace KE
