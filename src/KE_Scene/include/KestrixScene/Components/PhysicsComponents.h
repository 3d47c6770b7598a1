#pragma once
// Physics components of the scene world. The physics world builds bodies,
// shapes and joints from these; the character controller lives with movement.

#include "Platform/UUID.h"

#include <glm/vec3.hpp>

#include <cstdint>

// Values from 3 up are kept as read.
enum class BodyType : uint8_t { Static = 0, Dynamic = 1, Kinematic = 2 };

struct RigidBodyComponent {
    BodyType type = BodyType::Static;
    float mass = 1.0f; // kilograms, Dynamic bodies
    float friction = 0.5f;
    float restitution = 0.3f;
    bool is2D = false; // solved in the 2D solver, motion kept in the XY plane
    uint8_t layer = 0; // one of the project's collision layers
    bool affectedByWater = true;
    float density = 0.0f; // kg/m^3 for buoyancy; 0 = from the mass and the collider's size
};

// Values from 6 up are unknown.
enum class ColliderShape : uint8_t {
    Box = 0,
    Sphere = 1,
    Capsule = 2,
    Mesh = 3,        // the entity's own mesh; static bodies only
    ConvexHull = 4,  // the convex hull of the entity's mesh
    HeightField = 5, // the entity's landscape; static bodies only
};

// Axis-aligned in the body's local frame.
struct ColliderComponent {
    ColliderShape shape = ColliderShape::Box;
    glm::vec3 halfEx{0.5f, 0.5f, 0.5f}; // box half size, metres
    float radius = 0.5f;                // sphere, or the capsule's cylinder and caps
    float height = 2.0f;                // capsule's full height along Y, caps included
    bool isTrigger = false;
};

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
