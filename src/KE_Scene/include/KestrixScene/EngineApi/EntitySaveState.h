#pragma once
// Entity save state: the transform, visibility and "Save Game" KestrixCode
// variables of an entity with an enabled SaveStateComponent as a compact
// JSON text, and applying such a text back; plus the save game's play-mode
// switch, active id and stored entity states that restoring consults.
//
// Main thread only.

#include "KestrixScene/EngineApi/ApiContext.h"

#include <entt/entity.hpp>

#include <cstdint>
#include <string>

namespace KE::api {

namespace entity {

// The entity's state text, or empty without an enabled SaveStateComponent.
// A top-level entity's "pos" is absolute (the world's origin offset added);
// "vars" needs the context's runtime and entity host.
std::string stateOf(const Ctx& ctx, entt::entity e);
// Applies a state text: flag 1 the transform and visibility, flag 2 the
// KestrixCode variables. False when the entity has no enabled
// SaveStateComponent or the text is not a JSON object.
bool applyState(const Ctx& ctx, entt::entity e, const std::string& text, uint8_t phases);

// The entity's key in the save: its id as "<hi>:<lo>" in decimal; empty for
// an invalid entity or one without an id.
std::string entityUuidKey(const Ctx& ctx, entt::entity e);
// Play mode only, with an active save: stores the entity's state in it.
bool saveState(const Ctx& ctx, entt::entity e);
// The active save holds a state for the entity (false without one).
bool hasSavedState(const Ctx& ctx, entt::entity e);
// Play mode only: applies the state the active save holds for the entity
// (flags 1 and 2); false when it holds none.
bool applySavedState(const Ctx& ctx, entt::entity e);

} // namespace entity

namespace save {

// The game is playing (a save game may be active).
bool inPlayMode();
void setPlayMode(bool playing);
// The id of the active save game; empty when none.
std::string activeId();
// Makes `id` the active save game with an empty entity-state table (empty
// id: no active save).
void setActive(const std::string& id);
// The active save holds a state under the key (false without an active save).
bool hasEntityState(const std::string& key);
// The state text the active save holds under the key "<hi>:<lo>", or empty.
std::string entityState(const std::string& key);
// Stores a state text in the active save; false without one.
bool setEntityState(const std::string& key, const std::string& text);

} // namespace save

} // namespace KE::api
