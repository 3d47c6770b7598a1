// Damaged chunk payloads of every mesh-family type: each decodes without a
// crash or an allocation beyond the bytes present, and leaves defaults where
// the payload held nothing usable.

#include "AssetChunkTestSupport.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"

#include <gtest/gtest.h>

using namespace ke::test;
using namespace KE::AssetChunks;

namespace {

struct TypeCase {
    const char* name;
    std::vector<uint32_t> tags;
    void (*decode)(const KAsset::Reader&);
};

void decodeStatic(const KAsset::Reader& r)
{
    StaticMeshAsset m;
    decodeStaticMesh(r, m);
    ASSERT_EQ(m.sections.size(), 1u); // always drawable as one section
    EXPECT_EQ(m.sections[0].indexCount, m.indices.size());
    if (m.interleaved) {
        EXPECT_EQ(m.vertexData.size(), uint64_t{8} * m.vertexCount);
    } else {
        EXPECT_TRUE(m.vertexData.empty());
        EXPECT_EQ(m.vertexCount, 0u);
    }
}

void decodeSkeletal(const KAsset::Reader& r)
{
    SkeletalMeshAsset m;
    decodeSkeletalMesh(r, m);
    ASSERT_EQ(m.sections.size(), 1u);
    EXPECT_LE(m.joints.size(), 65536u);
}

void decodeTex(const KAsset::Reader& r)
{
    TextureAsset t;
    decodeTexture(r, t);
    EXPECT_GE(t.mipCount, 1u);
    EXPECT_GE(t.layerCount, 1u);
}

void decodeMat(const KAsset::Reader& r)
{
    MaterialAsset m;
    decodeMaterial(r, m);
    EXPECT_LE(m.paramValues.size(), 64u);
}

void decodeFunction(const KAsset::Reader& r)
{
    MaterialFunctionAsset f;
    decodeMaterialFunction(r, f);
}

void decodeParticles(const KAsset::Reader& r)
{
    ParticleGraphAsset p;
    decodeParticleGraph(r, p);
}

} // namespace

TEST(MeshChunkDamageTests, EveryDamagedPayloadOfEveryTagDecodesToARegistrableRecord)
{
    using namespace KAsset;
    const TypeCase types[] = {
        {"static mesh",
         {kTagMeshMaterial, kTagMeshMaterialUuid, kTagMeshSections, kTagIndices, kTagInterleavedVertices,
          kTagPositions, kTagNormals, kTagUVs},
         decodeStatic},
        {"skeletal mesh",
         {kTagMeshMaterial, kTagMeshMaterialUuid, kTagMeshSections, kTagIndices, kTagPositions, kTagNormals,
          kTagUVs, kTagBoneIndices, kTagBoneWeights, kTagSkeleton},
         decodeSkeletal},
        {"texture", {kTagTextureInfo, kTagPixels}, decodeTex},
        {"material", {kTagMaterial, kTagMaterialUuids, kTagMaterialShaders}, decodeMat},
        {"material function", {kTagMaterialFunctionGraph}, decodeFunction},
        {"particle graph", {kTagParticleGraph, kTagParticleShaders}, decodeParticles},
    };
    for (const TypeCase& type : types) {
        for (uint32_t tag : type.tags) {
            forEachDamagedContainer({{tag, {}}}, KE::AssetType::StaticMesh,
                                    [&](const KAsset::Reader& reader, const std::string& what) {
                                        SCOPED_TRACE(std::string(type.name) + ", " + what);
                                        type.decode(reader);
                                    });
        }
    }
}

TEST(MeshChunkDamageTests, DamagedListsLeaveTheirFieldsEmptyAndTheRestIntact)
{
    const KAsset::Reader reader =
        containerWith({{KAsset::kTagMeshMaterial, Payload().u32(100).u32(0)}, // length beyond the payload
                       {KAsset::kTagIndices, Payload().u64(10).u32(1).u32(2).u32(3)},
                       {KAsset::kTagPositions, Payload().list<float>({1, 2, 3})},
                       {KAsset::kTagNormals, Payload().u64(uint64_t{1} << 62)}});
    StaticMeshAsset mesh;
    decodeStaticMesh(reader, mesh);
    EXPECT_TRUE(mesh.materialPath.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_EQ(mesh.positions, (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_EQ(mesh.uvs, (std::vector<float>{1.5f, 2.5f}));
}
