#pragma once
// Input-driven character movement: the requests scripts make, the physics
// character that carries them out, and root motion that may turn it instead.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

// 0 World: the direction as given; 1 Camera: turned by the main camera rig's yaw.
enum class MoveSpace : uint8_t { World = 0, Camera = 1 };

struct MovementComponent {
    MoveSpace moveSpace = MoveSpace::World;
    glm::vec3 moveInput{0.0f, 0.0f, 0.0f}; // run time: summed during the frame
    glm::vec2 lookInput{0.0f, 0.0f};       // run time: yaw, pitch in degrees
    float maxSpeed = 5.0f;                 // metres per second at full input
    float turnRate = 720.0f;               // degrees per second
    bool orientToMovement = false;
};

// A kinematic character moved by the movement system and the physics step.
struct CharacterControllerComponent {
    float slopeLimit = 45.0f; // degrees
    float stepHeight = 0.4f;  // metres
    float skinWidth = 0.02f;  // metres
    float mass = 70.0f;       // kilograms
    float gravity = 9.81f;    // metres per second squared, downwards
    float jumpSpeed = 5.0f;   // metres per second
    uint8_t layer = 3;        // collision layer
    // Run time, written by the physics step.
    glm::vec3 velocity{0.0f, 0.0f, 0.0f};
    bool isGrounded = false;
    float airTime = 0.0f; // seconds since leaving the ground
};

namespace KE {

// How a clip's root motion is taken out of the pose.
struct RootMotionOptions {
    std::string rootJoint; // empty: the skeleton's first root
    bool translationXZ = true;
    bool translationY = false;
    bool yaw = true;  // root motion turns the entity
    uint8_t lock = 0; // 0 Zero, 1 First Frame, 2 Translation Only
};

// What one frame of root motion moved.
struct RootMotionDelta {
    glm::vec3 translation{0.0f, 0.0f, 0.0f}; // metres
    float yaw = 0.0f;                        // degrees
};

} // namespace KE

// 0 Off, 1 Transform, 2 Character Controller.
enum class RootMotionMode : uint8_t { Off = 0, Transform = 1, CharacterController = 2 };

struct RootMotionComponent {
    RootMotionMode mode = RootMotionMode::Off;
    KE::RootMotionOptions options;
    // Run time.
    bool appliedThisFrame = false;
    bool velocityDriven = false;
    KE::RootMotionDelta lastDelta;
};
