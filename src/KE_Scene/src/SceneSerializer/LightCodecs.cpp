// "light" and "decal": light sources and projected decals.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/EnumByte.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/LightComponents.h"

namespace {

using json = nlohmann::json;

void writeLight(const LightComponent& c, json& out)
{
    out["type"] = enumByteToJson(c.type);
    out["color"] = vec3ToJson(c.color);
    out["intensity"] = c.intensity;
    out["range"] = c.range;
    out["spotAngle"] = c.spotAngle;
    out["cullDistance"] = c.cullDistance;
    out["castsShadow"] = c.castsShadow;
    out["visible"] = c.visible;
}

LightComponent readLight(const json& in)
{
    LightComponent c;
    readEnumByte(in, "type", c.type);
    readVec3(in, "color", c.color);
    readFloat(in, "intensity", c.intensity);
    readFloat(in, "range", c.range);
    readFloat(in, "spotAngle", c.spotAngle);
    readFloat(in, "cullDistance", c.cullDistance);
    readBool(in, "visible", c.visible);
    readBool(in, "castsShadow", c.castsShadow);
    return c;
}

void writeDecal(const DecalComponent& c, json& out)
{
    out["color"] = vec4ToJson(c.color);
    out["roughness"] = c.roughness;
    out["texture"] = uuidToJson(c.texture);
}

DecalComponent readDecal(const json& in)
{
    DecalComponent c;
    // Unlike the other colours, a longer array is accepted and cut to four.
    if (const auto color = in.find("color"); color != in.end() && color->is_array() && color->size() >= 4) {
        for (int i = 0; i < 4; ++i)
            c.color[i] = jsonToFloat((*color)[static_cast<size_t>(i)]);
    }
    readFloat(in, "roughness", c.roughness);
    readUuid(in, "texture", c.texture);
    return c;
}

} // namespace

ComponentCodec lightCodec()
{
    return makeComponentCodec<LightComponent, writeLight, readLight>("light");
}

ComponentCodec decalCodec()
{
    return makeComponentCodec<DecalComponent, writeDecal, readDecal>("decal");
}
