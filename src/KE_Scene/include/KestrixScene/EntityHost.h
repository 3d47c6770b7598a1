#pragma once
// EntityHost: gives entities their KestrixCode logic during play. An entity
// whose enabled ScriptComponent names a KestrixCode class asset gets one
// instance of that class in the world's runtime, owned by the entity; the
// host keeps the mapping both ways, ticks every instance each frame and
// destroys instances whose entity has gone. Main thread only.
//
// Classes are instantiated from their own graph; base-class chains and
// compiled classes are not resolved here yet.

#include <entt/entity.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KestrixWorld;
class PhysicsWorld;
class ContentManager;
struct KestrixCodeClassAsset;

namespace KestrixCode {
class Runtime;
}

class EntityHost {
public:
    EntityHost() = default;
    ~EntityHost() { end(); }
    EntityHost(const EntityHost&) = delete;
    EntityHost& operator=(const EntityHost&) = delete;

    // Ends any previous binding, then binds every eligible entity of the world.
    void begin(KestrixCode::Runtime* runtime, KestrixWorld* world, ContentManager* content);
    // Destroys every bound instance and forgets the three pointers.
    void end();
    // Binds one entity to the class named by `classKey`; 0 on failure.
    uint32_t bind(entt::entity entity, const std::string& classKey);
    // Binds the eligible entities of the list, in order; returns how many.
    uint32_t bindFor(const std::vector<entt::entity>& entities);
    // Unbinds instances whose entity is gone, then fires "Tick" on the rest.
    void tick(float dt);
    void unbind(uint32_t instance);
    uint32_t instanceOf(entt::entity entity) const;
    entt::entity entityOf(uint32_t instance) const;

    KestrixCode::Runtime* runtime = nullptr;
    KestrixWorld* world = nullptr;
    ContentManager* content = nullptr;
    PhysicsWorld* physics = nullptr;
    std::unordered_map<uint32_t, uint32_t> instanceByEntity;
    std::unordered_map<uint32_t, uint32_t> entityByInstance;
    std::vector<uint32_t> tickIds;

private:
    // The class asset an eligible entity names, or null.
    const KestrixCodeClassAsset* eligibleClass(entt::entity entity) const;
    uint32_t bindAsset(entt::entity entity, const KestrixCodeClassAsset& asset);
};
