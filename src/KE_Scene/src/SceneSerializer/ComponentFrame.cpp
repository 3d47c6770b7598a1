// serializeComponents and applyComponents: all component types of an entity
// in one pass, through the codec table.

#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/SceneSerializer.h"

#include "Diagnostics/Log.h"

#include <array>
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

namespace {

// Reports an unknown key the first time any document carries it.
void warnUnknownKeyOnce(const std::string& key)
{
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!warned.insert(key).second)
            return;
    }
    KE_LOG(Serialize, Warning,
           "Scene contains unknown component '%s' — it is being dropped on load (scene written by a newer "
           "build, or "
           "a save/load mismatch)",
           key.c_str());
}

} // namespace

void warnUnknownComponents(const nlohmann::json& components)
{
    for (auto it = components.begin(); it != components.end(); ++it)
        if (!SceneSerializer::isKnownComponentKey(it.key()))
            warnUnknownKeyOnce(it.key());
}

void applyComponents(entt::registry& reg, entt::entity e, const nlohmann::json& value)
{
    if (!value.is_object())
        return;
    // One pass over the object's few keys finds each codec; the reads then
    // run in table order.
    const std::vector<ComponentCodec>& codecs = componentCodecs();
    std::array<const nlohmann::json*, kComponentKeyCount> present{};
    for (auto it = value.begin(); it != value.end(); ++it) {
        const ComponentCodec* codec = componentCodecFor(it.key());
        if (codec)
            present[static_cast<size_t>(codec - codecs.data())] = &it.value();
        else if (!SceneSerializer::isKnownComponentKey(it.key()))
            warnUnknownKeyOnce(it.key());
    }
    for (size_t i = 0; i < codecs.size(); ++i)
        if (present[i] && codecs[i].read)
            codecs[i].read(reg, e, *present[i]);
}
