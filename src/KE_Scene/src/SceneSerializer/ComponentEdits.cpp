// Removing, resetting and replacing components named by their scene key.

#include "SceneSerializer/ComponentEdits.h"

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include "Diagnostics/Log.h"

#include <cstring>

using json = nlohmann::json;

namespace {

// The codec of a table key that has one built; null for "__name" and others.
const ComponentCodec* keyedCodec(const std::string& key)
{
    const ComponentCodec* codec = componentCodecFor(key);
    return codec && codec->remove ? codec : nullptr;
}

// Removes every keyed component the payload has no member for. The mesh of
// an entity that is a terrain when the call begins stays: the terrain
// generates it, and its payload never carries it.
void removeComponentsAbsentFrom(entt::registry& reg, entt::entity e, const json& payload)
{
    const bool terrain = reg.all_of<TerrainComponent>(e);
    for (const ComponentCodec& codec : componentCodecs()) {
        if (!codec.remove || !codec.presentOn(reg, e) || payload.contains(codec.key))
            continue;
        if (terrain && std::strcmp(codec.key, "mesh") == 0)
            continue;
        codec.remove(reg, e);
    }
}

} // namespace

bool removeComponentForKey(entt::registry& reg, entt::entity e, const std::string& key)
{
    const ComponentCodec* codec = keyedCodec(key);
    if (!codec || !codec->presentOn(reg, e))
        return false;
    codec->remove(reg, e);
    return true;
}

bool SceneSerializer::removeComponentByKey(KestrixWorld& world, entt::entity entity, const std::string& key)
{
    if (!world.registry.valid(entity))
        return false;
    return removeComponentForKey(world.registry, entity, key);
}

bool SceneSerializer::resetComponentByKey(KestrixWorld& world, entt::entity entity, const std::string& key)
{
    if (!world.registry.valid(entity))
        return false;
    // A reset must not unlink a prefab instance or make an entity active.
    if (key == "prefab" || key == "inactive")
        return false;
    const ComponentCodec* codec = keyedCodec(key);
    if (!codec || !codec->reset || !codec->presentOn(world.registry, entity))
        return false;
    codec->reset(world.registry, entity);
    return true;
}

bool SceneSerializer::replaceEntityComponents(KestrixWorld& world, entt::entity entity,
                                              const std::vector<uint8_t>& payload)
{
    // Decode everything before the first removal, so that a damaged payload
    // leaves the entity exactly as it was.
    json object;
    StagedScene scene;
    StagedRecord record;
    if (!world.registry.valid(entity) || !stageComponentPayload(payload, object, scene, record))
        return false;
    removeComponentsAbsentFrom(world.registry, entity, object);
    commitComponents(scene, record, world.registry, entity);
    if (const auto name = object.find("__name"); name != object.end() && name->is_string())
        world.registry.emplace_or_replace<NameComponent>(entity, NameComponent{name->get<std::string>()});
    return true;
}
