#pragma once
// Helpers the prefab operations share: names for log lines, record fields,
// binding look-ups and the entry points the operations call among themselves.

#include "KestrixScene/Components/PrefabComponents.h"
#include "KestrixScene/SceneSerializer.h"

#include <nlohmann/json.hpp>

#include <entt/entt.hpp>

#include <cstdint>
#include <string>
#include <vector>

class KestrixWorld;

namespace Prefabs {

using Binding = PrefabInstanceComponent::Binding;
using Override = PrefabInstanceComponent::Override;

// The entity's name text, or "Entity" when it has none (or is not valid).
std::string nameOrEntity(const entt::registry& reg, entt::entity e);
// The record's "name" when it is text, else "Entity".
std::string recordName(const nlohmann::json& record);
// The record's parent reference; false when it has none.
bool recordParent(const nlohmann::json& record, KE::UUID& out);
// The payload decoded as CBOR, strictly and without exceptions: the
// discarded value for bytes that do not decode (and for no bytes).
nlohmann::json decodePayload(const std::vector<uint8_t>& payload);
// The "entities" array of a document, or null when it has none.
const nlohmann::json* entitiesOf(const nlohmann::json& document);

// The first binding whose templateId / entityId is the given id, or null.
const Binding* bindingForRecord(const PrefabInstanceComponent& c, const KE::UUID& record);
const Binding* bindingForEntity(const PrefabInstanceComponent& c, const KE::UUID& entity);
// The live entity a binding's entityId names; null for the nil id or none.
entt::entity boundEntity(const KestrixWorld& world, const Binding* binding);

// Synchronises one instance with a decoded payload; `payloadSize` is only
// logged.
bool syncPrefabInstanceParsed(KestrixWorld& world, entt::entity root, const nlohmann::json& payload,
                              size_t payloadSize, SceneSerializer::PrefabSyncReport& report);

// Gives an instance without bindings its bindings (matched by place and
// name) and a whole-component override for every difference it already
// shows; unmatched records are bound to the nil id.
void adoptLegacyInstance(KestrixWorld& world, entt::entity root, PrefabInstanceComponent& component,
                         const std::vector<const nlohmann::json*>& records, const KE::UUID& rootRecord,
                         SceneSerializer::PrefabSyncReport& report);

} // namespace Prefabs
