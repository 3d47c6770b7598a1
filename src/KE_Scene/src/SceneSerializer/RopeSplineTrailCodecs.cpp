// "rope", "spline" and "trail": ropes and splines through control points,
// and the band left behind a moving entity.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/EnumByte.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/RopeTrailComponents.h"

namespace {

using json = nlohmann::json;

json pointsToJson(const std::vector<glm::vec3>& points)
{
    json out = json::array();
    for (const glm::vec3& p : points)
        out.push_back(vec3ToJson(p));
    return out;
}

// Replaces the list when "points" is an array; an element that is not a
// three-number array still takes its place, as the origin.
void readPoints(const json& in, std::vector<glm::vec3>& points)
{
    const auto stored = in.find("points");
    if (stored == in.end() || !stored->is_array())
        return;
    points.clear();
    points.reserve(stored->size());
    for (const json& element : *stored)
        points.push_back(jsonToVec3(element, glm::vec3(0.0f)));
}

void writeRope(const RopeComponent& c, json& out)
{
    out["visible"] = c.visible;
    out["points"] = pointsToJson(c.points);
    out["attachStart"] = uuidToJson(c.attachStart);
    out["attachEnd"] = uuidToJson(c.attachEnd);
    out["sag"] = c.sag;
    out["shape"] = enumByteToJson(c.shape);
    out["radius"] = c.radius;
    out["radialSegments"] = c.radialSegments;
    out["samplesPerSpan"] = c.samplesPerSpan;
    out["uvTileLength"] = c.uvTileLength;
    out["twoSided"] = c.twoSided;
    out["castsShadow"] = c.castsShadow;
    out["material"] = uuidToJson(c.material);
}

RopeComponent readRope(const json& in)
{
    RopeComponent c;
    readPoints(in, c.points);
    readBool(in, "visible", c.visible);
    readUuid(in, "attachStart", c.attachStart);
    readUuid(in, "attachEnd", c.attachEnd);
    readFloat(in, "sag", c.sag);
    readEnumByte(in, "shape", c.shape);
    readFloat(in, "radius", c.radius);
    readInt32(in, "radialSegments", c.radialSegments);
    readInt32(in, "samplesPerSpan", c.samplesPerSpan);
    readFloat(in, "uvTileLength", c.uvTileLength);
    readBool(in, "twoSided", c.twoSided);
    readBool(in, "castsShadow", c.castsShadow);
    readUuid(in, "material", c.material);
    c.material = migrateLegacyMaterialId(c.material);
    return c;
}

void writeSpline(const SplineComponent& c, json& out)
{
    out["points"] = pointsToJson(c.points);
    out["closed"] = c.closed;
}

SplineComponent readSpline(const json& in)
{
    SplineComponent c;
    readPoints(in, c.points);
    readBool(in, "closed", c.closed);
    return c;
}

void writeTrail(const TrailComponent& c, json& out)
{
    out["visible"] = c.visible;
    out["emitting"] = c.emitting;
    out["lifetime"] = c.lifetime;
    out["minVertexDistance"] = c.minVertexDistance;
    out["maxPoints"] = c.maxPoints;
    out["startWidth"] = c.startWidth;
    out["endWidth"] = c.endWidth;
    out["alignment"] = enumByteToJson(c.alignment);
    out["material"] = uuidToJson(c.material);
}

TrailComponent readTrail(const json& in)
{
    TrailComponent c;
    readBool(in, "visible", c.visible);
    readBool(in, "emitting", c.emitting);
    readFloat(in, "lifetime", c.lifetime);
    readFloat(in, "minVertexDistance", c.minVertexDistance);
    readInt32(in, "maxPoints", c.maxPoints);
    readFloat(in, "startWidth", c.startWidth);
    readFloat(in, "endWidth", c.endWidth);
    readEnumByte(in, "alignment", c.alignment);
    readUuid(in, "material", c.material);
    c.material = migrateLegacyMaterialId(c.material);
    return c;
}

} // namespace

ComponentCodec ropeCodec()
{
    return makeComponentCodec<RopeComponent, writeRope, readRope>("rope");
}

ComponentCodec splineCodec()
{
    return makeComponentCodec<SplineComponent, writeSpline, readSpline>("spline");
}

ComponentCodec trailCodec()
{
    return makeComponentCodec<TrailComponent, writeTrail, readTrail>("trail");
}
