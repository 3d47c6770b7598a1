#include "WorldTestSupport.h"

#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/MovementSystem.h"
#include "KestrixScene/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Turning fast enough to face the movement direction in one frame shows the
// direction of the planar velocity the system computed.
constexpr float kInstantTurn = 1e6f;

class Movement : public ke::test::WorldTest {
protected:
    entt::entity mover(glm::vec3 input, float yaw = 0.0f, MoveSpace space = MoveSpace::World,
                       float turnRate = kInstantTurn)
    {
        const entt::entity e = world.createEntity("Mover");
        TransformComponent t;
        t.rotation.y = yaw;
        t.dirty = false;
        world.registry.emplace<TransformComponent>(e, t);
        MovementComponent m;
        m.moveInput = input;
        m.moveSpace = space;
        m.orientToMovement = true;
        m.turnRate = turnRate;
        world.registry.emplace<MovementComponent>(e, m);
        return e;
    }
    entt::entity cameraRig(float yaw, bool isMain)
    {
        const entt::entity e = world.createEntity("Camera");
        world.registry.emplace<CameraComponent>(e).isMain = isMain;
        world.registry.emplace<CameraRigComponent>(e).yaw = yaw;
        return e;
    }
    float yawOf(entt::entity e) { return world.registry.get<TransformComponent>(e).rotation.y; }
    MovementComponent& movementOf(entt::entity e) { return world.registry.get<MovementComponent>(e); }
    int noRigWarnings()
    {
        return log.count(KE::Log::Cat::Input, KE::LogLevel::Warning, "no main camera with a Camera Rig");
    }
};

} // namespace

TEST_F(Movement, WithoutElapsedTimeNothingMovesAndRequestsWait)
{
    const entt::entity e = mover({1, 0, 0});
    movementOf(e).lookInput = {30, 5};
    for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
        MovementSystem::update(world, nullptr, dt);
    EXPECT_EQ(yawOf(e), 0.0f);
    EXPECT_EQ(movementOf(e).moveInput, glm::vec3(1, 0, 0));
    EXPECT_EQ(movementOf(e).lookInput, glm::vec2(30, 5));

    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    EXPECT_EQ(movementOf(e).moveInput, glm::vec3(0));
    EXPECT_EQ(movementOf(e).lookInput, glm::vec2(0));
}

TEST_F(Movement, EntitiesFaceTheirWorldSpaceDirection)
{
    struct Case {
        glm::vec3 input;
        float startYaw;
        float endYaw;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, -90},    // along +X faces yaw -90
        {{-3, 0, 0}, 0, 90},    // long inputs keep their direction
        {{0, 0, -0.5f}, 50, 0}, // yaw 0 faces -Z
        {{0, 1, 0}, 50, 50},    // vertical input has no planar part: no turn
        {{0.00005f, 0, 0}, 50, 50},
    };
    for (const Case& c : cases) {
        const entt::entity e = mover(c.input, c.startYaw);
        MovementSystem::update(world, nullptr, 1.0f / 60.0f);
        EXPECT_NEAR(yawOf(e), c.endYaw, 1e-3) << c.input.x << " " << c.input.y << " " << c.input.z;
        world.destroyEntity(e);
    }
}

TEST_F(Movement, TurningTakesTheShortWayAtTheTurnRateWithoutWrapping)
{
    // Facing yaw 170 and asked to walk towards yaw -170: +20 degrees the short way.
    const float w = glm::radians(-170.0f);
    const entt::entity e = mover({-std::sin(w), 0, -std::cos(w)}, 170.0f, MoveSpace::World, 720.0f);
    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    EXPECT_NEAR(yawOf(e), 182.0f, 1e-3);
    EXPECT_TRUE(world.registry.get<TransformComponent>(e).dirty);
}

TEST_F(Movement, CameraSpaceTurnsInputByTheMainRigYaw)
{
    cameraRig(0.0f, false);
    cameraRig(90.0f, true);
    const entt::entity e = mover({0, 0, 1}, 0.0f, MoveSpace::Camera);
    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    EXPECT_NEAR(yawOf(e), -90.0f, 1e-3); // planar velocity (5, 0)
    EXPECT_EQ(noRigWarnings(), 0);
}

TEST_F(Movement, WithoutAMainCameraTheFirstRigCounts)
{
    cameraRig(-90.0f, false);
    world.registry.emplace<CameraComponent>(world.createEntity("Plain camera")).isMain = true;
    const entt::entity e = mover({0, 0, 1}, 0.0f, MoveSpace::Camera);
    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    EXPECT_NEAR(yawOf(e), 90.0f, 1e-3);
}

TEST_F(Movement, CameraSpaceWithoutARigMovesInWorldSpaceAndWarnsOncePerFiveSeconds)
{
    std::vector<entt::entity> movers;
    for (int i = 0; i < 100; ++i)
        movers.push_back(mover({0, 0, -1}, 50.0f, MoveSpace::Camera));
    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    for (entt::entity e : movers)
        movementOf(e).moveInput = {0, 0, -1};
    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    EXPECT_EQ(noRigWarnings(), 1);
    EXPECT_NEAR(yawOf(movers.back()), 0.0f, 1e-3);
}

TEST_F(Movement, LookYawTurnsDirectlyAndPitchIsOnlyCleared)
{
    const entt::entity e = mover({0, 0, 0});
    movementOf(e).orientToMovement = false;
    movementOf(e).lookInput = {400.0f, 30.0f};
    MovementSystem::update(world, nullptr, 0.5f);
    const auto& t = world.registry.get<TransformComponent>(e);
    EXPECT_EQ(t.rotation.y, 400.0f); // not scaled by dt, not wrapped
    EXPECT_EQ(t.rotation.x, 0.0f);
    EXPECT_TRUE(t.dirty);
    EXPECT_EQ(movementOf(e).lookInput, glm::vec2(0));
}

TEST_F(Movement, RootMotionYawWinsOverOrientToMovement)
{
    std::vector<entt::entity> movers;
    for (int i = 0; i < 3; ++i) {
        movers.push_back(mover({1, 0, 0}, 10.0f));
        world.registry.emplace<RootMotionComponent>(movers.back()).mode = RootMotionMode::Transform;
    }
    const entt::entity noYaw = mover({1, 0, 0}, 10.0f);
    auto& rm = world.registry.emplace<RootMotionComponent>(noYaw);
    rm.mode = RootMotionMode::CharacterController;
    rm.options.yaw = false;

    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    for (entt::entity e : movers)
        EXPECT_EQ(yawOf(e), 10.0f);
    EXPECT_NEAR(yawOf(noYaw), -90.0f, 1e-3);
    EXPECT_EQ(log.count(KE::Log::Cat::Input, KE::LogLevel::Warning,
                        "root motion wins and Orient To Movement is ignored"),
              1);
}

TEST_F(Movement, CharactersRunWithAndWithoutAPhysicsWorld)
{
    const entt::entity character = mover({1, 0, 0});
    world.registry.emplace<CharacterControllerComponent>(character).velocity = {0, -3, 0};
    const glm::vec3 before = world.registry.get<TransformComponent>(character).position;
    PhysicsWorld physics;
    MovementSystem::update(world, &physics, 1.0f / 60.0f);
    EXPECT_NEAR(yawOf(character), -90.0f, 1e-3);
    EXPECT_EQ(world.registry.get<TransformComponent>(character).position,
              before); // physics moves it, not this system
    EXPECT_EQ(movementOf(character).moveInput, glm::vec3(0));
}

TEST_F(Movement, BrokenNumbersNeitherHangNorSpreadNaN)
{
    const entt::entity huge = mover({1, 0, 0}, 1e30f, MoveSpace::World, 720.0f);
    const entt::entity broken = mover({std::numeric_limits<float>::infinity(), 0, 0}, 25.0f);
    const entt::entity backwards = mover({1, 0, 0}, 0.0f, MoveSpace::World, -720.0f);
    MovementSystem::update(world, nullptr, 1.0f / 60.0f);
    EXPECT_TRUE(std::isfinite(yawOf(huge)));
    EXPECT_EQ(yawOf(broken), 25.0f);
    EXPECT_NEAR(yawOf(backwards), -12.0f, 1e-3);
}
