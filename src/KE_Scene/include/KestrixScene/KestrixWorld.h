#pragma once
// KestrixWorld: one live scene. It owns every entity and component of the
// scene in one registry, keeps a root entity "World" above all top-level
// entities, gives every entity a stable KE::UUID with a lookup index, keeps
// the built-in sky, weather, Sun and Moon entities in order, and carries the
// scene's level script with the KestrixCode runtime and widget manager it
// runs in (the world's own, or a host's through the two overrides).
//
// Components are plain structs read and written through `registry`; identity,
// naming, creation, destruction and the tree go through the operations below,
// which keep the id index, the parent links and the child lists in step.
// Invalid entities (not alive with that version) are ignored by every
// operation. A world is used from one thread at a time.

#include "KestrixScene/Components/CoreComponents.h"

#include "KestrixCode/Graph.h"
#include "KestrixCode/Runtime.h"
#include "Platform/UUID.h"
#include "UIWidget/WidgetManager.h"

#include <entt/entt.hpp>

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

class KestrixWorld {
public:
    KestrixWorld();
    // Destroys the members in reverse order; fires no event and logs nothing.
    ~KestrixWorld() = default;
    // Registry listeners and the widget manager point into the world.
    KestrixWorld(const KestrixWorld&) = delete;
    KestrixWorld& operator=(const KestrixWorld&) = delete;
    KestrixWorld(KestrixWorld&&) = delete;
    KestrixWorld& operator=(KestrixWorld&&) = delete;

    // --- Identity, creation and destruction ---

    // A new top-level entity with a name, a hierarchy entry and a fresh id.
    entt::entity createEntity(const std::string& name);
    // The same, carrying a stored id instead of a fresh one (loaders): the id is
    // indexed once, behind entities already carrying it; the zero id leaves the
    // entity unindexed.
    entt::entity createEntity(const std::string& name, const KE::UUID& id);
    // Destroys the entity with its subtree; refuses the root and built-in lights.
    void destroyEntity(entt::entity e);
    // The raw depth-first destruction (children first): refuses nothing and
    // leaves the entity in its parent's child list.
    void destroyRecursive(entt::entity e);
    // The root and the built-in Sun and Moon lights.
    bool isBuiltin(entt::entity e) const;
    void renameEntity(entt::entity e, const std::string& name);
    // The zero id for an invalid entity or one without an id.
    KE::UUID entityId(entt::entity e) const;
    // The entity indexed earliest under the id; null for the zero id or none.
    entt::entity findByEntityId(const KE::UUID& id) const;
    // Adds or replaces the entity's id; the index follows through the registry signals.
    void setEntityId(entt::entity e, const KE::UUID& id);
    // Emplaces through the registry, so the storage's construction listeners run.
    template <typename T>
    T& addComponent(entt::entity e, T value)
    {
        return registry.emplace<T>(e, std::move(value));
    }
    // Empties the world back to its root (ends a started level script first).
    void clear();

    // --- Hierarchy ---

    // True when a is b or an ancestor of b (so a valid entity is its own ancestor).
    bool isAncestorOf(entt::entity a, entt::entity b) const;
    // Moves the child to the end of the new parent's children (the root for
    // top level). False when refused; true also when it already was there.
    bool reparentEntity(entt::entity child, entt::entity parent);
    // Moves the entity by delta places among its siblings, clamped to the ends.
    bool moveChild(entt::entity e, int delta);
    // Puts the entity directly before or after the target, under the target's parent.
    bool placeNextTo(entt::entity e, entt::entity target, bool after);
    // Stable, case-insensitive byte order of the children's names.
    bool sortChildrenByName(entt::entity parent);

    // --- Built-in environment entities ---

    // The first holder of the component in the registry's iteration order, or null.
    entt::entity environmentEntity() const;
    entt::entity weatherEntity() const;
    entt::entity addSky();
    void removeSky();
    entt::entity addWeather();
    void removeWeather();
    // Moves sky and weather settings that old scenes kept on the root onto entities of their own.
    void migrateLegacyRootEnvironment();
    // Leaves exactly one Sun and one Moon under the sky (none without a sky).
    void ensureEnvironmentLights();
    // Copies the sky's sun and moon colour and intensity onto the built-in lights.
    void syncEnvironmentLights();
    void warnOnDuplicateEnvironmentEntities() const;
    // Removes generated terrain children that a scene file carried without their markers.
    void purgeOrphanedGeneratedEntities();

    // --- Level script ---

    // The level script graph as JSON; empty when it has no node and no variable.
    std::string levelScriptJson() const;
    // Replaces the level script graph by the parsed text (empty on failure, logged).
    void setLevelScriptJson(const std::string& json);
    // Starts the level script once and fires OnLevelLoaded.
    void fireLevelLoaded();
    // Fires OnLevelUnloaded once per start.
    void fireLevelUnloaded();

    // --- State, in construction order ---

    std::unordered_multimap<KE::UUID, entt::entity> idIndex; // equal ids in indexing order
    std::unordered_map<entt::entity, KE::UUID> indexedIds;   // the id each entity is indexed under
    entt::basic_registry<entt::entity> registry;
    entt::entity root = entt::null;
    bool hierarchyDirty = true;     // set by every change of names or structure; the outliner clears it
    uint64_t hierarchyRevision = 1; // counts structural changes
    glm::dvec3 originOffset{0.0, 0.0, 0.0}; // accumulated floating-origin shift, metres
    std::string cellsJson;                  // compact JSON of the scene's "cells" object
    std::string streamingJson;              // compact JSON of the scene's "streaming" object
    KestrixCode::Runtime runtime;
    KestrixCode::Runtime* runtimeOverride = nullptr; // a host's runtime, not owned
    WidgetManager widgets;
    WidgetManager* widgetsOverride = nullptr; // a host's widget manager, not owned
    KestrixCode::Graph levelGraph;
    uint32_t levelInstance = 0; // instance id of the running level script, 0 = none
    bool levelStarted = false;  // OnLevelLoaded fired and OnLevelUnloaded not yet
    std::string levelScriptKey; // class key of the level script among the compiled classes

private:
    // The override when set, else the world's own.
    KestrixCode::Runtime& activeRuntime() { return runtimeOverride ? *runtimeOverride : runtime; }

    void onEntityIdSet(entt::registry& reg, entt::entity e);
    void onEntityIdDestroyed(entt::registry& reg, entt::entity e);
    void unindexEntityId(entt::entity e);
    void reserveComponentStorage();

    // Removes every occurrence of e from its parent's children.
    void unlinkFromParent(entt::entity e);
    // unlinkFromParent, then destroyRecursive.
    void detachAndDestroy(entt::entity e);
    // The hierarchy component of a valid entity, or null.
    HierarchyComponent* hierarchyOf(entt::entity e);
    const HierarchyComponent* hierarchyOf(entt::entity e) const;
};
