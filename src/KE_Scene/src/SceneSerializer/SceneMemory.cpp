// Memory snapshots of whole worlds, subtree payloads and single-entity
// component payloads, all CBOR.

#include "KestrixScene/SceneSerializer.h"

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

using json = nlohmann::json;

bool SceneSerializer::saveToMemory(KestrixWorld& world, std::vector<uint8_t>& out)
{
    json document = buildSceneJson(world);
    out = dumpSceneCbor(document);
    KE_LOG(Serialize, Debug, "Scene snapshot to memory: %zu entity/-ies, %zu byte(s)",
           sceneEntityCount(document), out.size());
    return true;
}

bool SceneSerializer::loadFromMemory(KestrixWorld& world, const std::vector<uint8_t>& bytes)
{
    json document = KE::parseSceneCbor(bytes, 1048576);
    if (document.is_discarded()) {
        KE_LOG(Serialize, Error, "Scene restore from memory: not valid CBOR (%zu bytes)", bytes.size());
        return false;
    }
    KE_LOG(Serialize, Debug, "Scene restored from memory: %zu entity/-ies", sceneEntityCount(document));
    bool ok = true;
    try {
        applySceneJson(world, document);
    } catch (const json::exception& e) {
        KE_LOG(
            Serialize, Error,
            "Scene restore from memory: the snapshot is damaged: %s — nothing was restored and the world is "
            "unchanged.",
            e.what());
        ok = false;
    }
    releaseOnWorker(document);
    return ok;
}

std::vector<uint8_t> SceneSerializer::serializeSubtree(KestrixWorld& world, entt::entity entity)
{
    if (!world.registry.valid(entity))
        return {};
    const json document = buildSubtreeJson(world, entity);
    std::vector<uint8_t> bytes = dumpSceneCbor(document);
    KE_LOG(Serialize, Debug, "Serialised prefab subtree: %zu entity/-ies, %zu byte(s)",
           sceneEntityCount(document), bytes.size());
    return bytes;
}

std::vector<uint8_t> SceneSerializer::serializeEntityComponents(KestrixWorld& world, entt::entity entity)
{
    if (!world.registry.valid(entity))
        return {};
    json payload = serializeComponents(world.registry, entity);
    if (const auto* name = world.registry.try_get<NameComponent>(entity))
        payload["__name"] = name->name;
    return dumpSceneCbor(payload);
}

bool stageComponentPayload(const std::vector<uint8_t>& payload, json& object, StagedScene& scene,
                           StagedRecord& record)
{
    if (payload.empty())
        return false;
    object = parseCborBytes(payload.data(), payload.data() + payload.size());
    if (!object.is_object())
        return false;
    // Read into a staging registry first, so a damaged payload changes nothing.
    try {
        record.staged = stageComponents(scene, object);
    } catch (const json::exception& e) {
        KE_LOG(Serialize, Error,
               "Component payload: a value has the wrong type (%s) — the entity was left unchanged.",
               e.what());
        return false;
    }
    return true;
}

bool SceneSerializer::applyEntityComponents(KestrixWorld& world, entt::entity entity,
                                            const std::vector<uint8_t>& payload)
{
    json object;
    StagedScene scene;
    StagedRecord record;
    if (!world.registry.valid(entity) || !stageComponentPayload(payload, object, scene, record))
        return false;
    commitComponents(scene, record, world.registry, entity);
    if (const auto name = object.find("__name"); name != object.end() && name->is_string())
        world.registry.emplace_or_replace<NameComponent>(entity, NameComponent{name->get<std::string>()});
    return true;
}
