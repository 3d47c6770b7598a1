// Writing a placement back as its prefab's payload, and making a subtree that
// was just saved as a new prefab an instance of it.

#include "KestrixScene/SceneSerializer.h"

#include "Prefabs/PrefabShared.h"
#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <optional>

using json = nlohmann::json;

namespace {

// The root record's transform of a prefab payload, when it has one.
std::optional<json> prefabRootTransform(const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return std::nullopt;
    const json document = Prefabs::decodePayload(payload);
    const json* entities = Prefabs::entitiesOf(document);
    if (!entities)
        return std::nullopt;
    for (const json& element : *entities) {
        KE::UUID parent;
        if (!element.is_object() || Prefabs::recordParent(element, parent))
            continue;
        const json& components = componentsOf(element);
        if (const auto transform = components.find("transform"); transform != components.end())
            return *transform;
        return std::nullopt; // only the first parentless record counts
    }
    return std::nullopt;
}

// Rewrites a reference in place through `map` when it holds one.
template <typename Map>
void remapReference(json& value, const Map& map)
{
    KE::UUID ref;
    if (entityRefOf(value, ref))
        value = uuidToJson(map(ref));
}

} // namespace

bool SceneSerializer::pushPrefabInstance(KestrixWorld& world, entt::entity root,
                                         const std::vector<uint8_t>& oldPayload, std::vector<uint8_t>& out)
{
    entt::registry& reg = world.registry;
    if (!reg.valid(root) || !reg.all_of<PrefabInstanceComponent>(root))
        return false;
    PrefabInstanceComponent copy = reg.get<PrefabInstanceComponent>(root);
    const KE::UUID rootUuid = entityUuid(reg, root);
    const std::optional<json> keptTransform = prefabRootTransform(oldPayload);

    // Entities bound to a record take the record's id; the others keep their own.
    const auto recordOf = [&copy](const KE::UUID& id) {
        if (id.isNull())
            return id;
        const Prefabs::Binding* b = Prefabs::bindingForEntity(copy, id);
        return b && !b->templateId.isNull() ? b->templateId : id;
    };

    json document = buildSubtreeJson(world, root);
    std::vector<Prefabs::Binding> bindings;
    json& entities = document["entities"];
    for (json& record : entities) {
        const KE::UUID entity = entityKeyOf(record);
        const KE::UUID mapped = recordOf(entity);
        record["uuid"] = uuidToJson(mapped);
        if (const auto parent = record.find("parent"); parent != record.end())
            remapReference(*parent, recordOf);
        if (const auto children = record.find("children"); children != record.end() && children->is_array())
            for (json& child : *children)
                remapReference(child, recordOf);
        bindings.push_back({mapped, entity});

        const auto components = record.find("components");
        if (components == record.end() || !components->is_object())
            continue;
        if (entity == rootUuid) {
            components->erase("prefab");
            if (keptTransform)
                (*components)["transform"] = *keptTransform;
            continue;
        }
        // A nested instance names its entities, which now are records of this payload.
        const auto nested = components->find("prefab");
        if (nested == components->end() || !nested->is_object())
            continue;
        const auto nestedBindings = nested->find("bindings");
        if (nestedBindings == nested->end() || !nestedBindings->is_array())
            continue;
        for (json& element : *nestedBindings)
            if (element.is_object())
                if (const auto bound = element.find("entity"); bound != element.end())
                    remapReference(*bound, recordOf);
    }
    out = dumpSceneCbor(document);

    copy.bindings = std::move(bindings);
    copy.overrides.clear();
    KE_LOG(Serialize, Info, "Prefab push: '%s' → asset, %zu record(s), %zu byte(s)",
           Prefabs::nameOrEntity(reg, root).c_str(), entities.size(), out.size());
    reg.replace<PrefabInstanceComponent>(root, std::move(copy));
    return true;
}

bool SceneSerializer::linkPrefabSource(KestrixWorld& world, entt::entity root, const KE::UUID& prefab,
                                       const std::vector<uint8_t>& payload)
{
    entt::registry& reg = world.registry;
    if (!reg.valid(root) || prefab.isNull())
        return false;
    const json document = Prefabs::decodePayload(payload);
    const json* entities = Prefabs::entitiesOf(document);
    if (!entities)
        return false;
    const KE::UUID rootUuid = entityUuid(reg, root);
    PrefabInstanceComponent instance;
    instance.asset = prefab;
    bool haveRoot = false;
    for (const json& element : *entities) {
        if (!element.is_object() || !element.contains("uuid"))
            continue;
        const KE::UUID key = entityKeyOf(element);
        KE::UUID parent;
        if (!Prefabs::recordParent(element, parent)) {
            if (key != rootUuid)
                return false;
            haveRoot = true;
        }
        if (world.findByEntityId(key) != entt::null)
            instance.bindings.push_back({key, key});
    }
    if (!haveRoot)
        return false;
    reg.emplace_or_replace<PrefabInstanceComponent>(root, std::move(instance));
    return true;
}
