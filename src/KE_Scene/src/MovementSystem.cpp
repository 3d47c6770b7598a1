#include "KestrixScene/MovementSystem.h"

#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/PhysicsWorld.h"

#include "Diagnostics/Log.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace {

constexpr float kMinLength = 0.0001f;
constexpr int64_t kWarningIntervalMs = 5000;

std::atomic<int64_t> noRigWarningAt{0};
std::atomic<int64_t> rootMotionWarningAt{0};

// At most one warning per limiter every five seconds, across threads.
bool mayWarn(std::atomic<int64_t>& nextAllowed)
{
    const int64_t now = KE::Log::detail::monotonicMillis();
    int64_t expected = nextAllowed.load(std::memory_order_relaxed);
    return now >= expected && nextAllowed.compare_exchange_strong(expected, now + kWarningIntervalMs);
}

// The yaw of the main camera rig: the first camera marked main that has a
// rig, else the first camera with a rig; none when no entity has both.
std::optional<float> findCameraYaw(entt::registry& reg)
{
    std::optional<float> first;
    for (auto [e, camera, rig] : reg.view<CameraComponent, CameraRigComponent>().each()) {
        if (camera.isMain)
            return rig.yaw;
        if (!first)
            first = rig.yaw;
    }
    return first;
}

} // namespace

void MovementSystem::update(KestrixWorld& world, PhysicsWorld* physics, float dt)
{
    if (!(dt > 0.0f))
        return;
    auto& reg = world.registry;
    bool cameraSearched = false;
    std::optional<float> cameraYaw;

    for (auto [e, m, t] : reg.view<MovementComponent, TransformComponent>().each()) {
        if (m.lookInput.x != 0.0f) {
            t.rotation.y += m.lookInput.x;
            t.dirty = true;
        }

        const glm::vec3 d = m.moveInput;
        float length = glm::length(d);
        if (!std::isfinite(length))
            length = 0.0f; // a broken request moves nothing rather than sending NaN to physics
        float vx = 0.0f;
        float vz = 0.0f;
        if (length > kMinLength) {
            const float scale = m.maxSpeed / std::max(length, 1.0f);
            vx = d.x * scale;
            vz = d.z * scale;
            if (m.moveSpace == MoveSpace::Camera) {
                if (!cameraSearched) {
                    cameraYaw = findCameraYaw(reg);
                    cameraSearched = true;
                }
                if (cameraYaw) {
                    const float y = glm::radians(*cameraYaw);
                    const float c = std::cos(y);
                    const float s = std::sin(y);
                    const float rx = vx * c + vz * s;
                    const float rz = vz * c - vx * s;
                    vx = rx;
                    vz = rz;
                } else if (mayWarn(noRigWarningAt)) {
                    KE_LOG(Input, Warning,
                           "Entity %u: movement is set to Camera space but the scene has no main camera with "
                           "a Camera "
                           "Rig - moving in world space instead",
                           static_cast<unsigned>(entt::to_integral(e)));
                }
            }
        }

        if (physics) {
            if (const auto* cc = reg.try_get<CharacterControllerComponent>(e))
                physics->setCharacterVelocity(e, glm::vec3(vx, cc->velocity.y, vz));
        }

        const auto* rootMotion = reg.try_get<RootMotionComponent>(e);
        const bool rootMotionTurns =
            rootMotion && rootMotion->mode != RootMotionMode::Off && rootMotion->options.yaw;
        if (rootMotionTurns && m.orientToMovement) {
            if (mayWarn(rootMotionWarningAt))
                KE_LOG(Input, Warning,
                       "Entity %u: Orient To Movement and root-motion yaw both want to turn this character - "
                       "root "
                       "motion wins and Orient To Movement is ignored. Switch one of the two off.",
                       static_cast<unsigned>(entt::to_integral(e)));
        } else if (m.orientToMovement && std::sqrt(vx * vx + vz * vz) > kMinLength) {
            const float wanted = glm::degrees(std::atan2(-vx, -vz)); // yaw 0 faces -Z
            // remainder() brings any finite difference into -180..180 in one step.
            const float diff = std::remainder(wanted - t.rotation.y, 360.0f);
            if (std::isfinite(diff)) {
                const float maxStep = std::abs(m.turnRate * dt); // std::clamp needs lo <= hi
                t.rotation.y += std::clamp(diff, -maxStep, maxStep);
                t.dirty = true;
            }
        }

        m.moveInput = glm::vec3(0.0f);
        m.lookInput = glm::vec2(0.0f);
    }
}
