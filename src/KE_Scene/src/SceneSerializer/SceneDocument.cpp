// The scene document's record helpers and the writer of whole documents.

#include "SceneSerializer/SceneDocument.h"

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneJsonIO.h"
#include "SceneSerializer/SceneValues.h"
#include "SubtreeWalk.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <utility>

using json = nlohmann::json;

KE::UUID entityKeyOf(const json& record)
{
    if (const auto uuid = record.find("uuid"); uuid != record.end())
        return jsonToUuid(*uuid);
    if (const auto id = record.find("id"); id != record.end())
        return {0, static_cast<uint32_t>(jsonToIntegerBits(*id))};
    return {};
}

bool entityRefOf(const json& value, KE::UUID& out)
{
    if (value.is_number_unsigned()) {
        const auto v = static_cast<uint32_t>(value.get<uint64_t>());
        if (v == 0xFFFFFFFFu)
            return false;
        out = {0, v};
        return true;
    }
    if (value.is_array() && value.size() == 2) {
        const KE::UUID id = jsonToUuid(value);
        if (id.isNull())
            return false;
        out = id;
        return true;
    }
    return false;
}

KE::UUID entityUuid(entt::registry& reg, entt::entity e)
{
    if (const auto* id = reg.try_get<EntityIdComponent>(e))
        return id->uuid;
    const KE::UUID fresh = KE::UUID::generate();
    reg.emplace<EntityIdComponent>(e, EntityIdComponent{fresh});
    return fresh;
}

const json& componentsOf(const json& record)
{
    static const json empty = json::object();
    if (record.is_object()) {
        const auto it = record.find("components");
        if (it != record.end() && it->is_object())
            return *it;
    }
    return empty;
}

bool isEngineGenerated(const entt::registry& reg, entt::entity e)
{
    return reg.any_of<EnvironmentLightComponent, TerrainChunkComponent, WaterSurfaceComponent>(e);
}

void collectSubtree(const entt::registry& reg, entt::entity e, std::vector<entt::entity>& out)
{
    walkSubtree(reg, e, [&](entt::entity x) {
        if (isEngineGenerated(reg, x))
            return false;
        out.push_back(x);
        return true;
    });
}

size_t sceneEntityCount(const json& document)
{
    if (!document.is_object())
        return 0;
    const auto it = document.find("entities");
    return it != document.end() && it->is_array() ? it->size() : 0;
}

namespace {

// A stored JSON text as a value; a text that does not parse is left out so
// that the document stays valid JSON.
void putStoredText(json& document, const char* key, const std::string& text)
{
    if (text.empty())
        return;
    json value = parseJsonText(text.data(), text.data() + text.size());
    if (value.is_discarded()) {
        KE_LOG(Serialize, Warning,
               "Scene save: the stored '%s' text is not valid JSON — it is left out of the scene.", key);
        return;
    }
    document[key] = std::move(value);
}

json buildRecord(entt::registry& reg, entt::entity e, const std::string& name)
{
    json record = json::object();
    record["uuid"] = uuidToJson(entityUuid(reg, e));
    record["name"] = name;
    if (reg.all_of<EditorLockComponent>(e))
        record["locked"] = true;
    if (const auto* h = reg.try_get<HierarchyComponent>(e)) {
        record["parent"] = !reg.valid(h->parent) ? json(nullptr) : uuidToJson(entityUuid(reg, h->parent));
        json children = json::array();
        for (const entt::entity child : h->children) {
            if (!reg.valid(child) || isEngineGenerated(reg, child))
                continue;
            children.push_back(uuidToJson(entityUuid(reg, child)));
        }
        record["children"] = std::move(children);
    }
    json components = serializeComponents(reg, e);
    if (!components.is_null())
        record["components"] = std::move(components);
    return record;
}

} // namespace

json buildSceneJson(KestrixWorld& world)
{
    entt::registry& reg = world.registry;
    json document = json::object();
    document["version"] = "1.1";
    json& entities = document["entities"] = json::array();
    if (const auto* names = std::as_const(reg).storage<NameComponent>()) {
        entities.get_ref<json::array_t&>().reserve(names->size());
        for (auto [e, name] : names->each()) {
            if (isEngineGenerated(reg, e))
                continue;
            entities.push_back(buildRecord(reg, e, name.name));
        }
    }
    putStoredText(document, "levelScript", world.levelScriptJson());
    putStoredText(document, "cells", world.cellsJson);
    putStoredText(document, "streaming", world.streamingJson);
    return document;
}

json buildSubtreeJson(KestrixWorld& world, entt::entity root)
{
    entt::registry& reg = world.registry;
    std::vector<entt::entity> list;
    collectSubtree(reg, root, list);
    std::unordered_map<entt::entity, size_t> position;
    position.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        position.emplace(list[i], i);

    json document = json::object();
    document["version"] = "1.1";
    json& entities = document["entities"] = json::array();
    for (size_t i = 0; i < list.size(); ++i) {
        const entt::entity e = list[i];
        json record = json::object();
        record["uuid"] = uuidToJson(entityUuid(reg, e));
        record["id"] = static_cast<uint64_t>(i);
        const auto* name = reg.try_get<NameComponent>(e);
        record["name"] = name ? name->name : std::string("Entity");
        if (const auto* h = reg.try_get<HierarchyComponent>(e)) {
            if (position.count(h->parent))
                record["parent"] = uuidToJson(entityUuid(reg, h->parent));
            json children = json::array();
            for (const entt::entity child : h->children)
                if (position.count(child))
                    children.push_back(uuidToJson(entityUuid(reg, child)));
            if (!children.empty())
                record["children"] = std::move(children);
        }
        json components = serializeComponents(reg, e);
        if (!components.is_null())
            record["components"] = std::move(components);
        entities.push_back(std::move(record));
    }
    return document;
}
