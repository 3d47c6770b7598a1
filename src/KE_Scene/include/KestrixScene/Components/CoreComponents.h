#pragma once
// The components every scene entity or its placement relies on: display name,
// place in the hierarchy, stable identity, local and 2D transforms, and the
// inactive and editor-lock tags.

#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <vector>

// The entity's display name; empty and repeated names are allowed.
struct NameComponent {
    std::string name;
};

// The entity's place in the world's tree. The root has a null parent; a
// top-level entity has the root as parent. `children` is the sibling order the
// editor shows and scene documents store.
struct HierarchyComponent {
    entt::entity parent = entt::null;
    std::vector<entt::entity> children;
};

// The entity's stable identity, the key of the world's id index. The zero id
// is never indexed.
struct EntityIdComponent {
    KE::UUID uuid;
};

// Local placement relative to the parent. The first three fields are stored
// in scenes; the rest is the transform propagation's working state.
struct TransformComponent {
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::vec3 rotation{0.0f, 0.0f, 0.0f}; // Euler degrees about x, y (yaw), z
    glm::vec3 scale{1.0f, 1.0f, 1.0f};

    bool dirty = true;                // set by whoever edits the three fields above
    glm::mat4 worldMatrix{1.0f};      // column-major, column 3 the translation
    glm::mat4 localMatrixCache{1.0f}; // made from the three cached vectors below
    glm::vec3 cachedPosition{0.0f, 0.0f, 0.0f};
    glm::vec3 cachedRotation{0.0f, 0.0f, 0.0f};
    glm::vec3 cachedScale{1.0f, 1.0f, 1.0f};
    bool localCacheValid = false;
};

// Placement in the XY plane for 2D entities.
struct Transform2DComponent {
    glm::vec2 position{0.0f, 0.0f};
    float rotation = 0.0f; // degrees about the axis pointing at the viewer
    glm::vec2 scale{1.0f, 1.0f};
    // Run time.
    bool dirty = true; // set by whoever edits the three fields above
    glm::mat3 world{1.0f};
};

// Tag: the entity and its whole subtree are inactive.
struct InactiveComponent {};

// Tag: the editor keeps the entity locked against editing.
struct EditorLockComponent {};
