// Chunk encoders of the mesh family: static and skeletal meshes, textures,
// materials, material functions and particle graphs. Only the chunks a save
// carries are written here; the packed-content references (MRFU, MTLU) and the
// compiled shader variants (PSHD, PPSD) are added by the pack and export steps.

#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/ChunkEncode.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MaterialAssets.h"
#include "ContentManager/MeshAssets.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/ParticleGraphAsset.h"
#include "ContentManager/TextureAsset.h"

namespace KE::AssetChunks {
namespace {

using KAsset::Bytes;
using W = KAsset::Writer;

void addString(W& writer, uint32_t tag, const std::string& text)
{
    Bytes payload;
    W::appendString(payload, text);
    writer.addChunk(tag, std::move(payload));
}

template <class List>
void addList(W& writer, uint32_t tag, const List& values)
{
    Bytes payload;
    payload.reserve(8 + values.size() * sizeof(typename List::value_type));
    W::appendVec(payload, values);
    writer.addChunk(tag, std::move(payload));
}

// MREF and, when there is one, the section table: how both mesh kinds begin.
template <class Mesh>
void addMeshHead(W& writer, const Mesh& mesh)
{
    addString(writer, KAsset::kTagMeshMaterial, mesh.materialPath);
    if (!mesh.sections.empty())
        writer.addChunk(KAsset::kTagMeshSections, encodeMeshSections(mesh.sections));
}

void encodeStaticMesh(const StaticMeshAsset& mesh, W& writer)
{
    addMeshHead(writer, mesh);
    addList(writer, KAsset::kTagIndices, mesh.indices);
    if (mesh.interleaved) {
        Bytes payload;
        payload.reserve(4 + 24 + 8 + mesh.vertexData.size() * 4);
        W::appendU32(payload, mesh.vertexCount);
        for (float v : mesh.boundsMin)
            W::appendFloat(payload, v);
        for (float v : mesh.boundsMax)
            W::appendFloat(payload, v);
        W::appendVec(payload, mesh.vertexData);
        writer.addChunk(KAsset::kTagInterleavedVertices, std::move(payload));
    } else {
        addList(writer, KAsset::kTagPositions, mesh.positions);
        addList(writer, KAsset::kTagNormals, mesh.normals);
        addList(writer, KAsset::kTagUVs, mesh.uvs);
    }
}

void encodeSkeletalMesh(const SkeletalMeshAsset& mesh, W& writer)
{
    addMeshHead(writer, mesh);
    addList(writer, KAsset::kTagPositions, mesh.positions);
    addList(writer, KAsset::kTagIndices, mesh.indices);
    addList(writer, KAsset::kTagNormals, mesh.normals);
    addList(writer, KAsset::kTagUVs, mesh.uvs);
    addList(writer, KAsset::kTagBoneIndices, mesh.boneIndices);
    addList(writer, KAsset::kTagBoneWeights, mesh.boneWeights);
    if (mesh.joints.empty())
        return;
    Bytes payload;
    W::appendU32(payload, static_cast<uint32_t>(mesh.joints.size()));
    for (const SkeletonJoint& joint : mesh.joints) {
        W::appendString(payload, joint.name);
        W::appendI32(payload, joint.parent);
        for (float v : joint.inverseBind)
            W::appendFloat(payload, v);
    }
    writer.addChunk(KAsset::kTagSkeleton, std::move(payload));
}

void encodeTexture(const TextureAsset& texture, W& writer)
{
    Bytes info;
    W::appendU32(info, texture.width);
    W::appendU32(info, texture.height);
    W::appendU32(info, texture.channels);
    W::appendU32(info, texture.mipCount);
    W::appendU8(info, static_cast<uint8_t>(texture.format));
    W::appendU8(info, texture.srgb ? 1 : 0);
    if (texture.layerCount > 1)
        W::appendU32(info, texture.layerCount);
    writer.addChunk(KAsset::kTagTextureInfo, std::move(info));
    addRaw(writer, KAsset::kTagPixels, texture.pixels);
}

void appendApprox(Bytes& out, const MaterialApprox& approx)
{
    for (float v : approx.baseColor)
        W::appendFloat(out, v);
    for (float v : approx.emissive)
        W::appendFloat(out, v);
    W::appendI32(out, approx.baseColorParam);
    W::appendI32(out, approx.emissiveParam);
    W::appendFloat(out, approx.metallic);
    W::appendFloat(out, approx.roughness);
    for (const auto& layer : approx.layerColors)
        for (float v : layer)
            W::appendFloat(out, v);
    W::appendU32(out, approx.layerCount);
}

// The parameter values are written whole, even beyond the 64 floats a reader
// takes; readers skip an oversized list as a block.
void encodeMaterial(const MaterialAsset& m, W& writer)
{
    Bytes out;
    W::appendString(out, m.linkedPath);
    W::appendVec(out, m.texturePaths);
    for (float v : m.baseColor)
        W::appendFloat(out, v);
    W::appendFloat(out, m.metallic);
    W::appendFloat(out, m.roughness);
    W::appendFloat(out, m.opacity);
    W::appendString(out, m.fragmentSource);
    W::appendString(out, m.graphJson);
    W::appendU32(out, static_cast<uint32_t>(m.paramValues.size()));
    for (float v : m.paramValues)
        W::appendFloat(out, v);
    W::appendVec(out, m.textureSlotPaths);
    W::appendVec(out, m.paramNames);
    W::appendVec(out, m.paramKinds);
    W::appendVec(out, m.paramRanges);
    W::appendVec(out, m.paramGroups);
    W::appendVec(out, m.paramTooltips);
    W::appendString(out, m.parentPath);
    W::appendVec(out, m.paramOverrideNames);
    W::appendVec(out, m.switchOverrideNames);
    W::appendVec(out, m.switchOverrideValues);
    W::appendU8(out, m.blendMode);
    W::appendString(out, m.vertexSource);
    W::appendVec(out, m.layers);
    W::appendString(out, m.gbufferFragmentSource);
    appendApprox(out, m.approxSurface);
    W::appendString(out, m.displacementSource);
    writer.addChunk(KAsset::kTagMaterial, std::move(out));
}

void encodeMaterialFunction(const MaterialFunctionAsset& function, W& writer)
{
    addRaw(writer, KAsset::kTagMaterialFunctionGraph, function.graphJson);
}

void encodeParticleGraph(const ParticleGraphAsset& graph, W& writer)
{
    addRaw(writer, KAsset::kTagParticleGraph, graph.graphJson);
}

} // namespace

bool encodeMeshFamily(const RuntimeAsset& asset, KAsset::Writer& writer)
{
    switch (asset.type) {
    case AssetType::StaticMesh:
        return encodeAs<StaticMeshAsset>(asset, writer, encodeStaticMesh);
    case AssetType::SkeletalMesh:
        return encodeAs<SkeletalMeshAsset>(asset, writer, encodeSkeletalMesh);
    case AssetType::Texture:
        return encodeAs<TextureAsset>(asset, writer, encodeTexture);
    case AssetType::Material:
        return encodeAs<MaterialAsset>(asset, writer, encodeMaterial);
    case AssetType::MaterialFunction:
        return encodeAs<MaterialFunctionAsset>(asset, writer, encodeMaterialFunction);
    case AssetType::ParticleGraph:
        return encodeAs<ParticleGraphAsset>(asset, writer, encodeParticleGraph);
    default:
        return false;
    }
}

} // namespace KE::AssetChunks
