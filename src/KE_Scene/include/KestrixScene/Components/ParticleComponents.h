#pragma once
// Particle emitters driven by a particle graph asset.

#include "KestrixScene/Components/Particle.h"
#include "MaterialGraph/ParticleEmitterConfig.h"
#include "Platform/UUID.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <random>
#include <vector>

// Emitter settings that old scenes stored inline, kept until they are
// migrated into a particle graph asset.
struct LegacyParticleEmitter {
    KE::UUID mesh;
    KE::UUID material;
    float emitRate = 10.0f; // per second
    float lifetimeMin = 1.0f;
    float lifetimeMax = 2.0f;
    float startSize = 0.3f;
    float endSize = 0.0f;
    glm::vec3 startColor{1.0f, 1.0f, 1.0f};
    glm::vec3 endColor{1.0f, 1.0f, 1.0f};
    float startAlpha = 1.0f;
    float endAlpha = 0.0f;
    glm::vec3 initialVelocity{0.0f, 2.0f, 0.0f};
    float velocitySpread = 0.5f;
    glm::vec3 gravity{0.0f, -2.0f, 0.0f};
    int32_t maxParticles = 100;
    bool looping = true;
};

struct ParticleSystemComponent {
    bool visible = true;
    bool playing = true;
    bool destroyWhenFinished = false;
    KE::UUID particleAsset;
    // Run time.
    float emitRemainder = 0.0f;
    int32_t spawnedCount = 0;
    bool stopped = false;
    std::vector<Particle> particles; // live, world space
    std::mt19937 random{42};
    KE::ParticleEmitterConfig config; // resolved from `particleAsset`
    KE::UUID configAsset;             // the `particleAsset` that `config` was resolved from
    bool configDirty = true;
    bool legacyPending = false;
    LegacyParticleEmitter legacy;
};
