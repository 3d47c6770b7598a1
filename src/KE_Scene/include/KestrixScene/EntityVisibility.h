#pragma once
// Whether an entity takes part in the scene: two independent switches.
//
// Visibility is a flag on each drawing component (mesh, skeletal mesh, light,
// particle system, foliage, rope, trail, visited in that order); hiding an
// entity clears it on every one the entity has. Hiding does not deactivate.
//
// Activity is a tag: an entity is inactive when it or an ancestor (at most
// 255 levels up) carries an `InactiveComponent`. Extraction, UI, physics
// start, scripts, audio play-on-start and sequences skip inactive entities.
// Systems that visit many entities ask `anyEntityInactive` once per pass and
// `isEntityActive` per entity only when it answers true.
//
// The subtree functions visit the whole subtree, however deep; a damaged
// child list that leads back into its own subtree visits each entity once.

#include <entt/entt.hpp>

#include <cstdint>

namespace KE {

enum class VisibilityState : uint8_t {
    None = 0,    // no drawing component
    Hidden = 1,  // drawing components, none visible
    Visible = 2, // at least one visible (callers wanting yes or no: everything but Hidden)
};

// Sets `visible` on each drawing component the entity has.
void setEntityVisible(entt::registry& registry, entt::entity entity, bool visible);
VisibilityState entityVisibility(const entt::registry& registry, entt::entity entity);
// The entity, then its descendants depth first in child order; dead entities are ignored.
void setSubtreeVisible(entt::registry& registry, entt::entity entity, bool visible);
// Visible as soon as one entity of the subtree is; None for a dead entity.
VisibilityState subtreeVisibility(const entt::registry& registry, entt::entity entity);

// Alive and carrying no InactiveComponent itself.
bool isEntityActiveSelf(const entt::registry& registry, entt::entity entity);
// Alive, and neither it nor one of its nearest 255 ancestors is inactive.
bool isEntityActive(const entt::registry& registry, entt::entity entity);
bool anyEntityInactive(const entt::registry& registry);
// Removes (active) or adds (inactive) the entity's InactiveComponent; dead entities are ignored.
void setEntityActive(entt::registry& registry, entt::entity entity, bool active);

} // namespace KE
