// Stored forms of lights, decals, ropes, splines and trails.

#include "StoredFormTestSupport.h"

#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"

using ke::test::StoredFormCase;

namespace {

class LightRopeCodecs : public ke::test::StoredFormTest {};

} // namespace

TEST_F(LightRopeCodecs, LightAndDecalStoredFormsRoundTrip)
{
    const char* everyKey = R"({
        "light": {"type": 2, "color": [0.5, 0.25, 1.0], "intensity": -3.0, "range": 40.0, "spotAngle": 60.0,
                  "cullDistance": 100.0, "castsShadow": true, "visible": false},
        "decal": {"color": [0.5, 0.5, 0.5, 0.2], "roughness": -1.0, "texture": [1024, 1]}})";
    const StoredFormCase cases[] = {
        {"empty objects give a white point light and a white decal", R"({"light": {}, "decal": {}})",
         R"({"light": {"type": 1, "color": [1.0, 1.0, 1.0], "intensity": 1.0, "range": 10.0, "spotAngle": 30.0,
                       "cullDistance": 0.0, "castsShadow": false, "visible": true},
             "decal": {"color": [1.0, 1.0, 1.0, 1.0], "roughness": 0.5, "texture": [0, 0]}})"},
        {"every key is read and written, the legacy material id is not a texture rule", everyKey, everyKey},
        {"unknown light types are kept; a four-entry light colour keeps white",
         R"({"light": {"type": 5, "color": [0.1, 0.2, 0.3, 0.4]}})",
         R"({"light": {"type": 5, "color": [1.0, 1.0, 1.0], "intensity": 1.0, "range": 10.0, "spotAngle": 30.0,
                       "cullDistance": 0.0, "castsShadow": false, "visible": true}})"},
        {"a decal colour needs four entries and ignores the rest",
         R"({"decal": {"color": [0.5, 0.5, 0.5, 0.2, 9]}, "transform2d": {}})",
         R"({"decal": {"color": [0.5, 0.5, 0.5, 0.2], "roughness": 0.5, "texture": [0, 0]},
             "transform2d": {"position": [0.0, 0.0], "rotation": 0.0, "scale": [1.0, 1.0]}})"},
        {"a three-entry decal colour keeps white", R"({"decal": {"color": [0.5, 0.5, 0.5], "texture": [3]}})",
         R"({"decal": {"color": [1.0, 1.0, 1.0, 1.0], "roughness": 0.5, "texture": [0, 0]}})"},
    };
    checkCases(cases);
}

TEST_F(LightRopeCodecs, RopeSplineAndTrailStoredFormsRoundTrip)
{
    const char* everyKey = R"({
        "rope": {"visible": false, "points": [[1.0, 2.0, 3.0]], "attachStart": [1024, 1], "attachEnd": [7, 8],
                 "sag": 0.5, "shape": 1, "radius": 0.1, "radialSegments": -2, "samplesPerSpan": 0,
                 "uvTileLength": 0.0, "twoSided": true, "castsShadow": false, "material": [3, 4]},
        "spline": {"points": [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0]], "closed": true},
        "trail": {"visible": false, "emitting": false, "lifetime": -1.0, "minVertexDistance": 0.5,
                  "maxPoints": 8, "startWidth": 1.0, "endWidth": 0.5, "alignment": 1, "material": [5, 6]}})";
    const char* defaultRope =
        R"({"visible": true, "points": [[0.0, 0.0, 0.0], [0.0, -1.0, 0.0]], "attachStart": [0, 0],
            "attachEnd": [0, 0], "sag": 0.0, "shape": 0, "radius": 0.05, "radialSegments": 8,
            "samplesPerSpan": 8, "uvTileLength": 1.0, "twoSided": false, "castsShadow": true, "material": [0, 0]})";
    const std::string defaults = std::string(R"({"rope": )") + defaultRope + R"(,
        "spline": {"points": [], "closed": false},
        "trail": {"visible": true, "emitting": true, "lifetime": 0.5, "minVertexDistance": 0.05,
                  "maxPoints": 64, "startWidth": 0.2, "endWidth": 0.0, "alignment": 0, "material": [0, 0]}})";
    const StoredFormCase cases[] = {
        {"empty objects give a hanging tube, an empty spline and a camera-facing trail",
         R"({"rope": {}, "spline": {}, "trail": {}})", defaults.c_str()},
        {"every key is read and written, nothing is clamped", everyKey, everyKey},
        {"an empty point list empties the rope; a point list that is no array keeps the defaults",
         R"({"rope": {"points": []}, "spline": {"points": 3}})",
         R"({"rope": {"visible": true, "points": [], "attachStart": [0, 0], "attachEnd": [0, 0], "sag": 0.0,
                      "shape": 0, "radius": 0.05, "radialSegments": 8, "samplesPerSpan": 8, "uvTileLength": 1.0,
                      "twoSided": false, "castsShadow": true, "material": [0, 0]},
             "spline": {"points": [], "closed": false}})"},
        {"malformed points keep their place as the origin",
         R"({"spline": {"points": [[1, 2, 3], [4, 5], "x"]}})",
         R"({"spline": {"points": [[1.0, 2.0, 3.0], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]], "closed": false}})"},
        {"rope and trail materials take the legacy id, attachments do not",
         R"({"rope": {"material": [1024, 1], "attachStart": [1024, 1], "shape": 258},
             "trail": {"material": [1024, 1], "alignment": 9, "maxPoints": 2.9}})",
         R"({"rope": {"visible": true, "points": [[0.0, 0.0, 0.0], [0.0, -1.0, 0.0]], "attachStart": [1024, 1],
                      "attachEnd": [0, 0], "sag": 0.0, "shape": 2, "radius": 0.05, "radialSegments": 8,
                      "samplesPerSpan": 8, "uvTileLength": 1.0, "twoSided": false, "castsShadow": true,
                      "material": [1536, 1]},
             "trail": {"visible": true, "emitting": true, "lifetime": 0.5, "minVertexDistance": 0.05,
                       "maxPoints": 2, "startWidth": 0.2, "endWidth": 0.0, "alignment": 9, "material": [1536, 1]}})"},
        {"a trail material of hi 1024 with another lo stays", R"({"trail": {"material": [1024, 2]}})",
         R"({"trail": {"visible": true, "emitting": true, "lifetime": 0.5, "minVertexDistance": 0.05,
                       "maxPoints": 64, "startWidth": 0.2, "endWidth": 0.0, "alignment": 0, "material": [1024, 2]}})"},
    };
    checkCases(cases);
    // Counts are signed integers in the stored form.
    const json out = written(read(R"({"rope": {"radialSegments": -2}, "trail": {"maxPoints": -1}})"));
    EXPECT_EQ(out["rope"]["radialSegments"].get<int64_t>(), -2);
    EXPECT_EQ(out["trail"]["maxPoints"].get<int64_t>(), -1);
}

TEST_F(LightRopeCodecs, WrongValueTypesRaiseTheTypeError)
{
    checkTypeErrors({
        R"({"light": "on"})",
        R"({"light": {"visible": 1}})",
        R"({"light": {"color": [1, {}, 1]}})",
        R"({"decal": {"color": [1, 1, "x", 1, 1]}})",
        R"({"decal": {"texture": [1, "x"]}})",
        R"({"rope": {"points": [[1, "a", 3]]}})",
        R"({"spline": {"closed": "yes"}})",
        R"({"trail": {"maxPoints": "many"}})",
    });
}

TEST_F(LightRopeCodecs, ReadingATrailClearsItsLivePoints)
{
    const entt::entity e = reg.create();
    TrailComponent trail;
    trail.trailPoints.push_back({});
    trail.hasLastEmit = true;
    reg.emplace<TrailComponent>(e, trail);
    applyComponents(reg, e, json::parse(R"({"trail": {"lifetime": 2}})"));
    EXPECT_TRUE(reg.get<TrailComponent>(e).trailPoints.empty());
    EXPECT_FALSE(reg.get<TrailComponent>(e).hasLastEmit);
    EXPECT_EQ(reg.get<TrailComponent>(e).lifetime, 2.0f);
}
