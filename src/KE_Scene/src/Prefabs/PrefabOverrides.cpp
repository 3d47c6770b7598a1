// Recording the differences of an instance entity from its prefab record as
// overrides, and taking one override back.

#include "KestrixScene/SceneSerializer.h"

#include "Prefabs/PrefabShared.h"
#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneDocument.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <cmath>

using json = nlohmann::json;

namespace {

// JSON value inequality where integers and floating-point numbers compare by
// value and a NaN never differs from a number.
bool differs(const json& a, const json& b)
{
    if (a.is_number() && b.is_number()) {
        if (!a.is_number_float() && !b.is_number_float())
            return a != b;
        const double x = a.get<double>();
        const double y = b.get<double>();
        return !std::isnan(x) && !std::isnan(y) && x != y;
    }
    if (a.type() != b.type())
        return true;
    if (a.is_array()) {
        if (a.size() != b.size())
            return true;
        for (size_t i = 0; i < a.size(); ++i)
            if (differs(a[i], b[i]))
                return true;
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size())
            return true;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || differs(value, *other))
                return true;
        }
        return false;
    }
    return a != b;
}

} // namespace

size_t SceneSerializer::recordPrefabOverrides(KestrixWorld& world, entt::entity root, entt::entity edited,
                                              const std::vector<uint8_t>& payload)
{
    entt::registry& reg = world.registry;
    if (!reg.valid(root) || !reg.valid(edited) || !reg.all_of<PrefabInstanceComponent>(root))
        return 0;
    const PrefabInstanceComponent& instance = reg.get<PrefabInstanceComponent>(root);
    const Prefabs::Binding* binding = Prefabs::bindingForEntity(instance, entityUuid(reg, edited));
    if (!binding || binding->templateId.isNull())
        return 0;
    const KE::UUID record = binding->templateId;

    const json document = Prefabs::decodePayload(payload);
    const json* entities = Prefabs::entitiesOf(document);
    if (!entities)
        return 0;
    const auto found = std::find_if(entities->begin(), entities->end(), [&](const json& element) {
        return element.is_object() && element.contains("uuid") && entityKeyOf(element) == record;
    });
    if (found == entities->end())
        return 0;

    PrefabInstanceComponent copy = instance;
    size_t added = 0;
    const auto add = [&](const std::string& key, const std::string& property) {
        if (copy.setOverride(record, key, property))
            ++added;
    };
    const bool isRoot = edited == root;
    const auto skipped = [&](const std::string& key) {
        return key == "prefab" || (isRoot && key == "transform");
    };
    const json& prefabSide = componentsOf(*found);
    json instanceSide = serializeComponents(reg, edited);
    if (!instanceSide.is_object())
        instanceSide = json::object();

    for (const auto& [key, p] : prefabSide.items()) {
        if (skipped(key) || copy.hasOverride(record, key, ""))
            continue;
        const auto held = instanceSide.find(key);
        if (held == instanceSide.end()) {
            add(key, ""); // removed on this placement
            continue;
        }
        const json& i = *held;
        if (p.is_object() && i.is_object()) {
            for (const auto& [field, value] : p.items()) {
                const auto mine = i.find(field);
                if (mine == i.end() || differs(*mine, value))
                    add(key, field);
            }
            for (const auto& [field, value] : i.items())
                if (!p.contains(field))
                    add(key, field);
        } else if (differs(i, p)) {
            add(key, "");
        }
    }
    for (const auto& [key, value] : instanceSide.items())
        if (!skipped(key) && !prefabSide.contains(key))
            add(key, ""); // added on this placement

    if (const auto* name = reg.try_get<NameComponent>(edited);
        name && name->name != Prefabs::recordName(*found) && !copy.hasOverride(record, "__name", ""))
        add("__name", "");

    if (added == 0)
        return 0;
    KE_LOG(Serialize, Debug, "Prefab override: '%s' ← %s: %zu entry/-ies recorded",
           Prefabs::nameOrEntity(reg, root).c_str(), Prefabs::nameOrEntity(reg, edited).c_str(), added);
    reg.replace<PrefabInstanceComponent>(root, std::move(copy));
    return added;
}

bool SceneSerializer::revertPrefabOverride(KestrixWorld& world, entt::entity root,
                                           const std::vector<uint8_t>& payload,
                                           const PrefabInstanceComponent::Override& entry)
{
    entt::registry& reg = world.registry;
    if (!reg.valid(root) || !reg.all_of<PrefabInstanceComponent>(root))
        return false;
    auto& instance = reg.get<PrefabInstanceComponent>(root);
    const auto found = std::find_if(instance.overrides.begin(), instance.overrides.end(), [&](const auto& o) {
        return o.recordId == entry.recordId && o.component == entry.component && o.property == entry.property;
    });
    if (found == instance.overrides.end())
        return false;
    instance.overrides.erase(found);
    return syncPrefabInstance(world, root, payload, nullptr);
}
