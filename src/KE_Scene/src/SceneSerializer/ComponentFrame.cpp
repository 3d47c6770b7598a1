// serializeComponents and applyComponents: all component types of an entity
// in one pass, through the codec table.

#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/SceneSerializer.h"

#include "Diagnostics/Log.h"

#include <cstring>
#include <mutex>
#include <set>

nlohmann::json serializeComponents(const entt::registry& reg, entt::entity e)
{
    nlohmann::json result;
    // A terrain generates its own mesh, so the mesh is not stored with it.
    const bool terrain = reg.all_of<TerrainComponent>(e);
    for (const ComponentCodec& codec : componentCodecs()) {
        if (!codec.write || !codec.presentOn(reg, e))
            continue;
        if (terrain && std::strcmp(codec.key, "mesh") == 0)
            continue;
        codec.write(reg, e, result[codec.key]);
    }
    return result;
}

void warnUnknownComponents(const nlohmann::json& components)
{
    static std::mutex mutex;
    static std::set<std::string> warned;
    for (auto it = components.begin(); it != components.end(); ++it) {
        if (SceneSerializer::isKnownComponentKey(it.key()))
            continue;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = warned.insert(it.key()).second;
        }
        if (first)
            KE_LOG(Serialize, Warning,
                   "Scene contains unknown component '%s' — it is being dropped on load (scene written by a "
                   "newer "
                   "build, or a save/load mismatch)",
                   it.key().c_str());
    }
}

void applyComponents(entt::registry& reg, entt::entity e, const nlohmann::json& value)
{
    if (!value.is_object())
        return;
    warnUnknownComponents(value);
    for (const ComponentCodec& codec : componentCodecs()) {
        if (!codec.read)
            continue;
        const auto it = value.find(codec.key);
        if (it != value.end())
            codec.read(reg, e, *it);
    }
}
