// Creating live entities from a subtree payload. Every record is checked and
// decoded before the first entity is created, so a damaged payload, or one
// without a parentless record, leaves the world exactly as it was.

#include "KestrixScene/SceneSerializer.h"

#include "Prefabs/PrefabShared.h"
#include "SceneSerializer/SceneDocument.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <algorithm>

using json = nlohmann::json;

namespace {

// Rebinds a nested instance's bindings that name records of this payload to
// the entities created for them.
void repairNestedInstances(entt::registry& reg, const SceneKeyMap& keys)
{
    for (const auto& [key, e] : keys) {
        auto* nested = reg.try_get<PrefabInstanceComponent>(e);
        if (!nested)
            continue;
        for (PrefabInstanceComponent::Binding& b : nested->bindings) {
            const auto it = keys.find(b.entityId);
            if (it != keys.end())
                b.entityId = entityUuid(reg, it->second);
        }
    }
}

} // namespace

entt::entity SceneSerializer::instantiatePrefab(KestrixWorld& world, const std::vector<uint8_t>& payload,
                                                entt::entity parent, bool keepIds,
                                                std::vector<PrefabInstanceComponent::Binding>* outBindings)
{
    const json document = KE::parseSceneCbor(payload, 1048576);
    if (document.is_discarded()) {
        KE_LOG(Serialize, Error, "Prefab instantiation failed: payload is not valid CBOR (%zu bytes)",
               payload.size());
        return entt::null;
    }
    if (!document.is_object())
        return entt::null;
    const auto entities = document.find("entities");
    if (entities == document.end())
        return entt::null;

    StagedScene scene;
    try {
        stageRecords(*entities, scene, RepeatedKeys::Build);
    } catch (const json::exception& e) {
        KE_LOG(Serialize, Error,
               "Prefab instantiation failed: a record of the payload is damaged (%s) — nothing was created.",
               e.what());
        return entt::null;
    }
    // Without a parentless record there is no subtree to hand back: create nothing.
    if (std::all_of(scene.records.begin(), scene.records.end(),
                    [](const StagedRecord& r) { return r.hasParent; }))
        return entt::null;

    entt::registry& reg = world.registry;
    SceneKeyMap keys;
    keys.max_load_factor(1.0f);
    keys.reserve(scene.records.size());
    std::vector<entt::entity> built(scene.records.size(), entt::null);
    entt::entity root = entt::null;
    for (size_t i = 0; i < scene.records.size(); ++i) {
        const StagedRecord& rec = scene.records[i];
        const entt::entity e = keepIds && !rec.key.isNull() ? world.createEntity(rec.name, rec.key)
                                                            : world.createEntity(rec.name);
        keys[rec.key] = e; // a repeated key names the later entity
        built[i] = e;
        if (!rec.hasParent)
            root = e;
        commitComponents(scene, rec, reg, e);
    }
    // Also takes the linked entities out of the world root's child list,
    // where creation put them; the others stay there in creation order.
    rebuildHierarchy(world, scene, built, keys, world.root);
    repairNestedInstances(reg, keys);

    if (outBindings) {
        outBindings->clear();
        for (const json& element : *entities) {
            if (!element.is_object() || !element.contains("uuid"))
                continue;
            const KE::UUID key = entityKeyOf(element);
            if (const auto it = keys.find(key); it != keys.end())
                outBindings->push_back({key, entityUuid(reg, it->second)});
        }
    }

    world.reparentEntity(root, parent == entt::null ? world.root : parent);
    ++world.hierarchyRevision;
    world.hierarchyDirty = true;
    return root;
}
