#pragma once
// Component edits by scene key, shared by the serializer's operations that
// remove, reset or replace components and by the component clipboard.

#include <entt/entt.hpp>

#include <string>

// Removes the component of a scene key from a live entity, through the
// registry so that its destroy signal runs. False for an unknown key or an
// absent component; the caller makes sure the entity is live.
bool removeComponentForKey(entt::registry& reg, entt::entity e, const std::string& key);

// The scene component keys that the clipboard carries: every key of the
// table but "prefab" (and not "__name").
bool isClipboardComponentKey(const std::string& key);
