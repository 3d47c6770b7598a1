#include "WorldTestSupport.h"

#include "KestrixScene/Components/AnimationComponents.h"
#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/Components/NavComponents.h"
#include "KestrixScene/Components/ParticleComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"
#include "KestrixScene/FloatingOrigin.h"
#include "KestrixScene/PhysicsWorld.h"
#include "KestrixScene/TransformHierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct ShiftCase {
    glm::vec3 camera;
    float radius;
    glm::vec3 shift;
};

class FloatingOrigin : public ke::test::WorldTest {
protected:
    entt::entity placed(const std::string& name, glm::vec3 position, entt::entity parent = entt::null)
    {
        const entt::entity e = world.createEntity(name);
        if (parent != entt::null)
            world.reparentEntity(e, parent);
        TransformComponent t;
        t.position = position;
        world.registry.emplace<TransformComponent>(e, t);
        return e;
    }
    TransformComponent& transformOf(entt::entity e) { return world.registry.get<TransformComponent>(e); }
};

} // namespace

TEST(FloatingOriginShift, WholeMultiplesOfTheRadiusOnceTheCameraLeavesTheCube)
{
    const ShiftCase cases[] = {
        {{5000, 0, 0}, 0, {0, 0, 0}},
        {{5000, 0, 0}, -10, {0, 0, 0}},
        {{1000, 0, -1000}, 1000, {0, 0, 0}}, // on the faces
        {{600, 20, 2500}, 1000, {1000, 0, 3000}},
        {{-1500, 0, 0}, 1000, {-2000, 0, 0}},       // -1.5 rounds away from zero
        {{1200, 600, -400}, 1000, {1000, 1000, 0}}, // inside axes past half the radius shift too
        {{kNaN, 5000, 0}, 1000, {0, 0, 0}},
        {{kInf, 0, 0}, 1000, {0, 0, 0}},
        {{5000, 0, 0}, kNaN, {0, 0, 0}},
    };
    for (const ShiftCase& c : cases) {
        const glm::vec3 s = KE::floatingOriginShift(c.camera, c.radius);
        EXPECT_EQ(s, c.shift) << c.camera.x << " " << c.camera.y << " " << c.camera.z << " r " << c.radius;
    }
}

TEST_F(FloatingOrigin, ShiftMovesTopLevelEntitiesAndRemembersTheOffset)
{
    const entt::entity top = placed("Top", {600, 20, 2500});
    const entt::entity child = placed("Child", {1, 2, 3}, top);
    KE::propagateTransforms(world);
    ASSERT_EQ(glm::vec3(transformOf(child).worldMatrix[3]), glm::vec3(601, 22, 2503));

    const glm::vec3 shift = KE::updateFloatingOrigin(world, nullptr, {600, 20, 2500}, 1000.0f);
    EXPECT_EQ(shift, glm::vec3(1000, 0, 3000));
    EXPECT_EQ(transformOf(top).position, glm::vec3(-400, 20, -500));
    EXPECT_EQ(transformOf(child).position, glm::vec3(1, 2, 3));
    EXPECT_EQ(glm::vec3(transformOf(child).worldMatrix[3]), glm::vec3(-399, 22, -497));
    KE::propagateTransforms(world);
    EXPECT_TRUE(KE::lastPropagateStats(world).fullWalk);
    EXPECT_EQ(glm::vec3(transformOf(child).worldMatrix[3]), glm::vec3(-399, 22, -497));
    EXPECT_EQ(world.originOffset, glm::dvec3(1000, 0, 3000));
    EXPECT_TRUE(log.has(
        KE::Log::Cat::World, KE::LogLevel::Info,
        "Floating origin: shifted by 1000/0/3000 m, origin now 1000/0/3000, 1 top-level entity/-ies"));

    KE::updateFloatingOrigin(world, nullptr, {-400, 20, -1600}, 1000.0f);
    EXPECT_EQ(world.originOffset, glm::dvec3(1000, 0, 1000));
    EXPECT_EQ(transformOf(top).position, glm::vec3(-400, 20, 1500));
}

TEST_F(FloatingOrigin, InsideTheCubeOrWithAZeroShiftNothingHappens)
{
    const entt::entity top = placed("Top", {10, 0, 0});
    KE::propagateTransforms(world);
    EXPECT_EQ(KE::updateFloatingOrigin(world, nullptr, {999, -999, 0}, 1000.0f), glm::vec3(0));
    EXPECT_EQ(KE::shiftWorldOrigin(world, nullptr, glm::vec3(0)), 0u);
    EXPECT_EQ(KE::shiftWorldOrigin(world, nullptr, glm::vec3(kNaN, 0, 0)), 0u);
    EXPECT_EQ(transformOf(top).position, glm::vec3(10, 0, 0));
    KE::propagateTransforms(world);
    EXPECT_FALSE(KE::lastPropagateStats(world).fullWalk);
    EXPECT_EQ(world.originOffset, glm::dvec3(0));
    EXPECT_EQ(log.count("Floating origin"), 0);
}

TEST_F(FloatingOrigin, AnEntityListedTwiceUnderTheRootMovesOnce)
{
    const entt::entity top = placed("Top", {5, 0, 0});
    world.registry.get<HierarchyComponent>(world.root).children.push_back(top);
    world.registry.get<HierarchyComponent>(world.root).children.push_back(entt::entity{12345});
    EXPECT_EQ(KE::shiftWorldOrigin(world, nullptr, {1000, 0, 0}), 1u);
    EXPECT_EQ(transformOf(top).position, glm::vec3(-995, 0, 0));
}

TEST_F(FloatingOrigin, WorldSpaceComponentStateFollowsTheShift)
{
    const entt::entity e = world.createEntity("Effects");
    auto& particles = world.registry.emplace<ParticleSystemComponent>(e);
    particles.particles.push_back(Particle{{1100, 5, 0}});
    auto& trail = world.registry.emplace<TrailComponent>(e);
    trail.trailPoints.push_back({{1200, 0, 0}, 0.0f});
    trail.lastEmitPosition = {1300, 0, 0};
    auto& weather = world.registry.emplace<WeatherComponent>(e);
    weather.particles.push_back(Particle{{1000, 50, 1000}});
    weather.groundOriginX = 1000;
    weather.groundOriginZ = 2000;
    weather.groundHeights.fill(7.0f);
    auto& rig = world.registry.emplace<CameraRigComponent>(e);
    rig.lagPivot = {1001, 1.6f, 0};
    auto& ik = world.registry.emplace<IkComponent>(e);
    ik.lookAt.targetWorld = {1500, 0, 0};
    ik.lastPosition = {1400, 0, 0};
    auto& agent = world.registry.emplace<NavAgentComponent>(e);
    agent.targetPos = {1600, 0, 0};
    agent.path = {{1000, 0, 0}, {1600, 0, 0}};
    agent.plannedTarget = {1600, 0, 0};

    PhysicsWorld physics;
    KE::shiftWorldOrigin(world, &physics, {1000, 10, 1000});

    EXPECT_EQ(particles.particles[0].position, glm::vec3(100, -5, -1000));
    EXPECT_EQ(trail.trailPoints[0].position, glm::vec3(200, -10, -1000));
    EXPECT_EQ(trail.lastEmitPosition, glm::vec3(300, -10, -1000));
    EXPECT_EQ(weather.particles[0].position, glm::vec3(0, 40, 0));
    EXPECT_EQ(weather.groundOriginX, 0.0f);
    EXPECT_EQ(weather.groundOriginZ, 1000.0f);
    for (float h : weather.groundHeights)
        EXPECT_EQ(h, -3.0f);
    EXPECT_EQ(rig.lagPivot, glm::vec3(1, 1.6f - 10, -1000));
    EXPECT_EQ(ik.lookAt.targetWorld, glm::vec3(500, -10, -1000));
    EXPECT_EQ(ik.lastPosition, glm::vec3(400, -10, -1000));
    EXPECT_EQ(agent.targetPos, glm::vec3(600, -10, -1000));
    EXPECT_EQ(agent.path[0], glm::vec3(0, -10, -1000));
    EXPECT_EQ(agent.path[1], glm::vec3(600, -10, -1000));
    EXPECT_EQ(agent.plannedTarget, glm::vec3(600, -10, -1000));
}

TEST_F(FloatingOrigin, LongJourneysKeepLocalPositionsSmallAndTruePositionsExact)
{
    const entt::entity player = placed("Player", {0, 0, 0});
    double truePosition = 0.0;
    for (int step = 0; step < 20000; ++step) {
        transformOf(player).position.x += 700.25f;
        truePosition += 700.25;
        KE::updateFloatingOrigin(world, nullptr, transformOf(player).position, 1000.0f);
        ASSERT_LE(std::abs(transformOf(player).position.x), 1000.0f);
    }
    // 14 million metres away, where a plain float is off by half a metre.
    EXPECT_EQ(world.originOffset.x + transformOf(player).position.x, truePosition);
    EXPECT_GT(world.originOffset.x, 1.4e7);
}
