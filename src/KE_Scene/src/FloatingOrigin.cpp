#include "KestrixScene/FloatingOrigin.h"

#include "KestrixScene/Components/AnimationComponents.h"
#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/Components/NavComponents.h"
#include "KestrixScene/Components/ParticleComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/PhysicsWorld.h"
#include "KestrixScene/TransformHierarchy.h"

#include "Diagnostics/Log.h"

#include <glm/vec4.hpp>

#include <cmath>
#include <unordered_set>

namespace KE {

namespace {

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isZero(const glm::vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Step 1: each distinct top-level entity once, even when the root's child
// list names it twice, so nothing is shifted twice.
size_t shiftTopLevel(KestrixWorld& world, const glm::vec3& s)
{
    auto& reg = world.registry;
    const auto* rootHierarchy = reg.valid(world.root) ? reg.try_get<HierarchyComponent>(world.root) : nullptr;
    if (!rootHierarchy)
        return 0;
    std::unordered_set<entt::entity> seen;
    size_t moved = 0;
    for (entt::entity child : rootHierarchy->children) {
        if (!reg.valid(child) || !seen.insert(child).second)
            continue;
        if (auto* t = reg.try_get<TransformComponent>(child)) {
            t->position -= s;
            ++moved;
        }
    }
    return moved;
}

// Step 2: the stored world matrices follow at once, and the next transform
// propagation recomputes all of them.
void shiftWorldMatrices(KestrixWorld& world, const glm::vec3& s)
{
    for (auto [e, t] : world.registry.view<TransformComponent>().each())
        t.worldMatrix[3] -= glm::vec4(s, 0.0f);
    invalidateWorldMatrices(world);
}

// Step 4: world-space state that components keep between frames.
void shiftComponentState(KestrixWorld& world, const glm::vec3& s)
{
    auto& reg = world.registry;
    for (auto [e, ps] : reg.view<ParticleSystemComponent>().each())
        for (Particle& p : ps.particles)
            p.position -= s;
    for (auto [e, trail] : reg.view<TrailComponent>().each()) {
        for (TrailComponent::Point& p : trail.trailPoints)
            p.position -= s;
        trail.lastEmitPosition -= s;
    }
    for (auto [e, weather] : reg.view<WeatherComponent>().each()) {
        for (Particle& p : weather.particles)
            p.position -= s;
        weather.groundOriginX -= s.x;
        weather.groundOriginZ -= s.z;
        for (float& h : weather.groundHeights)
            h -= s.y;
    }
    for (auto [e, rig] : reg.view<CameraRigComponent>().each())
        rig.lagPivot -= s;
    for (auto [e, ik] : reg.view<IkComponent>().each()) {
        ik.lookAt.targetWorld -= s;
        ik.lastPosition -= s;
    }
    for (auto [e, agent] : reg.view<NavAgentComponent>().each()) {
        agent.targetPos -= s;
        for (glm::vec3& corner : agent.path)
            corner -= s;
        agent.plannedTarget -= s;
    }
}

} // namespace

glm::vec3 floatingOriginShift(const glm::vec3& p, float r)
{
    if (!(r > 0.0f) || !isFinite(p))
        return glm::vec3(0.0f);
    if (std::abs(p.x) <= r && std::abs(p.y) <= r && std::abs(p.z) <= r)
        return glm::vec3(0.0f);
    // std::round takes ties away from zero.
    const glm::vec3 shift(r * std::round(p.x / r), r * std::round(p.y / r), r * std::round(p.z / r));
    return isFinite(shift) ? shift : glm::vec3(0.0f);
}

glm::vec3 updateFloatingOrigin(KestrixWorld& world, PhysicsWorld* physics, const glm::vec3& cameraPosition,
                               float radius)
{
    const glm::vec3 shift = floatingOriginShift(cameraPosition, radius);
    if (isZero(shift))
        return shift;
    shiftWorldOrigin(world, physics, shift);
    return shift;
}

size_t shiftWorldOrigin(KestrixWorld& world, PhysicsWorld* physics, const glm::vec3& s)
{
    // A non-finite shift would turn every position into NaN.
    if (isZero(s) || !isFinite(s))
        return 0;
    const size_t moved = shiftTopLevel(world, s);
    shiftWorldMatrices(world, s);
    if (physics)
        physics->shiftOrigin(s);
    shiftComponentState(world, s);
    world.originOffset += glm::dvec3(s);
    KE_LOG(
        World, Info,
        "Floating origin: shifted by %.0f/%.0f/%.0f m, origin now %.0f/%.0f/%.0f, %zu top-level entity/-ies",
        static_cast<double>(s.x), static_cast<double>(s.y), static_cast<double>(s.z), world.originOffset.x,
        world.originOffset.y, world.originOffset.z, moved);
    return moved;
}

} // namespace KE
