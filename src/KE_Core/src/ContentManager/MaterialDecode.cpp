// Decoding of materials, material functions and particle graphs.

#include "ContentManager/ChunkCursor.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"

namespace KE::AssetChunks {
namespace {

using KAsset::ChunkCursor;
using KAsset::chunkText;
using KAsset::Reader;

// More parameter floats than this are not taken: a material carries at most
// 16 parameters of four floats.
constexpr uint32_t kMaxParamFloats = 64;

void readApprox(ChunkCursor& in, MaterialApprox& approx)
{
    for (float& v : approx.baseColor)
        in.read(v);
    for (float& v : approx.emissive)
        in.read(v);
    in.read(approx.baseColorParam);
    in.read(approx.emissiveParam);
    in.read(approx.metallic);
    in.read(approx.roughness);
    for (auto& layer : approx.layerColors)
        for (float& v : layer)
            in.read(v);
    in.read(approx.layerCount);
}

// A u32 count and that many floats. Up to 64 are read one by one into a list
// of that size (the values the payload lacks stay 0); a larger list is passed
// over whole and leaves the values empty, so the fields after it are still
// read from their own place.
void readParamValues(ChunkCursor& in, std::vector<float>& values)
{
    uint32_t count = 0;
    if (!in.read(count))
        return;
    if (count > kMaxParamFloats) {
        in.skip(uint64_t{count} * 4);
        return;
    }
    values.assign(count, 0.0f);
    for (float& v : values)
        in.read(v);
}

// A payload that ends early or is damaged leaves every later row at its
// default.
void readMaterialFields(const Reader::Chunk& chunk, MaterialAsset& m)
{
    ChunkCursor in(chunk.data, ChunkCursor::Rule::EndAtFirstFailure);
    in.read(m.linkedPath);
    in.read(m.texturePaths);
    for (float& v : m.baseColor)
        in.read(v);
    in.read(m.metallic);
    in.read(m.roughness);
    in.read(m.opacity);
    in.read(m.fragmentSource);
    in.read(m.graphJson);
    readParamValues(in, m.paramValues);
    in.read(m.textureSlotPaths);
    in.read(m.paramNames);
    in.read(m.paramKinds);
    in.read(m.paramRanges);
    in.read(m.paramGroups);
    in.read(m.paramTooltips);
    in.read(m.parentPath);
    in.read(m.paramOverrideNames);
    in.read(m.switchOverrideNames);
    in.read(m.switchOverrideValues);
    in.read(m.blendMode);
    in.read(m.vertexSource);
    in.read(m.layers);
    in.read(m.gbufferFragmentSource);
    readApprox(in, m.approxSurface);
    in.read(m.displacementSource);
}

void readMaterialUuids(const Reader::Chunk& chunk, MaterialAsset& m)
{
    ChunkCursor in(chunk.data);
    in.read(m.linkedUuid.hi);
    in.read(m.linkedUuid.lo);
    in.read(m.textureUuids);
    in.read(m.textureSlotUuids);
}

} // namespace

void decodeMaterial(const Reader& reader, MaterialAsset& out)
{
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagMaterial))
        readMaterialFields(*chunk, out);
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagMaterialUuids))
        readMaterialUuids(*chunk, out);
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagMaterialShaders))
        out.shaderVariants = decodeMaterialShaderVariants(chunk->data);
}

void decodeMaterialFunction(const Reader& reader, MaterialFunctionAsset& out)
{
    out.graphJson = chunkText(reader, KAsset::kTagMaterialFunctionGraph);
}

void decodeParticleGraph(const Reader& reader, ParticleGraphAsset& out)
{
    out.graphJson = chunkText(reader, KAsset::kTagParticleGraph);
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagParticleShaders))
        out.shaderVariants = decodeParticleShaderVariants(chunk->data);
}

} // namespace KE::AssetChunks
