// "mesh": the static mesh drawn at an entity.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/MeshComponents.h"

namespace {

void writeMesh(const MeshComponent& c, nlohmann::json& out)
{
    out["asset"] = uuidToJson(c.asset);
    out["lodBias"] = static_cast<uint64_t>(c.lodBias);
    out["visible"] = c.visible;
    out["castsShadow"] = c.castsShadow;
    out["receivesShadow"] = c.receivesShadow;
}

MeshComponent readMesh(const nlohmann::json& in)
{
    MeshComponent c;
    readUuid(in, "asset", c.asset);
    readUint8(in, "lodBias", c.lodBias);
    readBool(in, "visible", c.visible);
    readBool(in, "castsShadow", c.castsShadow);
    readBool(in, "receivesShadow", c.receivesShadow);
    return c;
}

} // namespace

ComponentCodec meshCodec()
{
    return makeComponentCodec<MeshComponent, writeMesh, readMesh>("mesh");
}
