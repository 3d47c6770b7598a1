// Adopting an instance from an old scene that carries no bindings: every
// prefab record is matched to an instance entity by its place in the tree and
// its name, and every difference the instance already shows becomes a
// whole-component override, so that the sync that follows keeps it.

#include "Prefabs/PrefabShared.h"

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneDocument.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include <algorithm>

using json = nlohmann::json;

namespace Prefabs {
namespace {

// The instance entity a record matches, or null when it stays unmatched.
entt::entity matchRecord(KestrixWorld& world, entt::entity root, const PrefabInstanceComponent& component,
                         const std::vector<const json*>& records, const json& record, const KE::UUID& key,
                         const KE::UUID& rootRecord)
{
    if (key == rootRecord)
        return root;
    KE::UUID parentRecord;
    if (!recordParent(record, parentRecord))
        return entt::null;
    const entt::entity parent = boundEntity(world, bindingForRecord(component, parentRecord));
    if (parent == entt::null)
        return entt::null;
    const std::string name = recordName(record);
    // Siblings named alike in the prefab cannot be told apart.
    const auto alike = std::count_if(records.begin(), records.end(), [&](const json* other) {
        KE::UUID otherParent;
        return recordParent(*other, otherParent) && otherParent == parentRecord && recordName(*other) == name;
    });
    if (alike != 1)
        return entt::null;

    entt::registry& reg = world.registry;
    const auto* hierarchy = reg.try_get<HierarchyComponent>(parent);
    if (!hierarchy)
        return entt::null;
    entt::entity match = entt::null;
    for (const entt::entity child : hierarchy->children) {
        const auto* childName = reg.valid(child) ? reg.try_get<NameComponent>(child) : nullptr;
        if (!childName || childName->name != name)
            continue;
        const Binding* bound = bindingForEntity(component, entityUuid(reg, child));
        if (bound && !bound->templateId.isNull())
            continue;
        if (match != entt::null)
            return entt::null; // several candidates
        match = child;
    }
    return match;
}

} // namespace

void adoptLegacyInstance(KestrixWorld& world, entt::entity root, PrefabInstanceComponent& component,
                         const std::vector<const json*>& records, const KE::UUID& rootRecord,
                         SceneSerializer::PrefabSyncReport& report)
{
    entt::registry& reg = world.registry;
    const auto adopt = [&](const KE::UUID& record, const std::string& key) {
        if (component.setOverride(record, key, ""))
            ++report.overridesAdopted;
    };
    for (const json* recordPtr : records) {
        const json& record = *recordPtr;
        const KE::UUID key = entityKeyOf(record);
        const entt::entity match = matchRecord(world, root, component, records, record, key, rootRecord);
        if (match == entt::null) {
            component.bindings.push_back({key, KE::UUID{}});
            continue;
        }
        component.bindings.push_back({key, entityUuid(reg, match)});

        const bool isRoot = key == rootRecord;
        const auto skipped = [&](const std::string& k) {
            return k == "prefab" || (isRoot && k == "transform");
        };
        const json& prefabValues = componentsOf(record);
        json current = serializeComponents(reg, match);
        if (!current.is_object())
            current = json::object();
        for (const auto& [k, value] : prefabValues.items()) {
            if (skipped(k))
                continue;
            const auto held = current.find(k);
            if (held == current.end() || *held != value)
                adopt(key, k);
        }
        for (const auto& [k, value] : current.items())
            if (!skipped(k) && !prefabValues.contains(k))
                adopt(key, k);
        if (const auto* name = reg.try_get<NameComponent>(match); name && name->name != recordName(record))
            adopt(key, "__name");
    }
}

} // namespace Prefabs
