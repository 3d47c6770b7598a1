// "terrain": a landscape's extent, noise, texture and tessellation settings,
// its sculpted heights and paint weight pages as Base64 blobs, and its water
// (TerrainWaterCodec.cpp). Blob lengths are checked against the sizes they
// claim; a page of the wrong length is dropped rather than misread.

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/TerrainWaterCodec.h"

#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/SceneSerializer.h"

#include <cstring>

namespace {

using json = nlohmann::json;

std::string blobOf(const std::vector<uint8_t>& bytes)
{
    return SceneSerializer::encodeBase64(bytes.data(), bytes.size());
}

// The decoded bytes of a string key; false when absent or not a string.
bool blobAt(const json& object, const char* key, std::vector<uint8_t>& out)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return false;
    out = SceneSerializer::decodeBase64(it->get_ref<const std::string&>());
    return true;
}

bool tessellationChanged(const TerrainComponent& c)
{
    const TerrainComponent d;
    return c.tessellationFactor != d.tessellationFactor ||
           !(c.displacementStrength == d.displacementStrength) || !c.displacementTexture.isNull() ||
           !(c.tessellationDistance == d.tessellationDistance) ||
           !(c.displacementTiling == d.displacementTiling);
}

void writeTerrain(const TerrainComponent& c, json& out)
{
    out["sizeX"] = c.sizeX;
    out["sizeZ"] = c.sizeZ;
    out["resolution"] = c.resolution;
    out["heightScale"] = c.heightScale;
    out["seed"] = c.seed;
    out["octaves"] = c.octaves;
    out["frequency"] = c.frequency;
    out["lacunarity"] = c.lacunarity;
    out["gain"] = c.gain;
    out["uvTiling"] = c.uvTiling;
    out["lodDistanceScale"] = c.lodDistanceScale;
    if (!c.heightmapTexture.isNull())
        out["heightmapTexture"] = uuidToJson(c.heightmapTexture);
    if (tessellationChanged(c)) {
        out["tessellationFactor"] = c.tessellationFactor;
        out["tessellationDistance"] = c.tessellationDistance;
        out["displacementStrength"] = c.displacementStrength;
        out["displacementTiling"] = c.displacementTiling;
        if (!c.displacementTexture.isNull())
            out["displacementTexture"] = uuidToJson(c.displacementTexture);
    }
    if (!c.weightsPage1.empty()) {
        out["weightRes"] = c.weightRes;
        out["layerWeightsB64"] = blobOf(c.weightsPage1);
        if (c.weightsPage2.size() == c.weightsPage1.size())
            out["layerWeights2B64"] = blobOf(c.weightsPage2);
    }
    if (!c.sculptHeights.empty())
        out["sculptHeightsB64"] = SceneSerializer::encodeBase64(
            reinterpret_cast<const uint8_t*>(c.sculptHeights.data()), c.sculptHeights.size() * sizeof(float));
    writeTerrainWater(c, out);
}

TerrainComponent readTerrain(const json& in)
{
    TerrainComponent c;
    readFloat(in, "sizeX", c.sizeX);
    readFloat(in, "sizeZ", c.sizeZ);
    readUint32(in, "resolution", c.resolution);
    readFloat(in, "heightScale", c.heightScale);
    readInt32(in, "seed", c.seed);
    readInt32(in, "octaves", c.octaves);
    readFloat(in, "frequency", c.frequency);
    readFloat(in, "lacunarity", c.lacunarity);
    readFloat(in, "gain", c.gain);
    readFloat(in, "uvTiling", c.uvTiling);
    readFloat(in, "lodDistanceScale", c.lodDistanceScale);
    readUuid(in, "heightmapTexture", c.heightmapTexture);
    readInt32(in, "tessellationFactor", c.tessellationFactor);
    readFloat(in, "tessellationDistance", c.tessellationDistance);
    readFloat(in, "displacementStrength", c.displacementStrength);
    readFloat(in, "displacementTiling", c.displacementTiling);
    readUuid(in, "displacementTexture", c.displacementTexture);
    readUint32(in, "weightRes", c.weightRes);

    if (blobAt(in, "layerWeightsB64", c.weightsPage1)) {
        const uint64_t expected = static_cast<uint64_t>(c.weightRes) * c.weightRes * 4;
        if (c.weightsPage1.size() != expected)
            c.weightsPage1.clear();
    }
    c.weightsDirty = !c.weightsPage1.empty();
    if (!c.weightsPage1.empty() && blobAt(in, "layerWeights2B64", c.weightsPage2) &&
        c.weightsPage2.size() != c.weightsPage1.size())
        c.weightsPage2.clear();

    std::vector<uint8_t> heights;
    if (blobAt(in, "sculptHeightsB64", heights)) {
        c.sculptHeights.resize(heights.size() / sizeof(float));
        if (!c.sculptHeights.empty())
            std::memcpy(c.sculptHeights.data(), heights.data(), c.sculptHeights.size() * sizeof(float));
    } else if (const auto plain = in.find("sculptHeights"); plain != in.end() && plain->is_array()) {
        c.sculptHeights.reserve(plain->size());
        for (const json& h : *plain)
            c.sculptHeights.push_back(jsonToFloat(h));
    }
    readTerrainWater(in, c);
    c.dirty = true;
    return c;
}

} // namespace

ComponentCodec terrainCodec()
{
    return makeComponentCodec<TerrainComponent, writeTerrain, readTerrain>("terrain");
}
