#include "KestrixScene/PhysicsWorld.h"

// The simulation state. Without it there are no bodies or characters, so
// every operation has nothing to act on.
struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::~PhysicsWorld() = default;

size_t PhysicsWorld::shiftOrigin(const glm::vec3& /*offset*/)
{
    return 0;
}

void PhysicsWorld::setCharacterVelocity(entt::entity /*entity*/, const glm::vec3& /*velocity*/)
{
}

void PhysicsWorld::addEntities(KestrixWorld& /*world*/, const std::vector<uint32_t>& /*entities*/)
{
}

void PhysicsWorld::addEntityTree(KestrixWorld& /*world*/, entt::entity /*entity*/)
{
}

void PhysicsWorld::removeEntity(entt::entity /*entity*/)
{
}

void PhysicsWorld::removeEntityTree(KestrixWorld& /*world*/, entt::entity /*entity*/, bool /*keepJoints*/)
{
}

size_t PhysicsWorld::bodyCount() const
{
    return 0;
}
