// "foliage": the layers of meshes scattered over a landscape. A component
// with exactly one layer is stored in the single-layer form (the layer's keys
// directly in the component's object); any other count as a "layers" array.

#include "SceneSerializer/FoliageCodec.h"

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/SceneSerializer.h"

#include "Diagnostics/Log.h"

#include <algorithm>

namespace {

using json = nlohmann::json;

std::string maskText(const std::vector<uint8_t>& mask)
{
    return SceneSerializer::encodeBase64(mask.data(), mask.size());
}

// Clamps, with a NaN going to the low end so that limited settings always
// end in their range (and level distances always sort).
float clampTo(float value, float lo, float hi)
{
    return !(value >= lo) ? lo : (value > hi ? hi : value);
}

float atLeastZero(float value)
{
    return !(value > 0.0f) ? 0.0f : value;
}

FoliageLod lodFromJson(const json& in)
{
    FoliageLod lod;
    readUuid(in, "mesh", lod.mesh);
    readUuid(in, "material", lod.material);
    lod.material = migrateLegacyMaterialId(lod.material);
    readFloat(in, "distance", lod.distance);
    lod.distance = atLeastZero(lod.distance);
    readFloat(in, "density", lod.density);
    lod.density = clampTo(lod.density, 0.0f, 1.0f);
    return lod;
}

void writeFoliage(const FoliageComponent& c, json& out)
{
    if (c.layers.size() == 1) {
        out = foliageLayerToJson(c.layers.front(), "layerVisible");
    } else {
        json& layers = out["layers"] = json::array();
        for (const FoliageLayer& layer : c.layers)
            layers.push_back(foliageLayerToJson(layer, "visible"));
    }
    out["visible"] = c.visible;
}

FoliageComponent readFoliage(const json& in)
{
    FoliageComponent c;
    readBool(in, "visible", c.visible);
    if (const auto layers = in.find("layers"); layers != in.end() && layers->is_array()) {
        c.layers.clear();
        for (const json& element : *layers) {
            if (!element.is_object())
                continue;
            if (c.layers.size() == FoliageComponent::kMaxLayers) {
                KE_LOG(Serialize, Warning,
                       "Foliage: more than %zu layers on one landscape, the rest are dropped",
                       FoliageComponent::kMaxLayers);
                break;
            }
            c.layers.push_back(foliageLayerFromJson(element, "visible"));
        }
        if (c.layers.empty())
            c.layers.emplace_back();
    } else {
        c.layers = {foliageLayerFromJson(in, "layerVisible")};
    }
    c.rescatterAll = true;
    return c;
}

} // namespace

json foliageLayerToJson(const FoliageLayer& layer, const char* visibleKey)
{
    json out{{"mesh", uuidToJson(layer.mesh)},     {"material", uuidToJson(layer.material)},
             {"density", layer.density},           {"seed", layer.seed},
             {"minScale", layer.minScale},         {"maxScale", layer.maxScale},
             {"drawDistance", layer.drawDistance}, {"maskRes", layer.maskRes}};
    const FoliageLayer defaults;
    if (!layer.name.empty())
        out["name"] = layer.name;
    if (!layer.visible)
        out[visibleKey] = false;
    // Exact comparisons: a NaN differs and is written.
    const auto differs = [](float value, float initial) { return !(value == initial); };
    if (differs(layer.bucketSize, defaults.bucketSize))
        out["bucketSize"] = layer.bucketSize;
    if (!layer.castsShadow)
        out["castsShadow"] = false;
    if (!layer.contributesAO)
        out["contributesAO"] = false;
    if (differs(layer.shadowDistance, defaults.shadowDistance))
        out["shadowDistance"] = layer.shadowDistance;
    if (differs(layer.lodHysteresis, defaults.lodHysteresis))
        out["lodHysteresis"] = layer.lodHysteresis;
    if (differs(layer.slopeMin, defaults.slopeMin))
        out["slopeMin"] = layer.slopeMin;
    if (differs(layer.slopeMax, defaults.slopeMax))
        out["slopeMax"] = layer.slopeMax;
    if (differs(layer.heightMin, defaults.heightMin))
        out["heightMin"] = layer.heightMin;
    if (differs(layer.heightMax, defaults.heightMax))
        out["heightMax"] = layer.heightMax;
    if (layer.weightLayer != defaults.weightLayer)
        out["weightLayer"] = layer.weightLayer;
    if (!layer.lods.empty()) {
        json& lods = out["lods"] = json::array();
        for (const FoliageLod& lod : layer.lods)
            lods.push_back(json{{"mesh", uuidToJson(lod.mesh)},
                                {"material", uuidToJson(lod.material)},
                                {"distance", lod.distance},
                                {"density", lod.density}});
    }
    if (!layer.densityMask.empty())
        out["densityMaskB64"] = maskText(layer.densityMask);
    return out;
}

FoliageLayer foliageLayerFromJson(const json& in, const char* visibleKey)
{
    FoliageLayer layer;
    readString(in, "name", layer.name);
    readBool(in, visibleKey, layer.visible);
    readUuid(in, "mesh", layer.mesh);
    readUuid(in, "material", layer.material);
    layer.material = migrateLegacyMaterialId(layer.material);
    readFloat(in, "density", layer.density);
    readInt32(in, "seed", layer.seed);
    readFloat(in, "minScale", layer.minScale);
    readFloat(in, "maxScale", layer.maxScale);
    readFloat(in, "drawDistance", layer.drawDistance);
    readUint32(in, "maskRes", layer.maskRes);
    readFloat(in, "bucketSize", layer.bucketSize);
    readBool(in, "castsShadow", layer.castsShadow);
    readBool(in, "contributesAO", layer.contributesAO);
    readFloat(in, "shadowDistance", layer.shadowDistance);

    readFloat(in, "lodHysteresis", layer.lodHysteresis);
    layer.lodHysteresis = atLeastZero(layer.lodHysteresis);
    readFloat(in, "slopeMin", layer.slopeMin);
    readFloat(in, "slopeMax", layer.slopeMax);
    layer.slopeMin = clampTo(layer.slopeMin, 0.0f, 1.0f);
    layer.slopeMax = clampTo(layer.slopeMax, 0.0f, 1.0f);
    readFloat(in, "heightMin", layer.heightMin);
    readFloat(in, "heightMax", layer.heightMax);
    layer.heightMin = clampTo(layer.heightMin, -10000.0f, 10000.0f);
    layer.heightMax = clampTo(layer.heightMax, -10000.0f, 10000.0f);
    const int64_t weightLayer = integerOr(in, "weightLayer", -1);
    layer.weightLayer = (weightLayer >= 0 && weightLayer <= 7) ? static_cast<int32_t>(weightLayer) : -1;

    if (const auto lods = in.find("lods"); lods != in.end() && lods->is_array()) {
        for (const json& element : *lods) {
            if (element.is_object() && layer.lods.size() < FoliageLayer::kMaxLods)
                layer.lods.push_back(lodFromJson(element));
        }
        std::stable_sort(layer.lods.begin(), layer.lods.end(),
                         [](const FoliageLod& a, const FoliageLod& b) { return a.distance < b.distance; });
    }
    if (const auto mask = in.find("densityMaskB64"); mask != in.end() && mask->is_string()) {
        layer.densityMask = SceneSerializer::decodeBase64(mask->get_ref<const std::string&>());
        const uint64_t expected = static_cast<uint64_t>(layer.maskRes) * layer.maskRes;
        if (layer.densityMask.size() != expected)
            layer.densityMask.clear();
    }
    layer.dirty = true;
    return layer;
}

ComponentCodec foliageCodec()
{
    return makeComponentCodec<FoliageComponent, writeFoliage, readFoliage>("foliage");
}
