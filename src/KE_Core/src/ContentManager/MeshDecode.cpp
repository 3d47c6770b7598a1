// Decoding of static and skeletal meshes, with the fix-ups applied on the way
// in: bounds, generated UVs and the section-table check.

#include "ContentManager/ChunkCursor.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <cmath>

namespace KE::AssetChunks {
namespace {

using KAsset::ChunkCursor;
using KAsset::Reader;

// A joint takes at least a name length, a parent and 16 floats.
constexpr uint64_t kMinJointBytes = 4 + 4 + 16 * 4;

// A whole-payload list (INDX, VERT, NORM, TEXC, BONE, BWGT).
template <class List>
void readList(const Reader& reader, uint32_t tag, List& out)
{
    if (const Reader::Chunk* chunk = reader.find(tag))
        ChunkCursor(chunk->data).read(out);
}

// MREF and MRFU, shared by both mesh kinds.
template <class Mesh>
void readMaterialRef(const Reader& reader, Mesh& mesh)
{
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagMeshMaterial)) {
        ChunkCursor in(chunk->data);
        in.read(mesh.materialPath);
    }
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagMeshMaterialUuid)) {
        ChunkCursor in(chunk->data);
        in.read(mesh.materialUuid.hi);
        in.read(mesh.materialUuid.lo);
    }
}

// Keeps a section table only when it tiles the index list exactly; anything
// else (absent, undecodable, gaps, overlaps, wrong total) becomes one section
// over all indices with the mesh's own material.
template <class Mesh>
void readMeshSections(const Reader& reader, Mesh& mesh)
{
    const Reader::Chunk* chunk = reader.find(KAsset::kTagMeshSections);
    if (chunk) {
        if (decodeMeshSections(chunk->data, mesh.sections) &&
            meshSectionsCover(mesh.sections, mesh.indices.size()))
            return;
        KE_LOG(
            Asset, Warning,
            "ContentManager: '%s' carries a section table that does not cover its %zu indices — drawing it "
            "as one section",
            mesh.path.c_str(), mesh.indices.size());
    }
    MeshSection whole;
    whole.indexCount = static_cast<uint32_t>(mesh.indices.size());
    whole.materialPath = mesh.materialPath;
    whole.materialId = mesh.materialUuid;
    mesh.sections.assign(1, std::move(whole));
}

void readInterleaved(const Reader::Chunk& chunk, StaticMeshAsset& mesh)
{
    ChunkCursor in(chunk.data);
    in.read(mesh.vertexCount);
    for (float& v : mesh.boundsMin)
        in.read(v);
    for (float& v : mesh.boundsMax)
        in.read(v);
    in.read(mesh.vertexData);
    mesh.interleaved = mesh.vertexCount != 0 && mesh.vertexData.size() == uint64_t{8} * mesh.vertexCount;
    if (!mesh.interleaved) {
        // A count the floats do not back must not reach a reader that trusts
        // it: the mesh is left without vertex data.
        mesh.vertexData.clear();
        mesh.vertexCount = 0;
    }
}

// Bounds of every complete x, y, z triple; all zero without positions.
void computeBounds(StaticMeshAsset& mesh)
{
    if (mesh.positions.empty())
        return;
    mesh.boundsMin = {1e30f, 1e30f, 1e30f};
    mesh.boundsMax = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i + 3 <= mesh.positions.size(); i += 3) {
        for (size_t axis = 0; axis < 3; ++axis) {
            mesh.boundsMin[axis] = std::min(mesh.boundsMin[axis], mesh.positions[i + axis]);
            mesh.boundsMax[axis] = std::max(mesh.boundsMax[axis], mesh.positions[i + axis]);
        }
    }
}

// A name whose bytes are cut off consumes only its length field; the parent
// and matrix are then read from the bytes after it.
void readJoint(ChunkCursor& in, SkeletonJoint& joint)
{
    in.read(joint.name);
    in.read(joint.parent);
    for (float& v : joint.inverseBind)
        in.read(v);
}

// Joints the payload does not hold keep their defaults.
void readSkeleton(const Reader& reader, SkeletalMeshAsset& mesh)
{
    const Reader::Chunk* chunk = reader.find(KAsset::kTagSkeleton);
    if (!chunk)
        return;
    ChunkCursor in(chunk->data);
    uint32_t count = 0;
    in.read(count);
    mesh.joints.resize(static_cast<size_t>(in.boundedCount(count, kMinJointBytes)));
    for (SkeletonJoint& joint : mesh.joints)
        readJoint(in, joint);
}

} // namespace

void ensureMeshUVs(StaticMeshAsset& mesh)
{
    if (mesh.positions.size() < 3)
        return;
    const size_t n = mesh.positions.size() / 3;
    if (mesh.uvs.size() == 2 * n)
        return;
    mesh.uvs.assign(2 * n, 0.0f);
    const bool haveNormals = mesh.normals.size() == 3 * n;
    for (size_t i = 0; i < n; ++i) {
        const float x = mesh.positions[3 * i];
        const float y = mesh.positions[3 * i + 1];
        const float z = mesh.positions[3 * i + 2];
        float u = x;
        float v = y;
        if (haveNormals) {
            const float ax = std::fabs(mesh.normals[3 * i]);
            const float ay = std::fabs(mesh.normals[3 * i + 1]);
            const float az = std::fabs(mesh.normals[3 * i + 2]);
            if (ax >= ay && ax >= az) {
                u = z;
                v = y;
            } else if (ay >= az && ay >= ax) {
                u = x;
                v = z;
            }
        }
        mesh.uvs[2 * i] = u + 0.5f;
        mesh.uvs[2 * i + 1] = v + 0.5f;
    }
}

void decodeStaticMesh(const Reader& reader, StaticMeshAsset& out)
{
    readMaterialRef(reader, out);
    readList(reader, KAsset::kTagIndices, out.indices);
    if (const Reader::Chunk* interleaved = reader.find(KAsset::kTagInterleavedVertices)) {
        readInterleaved(*interleaved, out);
    } else {
        readList(reader, KAsset::kTagPositions, out.positions);
        readList(reader, KAsset::kTagNormals, out.normals);
        readList(reader, KAsset::kTagUVs, out.uvs);
        computeBounds(out);
        ensureMeshUVs(out);
    }
    readMeshSections(reader, out);
}

void decodeSkeletalMesh(const Reader& reader, SkeletalMeshAsset& out)
{
    readMaterialRef(reader, out);
    readList(reader, KAsset::kTagPositions, out.positions);
    readList(reader, KAsset::kTagIndices, out.indices);
    readList(reader, KAsset::kTagNormals, out.normals);
    readList(reader, KAsset::kTagUVs, out.uvs);
    readList(reader, KAsset::kTagBoneIndices, out.boneIndices);
    readList(reader, KAsset::kTagBoneWeights, out.boneWeights);
    readSkeleton(reader, out);
    readMeshSections(reader, out);
}

} // namespace KE::AssetChunks
