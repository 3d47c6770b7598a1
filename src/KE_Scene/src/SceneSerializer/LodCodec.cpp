// "lod": the detail levels of a static mesh in authored order. Levels are
// neither sorted nor limited; the level in use, the near mesh and the
// override restart on every read.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/LODComponents.h"

namespace {

using json = nlohmann::json;

void writeLod(const LODComponent& c, json& out)
{
    json& levels = out["levels"] = json::array();
    for (const LODComponent::Level& level : c.levels)
        levels.push_back(json{{"meshId", uuidToJson(level.meshId)}, {"maxDistance", level.maxDistance}});
}

LODComponent readLod(const json& in)
{
    LODComponent c;
    // Anything but an object with a "levels" array gives no levels.
    if (!in.is_object())
        return c;
    const auto levels = in.find("levels");
    if (levels == in.end() || !levels->is_array())
        return c;
    c.levels.reserve(levels->size());
    for (const json& element : *levels) {
        LODComponent::Level level;
        readUuid(element, "meshId", level.meshId);
        readFloat(element, "maxDistance", level.maxDistance);
        c.levels.push_back(level);
    }
    return c;
}

} // namespace

ComponentCodec lodCodec()
{
    return makeComponentCodec<LODComponent, writeLod, readLod>("lod");
}
