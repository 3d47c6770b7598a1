// The structure of a placement against its prefab: records whose entities
// were deleted here and entities that were added here, read off the bindings
// and the hierarchy each time, and the reverts of both.

#include "KestrixScene/SceneSerializer.h"

#include "Prefabs/PrefabShared.h"
#include "SceneSerializer/SceneDocument.h"
#include "SubtreeWalk.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <unordered_set>

using json = nlohmann::json;

namespace {

bool isInstanceRoot(const entt::registry& reg, entt::entity root)
{
    return reg.valid(root) && reg.all_of<PrefabInstanceComponent>(root);
}

// A binding exists for the record and its entity does not.
bool boundButGone(const KestrixWorld& world, const Prefabs::Binding* binding)
{
    return binding && Prefabs::boundEntity(world, binding) == entt::null;
}

// Appends the unbound children below `start`, in child order, walking down
// through bound ones; each once even when a damaged hierarchy loops.
void addedHereUnder(KestrixWorld& world, entt::entity start, std::vector<entt::entity>& out)
{
    const entt::registry& reg = world.registry;
    SceneSerializer serializer;
    walkSubtree(reg, start, [&](entt::entity e) {
        if (e == start)
            return true;
        if (isEngineGenerated(reg, e))
            return false;
        if (serializer.prefabInstancesBinding(world, e).empty()) {
            out.push_back(e);
            return false;
        }
        return true;
    });
}

} // namespace

SceneSerializer::PrefabRecordIndex SceneSerializer::indexPrefabRecords(const std::vector<uint8_t>& payload)
{
    PrefabRecordIndex index;
    const json document = Prefabs::decodePayload(payload);
    const json* entities = Prefabs::entitiesOf(document);
    if (!entities)
        return index;
    for (const json& element : *entities) {
        if (!element.is_object() || !element.contains("uuid"))
            continue;
        PrefabRecordIndex::Record record;
        record.uuid = entityKeyOf(element);
        Prefabs::recordParent(element, record.parent);
        record.name = Prefabs::recordName(element);
        index.records.push_back(std::move(record));
    }
    index.valid = true;
    return index;
}

SceneSerializer::PrefabStructure SceneSerializer::prefabStructureOf(KestrixWorld& world, entt::entity root,
                                                                    const PrefabRecordIndex& index)
{
    PrefabStructure structure;
    if (!isInstanceRoot(world.registry, root))
        return structure;
    const auto& instance = world.registry.get<PrefabInstanceComponent>(root);
    if (index.valid) {
        for (const PrefabRecordIndex::Record& record : index.records) {
            if (record.parent.isNull() ||
                !boundButGone(world, Prefabs::bindingForRecord(instance, record.uuid)))
                continue;
            // Only the top of a removed branch counts.
            const Prefabs::Binding* parent = Prefabs::bindingForRecord(instance, record.parent);
            if (!parent || Prefabs::boundEntity(world, parent) != entt::null)
                structure.removed.push_back({record.uuid, record.name});
        }
    }
    addedHereUnder(world, root, structure.added);
    return structure;
}

size_t SceneSerializer::prefabRemovedHereCount(KestrixWorld& world, entt::entity root)
{
    if (!isInstanceRoot(world.registry, root))
        return 0;
    const auto& bindings = world.registry.get<PrefabInstanceComponent>(root).bindings;
    return static_cast<size_t>(
        std::count_if(bindings.begin(), bindings.end(), [&](const Prefabs::Binding& b) {
            return Prefabs::boundEntity(world, &b) == entt::null;
        }));
}

size_t SceneSerializer::prefabAddedHereCount(KestrixWorld& world, entt::entity root)
{
    if (!isInstanceRoot(world.registry, root))
        return 0;
    std::vector<entt::entity> added;
    addedHereUnder(world, root, added);
    return added.size();
}

bool SceneSerializer::revertPrefabRemoval(KestrixWorld& world, entt::entity root,
                                          const std::vector<uint8_t>& payload, const KE::UUID& record)
{
    entt::registry& reg = world.registry;
    if (!isInstanceRoot(reg, root))
        return false;
    const PrefabRecordIndex index = indexPrefabRecords(payload);
    const auto named = std::find_if(index.records.begin(), index.records.end(),
                                    [&](const PrefabRecordIndex::Record& r) { return r.uuid == record; });
    if (!index.valid || named == index.records.end())
        return false;
    auto& instance = reg.get<PrefabInstanceComponent>(root);
    if (!boundButGone(world, Prefabs::bindingForRecord(instance, record)))
        return false;

    // The removed branch below the record: payloads list parents first.
    std::unordered_set<KE::UUID> branch{record};
    size_t branchSize = 1;
    for (const PrefabRecordIndex::Record& r : index.records) {
        if (branch.count(r.parent) && !branch.count(r.uuid) &&
            boundButGone(world, Prefabs::bindingForRecord(instance, r.uuid))) {
            branch.insert(r.uuid);
            ++branchSize;
        }
    }
    std::erase_if(instance.bindings,
                  [&](const Prefabs::Binding& b) { return branch.count(b.templateId) != 0; });
    KE_LOG(Serialize, Info, "Prefab revert: '%s': bringing back '%s' (%zu record(s)) from the asset",
           Prefabs::nameOrEntity(reg, root).c_str(), named->name.c_str(), branchSize);
    return syncPrefabInstance(world, root, payload, nullptr);
}

bool SceneSerializer::revertPrefabAddition(KestrixWorld& world, entt::entity root, entt::entity added)
{
    entt::registry& reg = world.registry;
    if (!reg.valid(added) || added == root || !isInstanceRoot(reg, root))
        return false;
    if (!world.isAncestorOf(root, added) || !prefabInstancesBinding(world, added).empty())
        return false;
    KE_LOG(Serialize, Info, "Prefab revert: '%s': removing '%s', which was added here",
           Prefabs::nameOrEntity(reg, root).c_str(), Prefabs::nameOrEntity(reg, added).c_str());
    world.destroyEntity(added);
    return true;
}
