#pragma once
// One simulated CPU particle, shared by particle emitters and weather precipitation.

#include <glm/vec3.hpp>

struct Particle {
    glm::vec3 position{0.0f, 0.0f, 0.0f}; // world space
    glm::vec3 velocity{0.0f, 0.0f, 0.0f}; // units per second
    float life = 0.0f;                    // seconds left; dead at 0 or below
    float maxLife = 0.0f;                 // the lifetime it was born with
};
