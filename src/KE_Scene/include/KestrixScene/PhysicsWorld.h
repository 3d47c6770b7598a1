#pragma once
// PhysicsWorld: the physics service of one scene world. Every operation checks
// the implementation first and does nothing (returning its default) without
// one, which is the state of a world whose simulation was never set up.

#include <entt/entity.hpp>

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KestrixWorld;

class PhysicsWorld {
public:
    struct Impl;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Moves every body and character by minus `offset` (sleeping bodies stay
    // asleep); returns how many were moved.
    size_t shiftOrigin(const glm::vec3& offset);
    // The desired velocity of the entity's character for the next step;
    // nothing for an entity without a character.
    void setCharacterVelocity(entt::entity entity, const glm::vec3& velocity);
    // Adds the bodies of these entities in one batch.
    void addEntities(KestrixWorld& world, const std::vector<uint32_t>& entities);
    // Adds the bodies of the entity and its descendants.
    void addEntityTree(KestrixWorld& world, entt::entity entity);
    // Removes the body, character and joints of one entity.
    void removeEntity(entt::entity entity);
    // Removes the bodies of the entity and its descendants; with keepJoints
    // their joints are rebuilt when the bodies come back.
    void removeEntityTree(KestrixWorld& world, entt::entity entity, bool keepJoints);
    // The number of bodies in the simulation.
    size_t bodyCount() const;

private:
    std::unique_ptr<Impl> impl;
};
