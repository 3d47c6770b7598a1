#pragma once
// Camera shakes and field-of-view kicks, evaluated once per frame by the
// camera rig. A shake is smooth value noise on three position and three
// rotation channels scaled by an attack-and-release envelope; a kick is a
// short attack, hold and decay of extra field of view. Pure functions apart
// from advancing and expiring the records they are given; the noise is
// deterministic (same seed and time, same value).

#include "KestrixScene/Components/CameraComponents.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>

namespace KE {

struct ShakeOffsets {
    glm::vec3 position{0.0f, 0.0f, 0.0f}; // metres
    glm::vec3 rotation{0.0f, 0.0f, 0.0f}; // degrees: pitch, yaw, roll
};

// One channel of value noise in [-1, 1): lattice values at whole t, blended
// with a smooth step. A non-finite t counts as 0.
float shakeNoise(uint32_t seed, float t);
// Strength in [0, 1]: rises over `attack`, falls over the last `release` of `duration`.
float shakeEnvelope(const ShakeInstance& shake);
// What a new shake weighs when all slots are busy: 0 for a free slot,
// infinity for a shake that runs until stopped, else the remaining time ×
// (|rotation amplitude| + |position amplitude|).
float shakeRemainingEnergy(const ShakeInstance& shake);
// Advances every running slot by the frame time (never backwards), frees the
// ones whose duration has passed (they add nothing this frame) and sums the
// others; zero offsets for null slots.
ShakeOffsets evaluateShakes(ShakeInstance* slots, size_t count, float deltaTime);
// Degrees to add to the field of view this frame; a kick whose three phases
// are over is reset to its defaults (inactive).
float evaluateFovKick(FovKick& kick, float deltaTime);

} // namespace KE
