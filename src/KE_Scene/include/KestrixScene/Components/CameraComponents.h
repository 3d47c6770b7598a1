#pragma once
// Cameras and the camera rig that makes a camera follow a target.

#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

struct CameraComponent {
    float fovDegrees = 60.0f; // vertical
    float nearPlane = 0.1f;
    float farPlane = 1000.0f;
    bool isMain = false; // the camera the game renders through
    bool orthographic = false;
    float fovOffset = 0.0f; // run time: degrees added by a field-of-view kick
};

namespace KE {

// One running camera shake; id 0 marks a free slot.
struct ShakeInstance {
    uint32_t id = 0;
    glm::vec3 positionAmplitude{0.05f, 0.05f, 0.05f}; // metres
    glm::vec3 rotationAmplitude{0.5f, 0.5f, 0.5f};    // degrees: pitch, yaw, roll
    float frequency = 12.0f;                          // noise lattice steps per second
    float duration = 0.4f;                            // seconds; 0 or less runs until stopped
    float attack = 0.05f;
    float release = 0.15f;
    float elapsed = 0.0f;
    uint32_t seed = 0;
};

// A short attack, hold and decay of extra field of view.
struct FovKick {
    float amount = 0.0f; // degrees at full strength
    float attack = 0.05f;
    float hold = 0.0f;
    float decay = 0.2f;
    float elapsed = 0.0f;
    bool active = false;
};

// 0 linear, 1 smooth step, 2 ease out.
using BlendCurve = int32_t;

} // namespace KE

struct CameraRigPose {
    glm::vec3 position{0.0f, 0.0f, 0.0f}; // world space
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 euler{0.0f, 0.0f, 0.0f}; // degrees: pitch, yaw, roll
    float fovDegrees = 0.0f;
    bool collided = false;
    bool valid = false;
};

enum class CameraRigMode : uint32_t { FirstPerson = 0, ThirdPerson = 1 };
enum class TargetYawMode : uint32_t { Free = 0, FollowCamera = 1, FollowSmoothed = 2 };

struct CameraRigComponent {
    CameraRigMode mode = CameraRigMode::ThirdPerson;
    KE::UUID target; // nil: the character the local player possesses
    glm::vec3 pivotOffset{0.0f, 1.6f, 0.0f};
    glm::vec3 armOffset{0.4f, 0.0f, 0.0f};
    float armLength = 4.0f;
    float yaw = 0.0f;     // degrees
    float pitch = -10.0f; // degrees
    float sensitivity = 0.12f;
    float stickSensitivity = 180.0f;
    bool stickInvertY = false;
    float pitchMin = -80.0f;
    float pitchMax = 75.0f;
    TargetYawMode targetYaw = TargetYawMode::Free;
    float targetTurnRate = 720.0f;
    bool collision = true;
    float collisionRadius = 0.2f;
    bool hideTargetMesh = true;
    bool lagEnabled = false;
    float lagPositionSpeed = 10.0f;
    float lagRotationSpeed = 15.0f;
    float lagMaxDistance = 2.0f;
    float lagSnapDistance = 5.0f;

    // Run time, never stored.
    bool lagValid = false;
    glm::vec3 lagPivot{0.0f, 0.0f, 0.0f}; // world space
    float lagYaw = 0.0f;
    float lagPitch = 0.0f;
    std::array<KE::ShakeInstance, 8> shakes{};
    uint32_t nextShakeId = 1;
    KE::FovKick fovKick;
    entt::entity blendFrom = entt::null;
    bool blendFromSnapshot = false;
    CameraRigPose blendSnapshot;
    float blendRemaining = 0.0f;
    float blendDuration = 0.0f;
    KE::BlendCurve blendCurve = 1;
    CameraRigPose pose;
    bool poseValid = false;
    entt::entity hiddenMeshEntity = entt::null;

    // Starts the shake from its beginning under the next handle (after
    // 0xFFFFFFFF the handles continue at 1), seeded from the handle when its
    // seed is 0, in the first free slot; with all slots busy it replaces the
    // one with the least remaining energy. Returns the handle.
    uint32_t playShake(KE::ShakeInstance shake);
    // Empties every slot with the handle; handle 0 does nothing.
    void stopShake(uint32_t handle);
    void stopAllShakes();
};
