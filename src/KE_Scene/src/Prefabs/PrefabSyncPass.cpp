// One pass over every prefab instance of a world: each prefab's payload is
// made resident, fetched and decoded once, and shared by all its instances.

#include "KestrixScene/SceneSerializer.h"

#include "Prefabs/PrefabShared.h"

#include "KestrixScene/KestrixWorld.h"

#include "ContentManager/ContentManager.h"
#include "ContentManager/DocumentAssets.h"
#include "Diagnostics/Log.h"

#include <unordered_map>

using json = nlohmann::json;

namespace {

struct CachedPayload {
    size_t bytes = 0; // zero: the prefab had no payload
    json document;
};

} // namespace

size_t SceneSerializer::syncPrefabInstances(KestrixWorld& world, ContentManager& content,
                                            PrefabSyncReport* report)
{
    PrefabSyncReport local;
    PrefabSyncReport& counts = report ? *report : local;
    entt::registry& reg = world.registry;

    // Instances that a sync of this pass creates are not synchronised in it.
    std::vector<entt::entity> roots;
    for (const entt::entity e : reg.view<PrefabInstanceComponent>())
        roots.push_back(e);

    std::unordered_map<KE::UUID, CachedPayload> cache;
    for (const entt::entity e : roots) {
        const KE::UUID asset = reg.get<PrefabInstanceComponent>(e).asset;
        if (asset.isNull() || cache.count(asset))
            continue;
        content.ensureResident(asset);
        CachedPayload& entry = cache[asset];
        if (const PrefabAsset* prefab = content.getPrefab(asset); prefab && !prefab->payload.empty()) {
            entry.bytes = prefab->payload.size();
            entry.document = Prefabs::decodePayload(prefab->payload);
        }
    }

    size_t synchronised = 0;
    for (const entt::entity e : roots) {
        // An earlier sync of this pass may have destroyed the instance.
        if (!reg.valid(e) || !reg.all_of<PrefabInstanceComponent>(e))
            continue;
        const KE::UUID asset = reg.get<PrefabInstanceComponent>(e).asset;
        const auto cached = cache.find(asset);
        if (cached != cache.end() && cached->second.bytes != 0) {
            if (Prefabs::syncPrefabInstanceParsed(world, e, cached->second.document, cached->second.bytes,
                                                  counts))
                ++synchronised;
            continue;
        }
        KE_LOG(Serialize, Warning,
               "Prefab sync: '%s' points at prefab {%016llx-%016llx}, which is not in the content manager — "
               "left "
               "as it is",
               Prefabs::nameOrEntity(reg, e).c_str(), static_cast<unsigned long long>(asset.hi),
               static_cast<unsigned long long>(asset.lo));
        ++counts.assetsUnresolved;
    }

    if (synchronised != 0)
        KE_LOG(Serialize, Info,
               "Prefab sync: %zu instance(s) — %zu component(s) applied, %zu removed, %zu entity/-ies "
               "created, %zu "
               "removed, %zu override(s) kept, %zu adopted, %zu kept as added here, %zu asset(s) unresolved",
               synchronised, static_cast<size_t>(counts.componentsApplied),
               static_cast<size_t>(counts.componentsRemoved), static_cast<size_t>(counts.entitiesCreated),
               static_cast<size_t>(counts.entitiesRemoved), static_cast<size_t>(counts.overridesKept),
               static_cast<size_t>(counts.overridesAdopted), static_cast<size_t>(counts.entitiesKeptAsAdded),
               static_cast<size_t>(counts.assetsUnresolved));
    return synchronised;
}
