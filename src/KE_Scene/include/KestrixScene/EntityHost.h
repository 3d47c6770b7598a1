#pragma once
// EntityHost: gives entities their KestrixCode logic during play. An entity
// whose enabled ScriptComponent names a KestrixCode class asset gets one
// instance of that class (with its base-class chain, or the compiled class
// when the compiled library has it) in the world's runtime, owned by the
// entity; the host keeps the mapping both ways, ticks every instance each
// frame, spawns entities of a class with the class's default components and
// destroys instances whose entity has gone. Main thread only.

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
    struct Spawned {
        uint32_t instance = 0;
        entt::entity entity = entt::null;
    };

    EntityHost() = default;
    ~EntityHost() { end(); }
    EntityHost(const EntityHost&) = delete;
    EntityHost& operator=(const EntityHost&) = delete;

    // Ends any previous binding, then binds every eligible entity of the world.
    void begin(KestrixCode::Runtime* runtime, KestrixWorld* world, ContentManager* content);
    // Destroys every bound instance and forgets the three pointers (not physics).
    void end();
    // Binds one entity to the class named by `classKey`; 0 on failure.
    uint32_t bind(entt::entity entity, const std::string& classKey);
    // Binds the eligible entities of the list, in order; returns how many.
    uint32_t bindFor(const std::vector<entt::entity>& entities);
    // A new entity of the class under `parent`, with the class's default
    // components; position and rotation (three floats each) may be null.
    Spawned spawn(const std::string& classKey, entt::entity parent, const float* position,
                  const float* rotation);
    // Unbinds instances whose entity is gone, then fires "Tick" on the rest.
    void tick(float dt);
    void unbind(uint32_t instance);
    uint32_t instanceOf(entt::entity entity) const;
    entt::entity entityOf(uint32_t instance) const;

    // The component payload entities of the class start with: its own, else
    // the nearest base class's, else its engine base's defaults.
    static std::vector<uint8_t> inheritedComponents(ContentManager& content,
                                                    const KestrixCodeClassAsset& asset);
    // The built-in payload of an engine class: a transform for entities, a
    // full character with a child "Camera" for player characters, nothing
    // for controllers and non-entity classes.
    static std::vector<uint8_t> defaultComponents(const std::string& engineClass);

    KestrixCode::Runtime* runtime = nullptr;
    KestrixWorld* world = nullptr;
    ContentManager* content = nullptr;
    PhysicsWorld* physics = nullptr;
    std::unordered_map<uint32_t, uint32_t> instanceByEntity;
    std::unordered_map<uint32_t, uint32_t> entityByInstance;
    std::vector<uint32_t> tickIds;

private:
    // The class key an eligible entity names, or empty.
    std::string eligibleClass(entt::entity entity) const;
};
