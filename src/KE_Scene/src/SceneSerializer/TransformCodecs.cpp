// "transform" and "transform2d": the stored placement of an entity.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/CoreComponents.h"

namespace {

void writeTransform(const TransformComponent& c, nlohmann::json& out)
{
    out["position"] = vec3ToJson(c.position);
    out["rotation"] = vec3ToJson(c.rotation);
    out["scale"] = vec3ToJson(c.scale);
}

TransformComponent readTransform(const nlohmann::json& in)
{
    TransformComponent c;
    readVec3(in, "position", c.position);
    readVec3(in, "rotation", c.rotation);
    readVec3(in, "scale", c.scale);
    return c;
}

void writeTransform2D(const Transform2DComponent& c, nlohmann::json& out)
{
    out["position"] = vec2ToJson(c.position.x, c.position.y);
    out["rotation"] = static_cast<double>(c.rotation);
    out["scale"] = vec2ToJson(c.scale.x, c.scale.y);
}

Transform2DComponent readTransform2D(const nlohmann::json& in)
{
    Transform2DComponent c;
    readVec2(in, "position", c.position);
    readFloat(in, "rotation", c.rotation);
    readVec2(in, "scale", c.scale);
    return c;
}

} // namespace

ComponentCodec transformCodec()
{
    return makeComponentCodec<TransformComponent, writeTransform, readTransform>("transform");
}

ComponentCodec transform2dCodec()
{
    return makeComponentCodec<Transform2DComponent, writeTransform2D, readTransform2D>("transform2d");
}
