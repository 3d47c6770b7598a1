#include "Prefabs/PrefabShared.h"

#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

using json = nlohmann::json;

namespace Prefabs {

std::string nameOrEntity(const entt::registry& reg, entt::entity e)
{
    if (reg.valid(e))
        if (const auto* name = reg.try_get<NameComponent>(e))
            return name->name;
    return "Entity";
}

std::string recordName(const json& record)
{
    if (const auto name = record.find("name"); name != record.end() && name->is_string())
        return name->get<std::string>();
    return "Entity";
}

bool recordParent(const json& record, KE::UUID& out)
{
    const auto parent = record.find("parent");
    return parent != record.end() && entityRefOf(*parent, out);
}

json decodePayload(const std::vector<uint8_t>& payload)
{
    return parseCborBytes(payload.data(), payload.data() + payload.size());
}

const json* entitiesOf(const json& document)
{
    if (!document.is_object())
        return nullptr;
    const auto entities = document.find("entities");
    return entities != document.end() && entities->is_array() ? &*entities : nullptr;
}

const Binding* bindingForRecord(const PrefabInstanceComponent& c, const KE::UUID& record)
{
    for (const Binding& b : c.bindings)
        if (b.templateId == record)
            return &b;
    return nullptr;
}

const Binding* bindingForEntity(const PrefabInstanceComponent& c, const KE::UUID& entity)
{
    for (const Binding& b : c.bindings)
        if (b.entityId == entity)
            return &b;
    return nullptr;
}

entt::entity boundEntity(const KestrixWorld& world, const Binding* binding)
{
    if (!binding || binding->entityId.isNull())
        return entt::null;
    return world.findByEntityId(binding->entityId);
}

} // namespace Prefabs
