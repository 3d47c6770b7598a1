#pragma once
// The one downward walk of the entity tree that lists a subtree (scene and
// subtree documents, prefab structure, sync and push).
//
// A damaged hierarchy — a child list leading back up, or one entity listed
// twice — must neither make the walk loop nor hand out an entity twice: each
// entity is entered at most once, a child-list entry naming an entity already
// entered is passed over, and a walk that met such entries logs one WARNING.

#include <entt/entt.hpp>

#include <functional>

// Enters `top`, then, depth first in child-list order, the descendants reached
// through the HierarchyComponent child lists (an entity without one has no
// children). `enter` is called once for each valid entity reached and answers
// whether to go on below it. Invalid entities are passed over.
void walkSubtree(const entt::registry& reg, entt::entity top, const std::function<bool(entt::entity)>& enter);
