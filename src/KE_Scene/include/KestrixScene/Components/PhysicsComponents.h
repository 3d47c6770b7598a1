#pragma once
// Physics components of the scene world. The physics world builds its joints
// from these.

#include "Platform/UUID.h"

#include <glm/vec3.hpp>

#include <cstdint>

// Values from 5 up are unknown.
enum class JointType : uint8_t { Fixed = 0, Point = 1, Hinge = 2, Slider = 3, Distance = 4 };

// A joint from this entity's body to another entity's body.
struct JointComponent {
    JointType type = JointType::Fixed;
    KE::UUID target;                     // the other entity; null builds no joint
    glm::vec3 anchorA{0.0f, 0.0f, 0.0f}; // this entity's space
    glm::vec3 anchorB{0.0f, 0.0f, 0.0f}; // the other entity's space (Distance only)
    glm::vec3 axis{0.0f, 1.0f, 0.0f};    // Hinge and Slider axis; zero builds no joint
    float minLimit = 0.0f;               // degrees (Hinge) or metres; min >= max means no limit
    float maxLimit = 0.0f;
    float motorTarget = 0.0f;   // rad/s (Hinge) or m/s (Slider)
    float motorMaxForce = 0.0f; // 0 = no motor
    float breakForce = 0.0f;    // newtons; 0 = never breaks
    bool collideConnected = false;
};
