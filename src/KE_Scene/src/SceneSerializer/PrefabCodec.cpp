// "prefab": the root of a prefab instance with its asset, its bindings of
// prefab records to instance entities and its overrides. A stored instance
// always names an asset: an object without one adds nothing and leaves a
// component the entity already has alone.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/PrefabComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include <algorithm>
#include <optional>

namespace {

using json = nlohmann::json;

void writePrefab(const PrefabInstanceComponent& c, json& out)
{
    out["asset"] = uuidToJson(c.asset);
    if (!c.bindings.empty()) {
        json& bindings = out["bindings"] = json::array();
        for (const PrefabInstanceComponent::Binding& b : c.bindings)
            bindings.push_back(
                json{{"template", uuidToJson(b.templateId)}, {"entity", uuidToJson(b.entityId)}});
    }
    if (!c.overrides.empty()) {
        json& overrides = out["overrides"] = json::array();
        for (const PrefabInstanceComponent::Override& o : c.overrides) {
            json entry{{"entity", uuidToJson(o.recordId)}, {"component", o.component}};
            if (!o.property.empty())
                entry["property"] = o.property;
            overrides.push_back(std::move(entry));
        }
    }
}

// The value under `key` as a UUID; absent or of another shape gives zero.
KE::UUID uuidAt(const json& object, const char* key)
{
    KE::UUID id;
    readUuid(object, key, id);
    return id;
}

std::optional<PrefabInstanceComponent> readPrefab(const json& in)
{
    PrefabInstanceComponent c;
    c.asset = uuidAt(in, "asset");
    if (const auto bindings = in.find("bindings"); bindings != in.end() && bindings->is_array()) {
        for (const json& element : *bindings) {
            if (!element.is_object())
                continue;
            PrefabInstanceComponent::Binding b{uuidAt(element, "template"), uuidAt(element, "entity")};
            if (!b.templateId.isNull())
                c.bindings.push_back(b);
        }
    }
    if (const auto overrides = in.find("overrides"); overrides != in.end() && overrides->is_array()) {
        for (const json& element : *overrides) {
            if (!element.is_object())
                continue;
            const KE::UUID record = uuidAt(element, "entity");
            std::string component;
            std::string property;
            readString(element, "component", component);
            readString(element, "property", property);
            if (!record.isNull() && !component.empty())
                c.setOverride(record, std::move(component), std::move(property));
        }
    }
    if (c.asset.isNull())
        return std::nullopt;
    return c;
}

} // namespace

ComponentCodec prefabCodec()
{
    return makeComponentCodec<PrefabInstanceComponent, writePrefab, readPrefab>("prefab");
}

std::vector<entt::entity> SceneSerializer::prefabInstancesBinding(KestrixWorld& world, entt::entity entity)
{
    std::vector<entt::entity> roots;
    entt::registry& reg = world.registry;
    if (!reg.valid(entity))
        return roots;
    const auto* id = reg.try_get<EntityIdComponent>(entity);
    if (!id)
        return roots;
    for (auto [root, instance] : reg.view<PrefabInstanceComponent>().each()) {
        const auto binding = std::find_if(instance.bindings.begin(), instance.bindings.end(),
                                          [&](const auto& b) { return b.entityId == id->uuid; });
        if (binding != instance.bindings.end() && !binding->templateId.isNull())
            roots.push_back(root);
    }
    return roots;
}
