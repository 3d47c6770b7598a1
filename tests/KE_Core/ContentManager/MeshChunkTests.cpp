// Static and skeletal mesh chunks: round trips through a saved file, exact
// chunk layouts, and the fix-ups applied when reading (bounds, UVs, sections).

#include "AssetChunkTestSupport.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace ke::test;
using KE::AssetChunks::decodeSkeletalMesh;
using KE::AssetChunks::decodeStaticMesh;
using KE::AssetChunks::ensureMeshUVs;

namespace {

class MeshChunkTests : public LogTest {};

const KE::UUID kMaterialId{0x1122334455667788ULL, 0x99aabbccddeeff00ULL};

KE::MeshSection section(uint32_t first, uint32_t count, const std::string& path = {}, KE::UUID id = {})
{
    return KE::MeshSection{first, count, path, id};
}

// Two quads' worth of separate streams with two sections.
StaticMeshAsset separateMesh()
{
    StaticMeshAsset mesh;
    mesh.type = KE::AssetType::StaticMesh;
    mesh.uuid = KE::UUID::generate();
    mesh.name = "Crate";
    mesh.path = "Meshes/Crate.kasset";
    mesh.materialPath = "Materials/Wood.kasset";
    mesh.materialUuid = kMaterialId;
    mesh.positions = {-1, 0, 2, 3, -4, 5, 0.5f, 7, -8};
    mesh.normals = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    mesh.uvs = {0, 0, 1, 0, 1, 1};
    mesh.indices = {0, 1, 2, 2, 1, 0};
    mesh.sections = {section(0, 3, "Materials/A.kasset"), section(3, 3, "", kMaterialId)};
    mesh.boundsMin = {-1, -4, -8};
    mesh.boundsMax = {3, 7, 5};
    return mesh;
}

StaticMeshAsset interleavedMesh()
{
    StaticMeshAsset mesh;
    mesh.type = KE::AssetType::StaticMesh;
    mesh.path = "Meshes/Cooked.kasset";
    mesh.materialPath = "Materials/Stone.kasset";
    mesh.indices = {0, 1, 2};
    mesh.interleaved = true;
    mesh.vertexCount = 3;
    for (int i = 0; i < 24; ++i)
        mesh.vertexData.push_back(static_cast<float>(i) * 0.25f);
    mesh.boundsMin = {-2, -3, -4};
    mesh.boundsMax = {2, 3, 4};
    return mesh;
}

// The fields both mesh kinds share.
template <class Mesh>
void expectSameStreams(const Mesh& a, const Mesh& b)
{
    EXPECT_EQ(a.materialPath, b.materialPath);
    EXPECT_EQ(a.materialUuid, b.materialUuid);
    EXPECT_EQ(a.sections, b.sections);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.uvs, b.uvs);
}

void expectSameMesh(const StaticMeshAsset& a, const StaticMeshAsset& b)
{
    expectSameStreams(a, b);
    EXPECT_EQ(a.interleaved, b.interleaved);
    EXPECT_EQ(a.vertexData, b.vertexData);
    EXPECT_EQ(a.vertexCount, b.vertexCount);
    EXPECT_EQ(a.boundsMin, b.boundsMin);
    EXPECT_EQ(a.boundsMax, b.boundsMax);
}

StaticMeshAsset decodeStatic(const KAsset::Reader& reader, const std::string& path = "Meshes/Test.kasset")
{
    StaticMeshAsset mesh;
    mesh.path = path;
    decodeStaticMesh(reader, mesh);
    return mesh;
}

KAsset::Bytes floats(const std::vector<float>& values)
{
    return Payload().list(values);
}

} // namespace

TEST_F(MeshChunkTests, StaticMeshWithSeparateStreamsRoundTripsThroughAFile)
{
    const StaticMeshAsset saved = separateMesh();
    const KAsset::Reader reader =
        saveAndOpen(saved, {{KAsset::kTagMeshMaterialUuid, Payload().uuid(kMaterialId)}});
    EXPECT_EQ(tagNames(reader),
              (std::vector<std::string>{"META", "MREF", "MSEC", "INDX", "VERT", "NORM", "TEXC", "MRFU"}));
    expectSameMesh(decodeStatic(reader), saved);
}

TEST_F(MeshChunkTests, InterleavedStaticMeshCarriesOnlyTheVertexBlock)
{
    StaticMeshAsset saved = interleavedMesh();
    saved.positions = {1, 2, 3}; // not saved in the interleaved form
    const KAsset::Reader reader = saveAndOpen(saved);
    EXPECT_EQ(tagNames(reader), (std::vector<std::string>{"META", "MREF", "INDX", "MVBO"}));
    EXPECT_EQ(payloadOf(reader, KAsset::kTagInterleavedVertices),
              Payload().u32(3).f32(-2).f32(-3).f32(-4).f32(2).f32(3).f32(4).list(saved.vertexData).bytes());

    StaticMeshAsset expected = saved;
    expected.positions.clear();
    expected.sections = {section(0, 3, "Materials/Stone.kasset")};
    expectSameMesh(decodeStatic(reader), expected);
}

TEST_F(MeshChunkTests, VertexBlockIsValidOnlyWithEightFloatsPerVertexAndAlwaysHidesTheSeparateStreams)
{
    struct Case {
        uint32_t vertexCount;
        size_t floatCount;
        bool valid;
    };
    for (const Case& c : {Case{10, 80, true}, Case{10, 79, false}, Case{10, 81, false}, Case{0, 8, false}}) {
        SCOPED_TRACE(c.floatCount);
        const std::vector<float> data(c.floatCount, 1.5f);
        const KAsset::Reader reader = containerWith(
            {{KAsset::kTagInterleavedVertices,
              Payload().u32(c.vertexCount).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).list(data)},
             {KAsset::kTagPositions, floats({9, 9, 9})}});
        const StaticMeshAsset mesh = decodeStatic(reader);
        EXPECT_EQ(mesh.interleaved, c.valid);
        // A block that is not valid leaves no vertex data and no count behind.
        EXPECT_EQ(mesh.vertexData.size(), c.valid ? c.floatCount : 0);
        EXPECT_EQ(mesh.vertexCount, c.valid ? c.vertexCount : 0);
        EXPECT_EQ(mesh.boundsMin, (std::array<float, 3>{1, 2, 3}));
        EXPECT_TRUE(mesh.positions.empty());
        EXPECT_TRUE(mesh.uvs.empty());
    }
}

TEST_F(MeshChunkTests, MissingUVsAreProjectedAlongTheDominantNormalAxis)
{
    struct Case {
        std::vector<float> normal; // repeated for every vertex; empty: no normals
        float u, v;                // expected for the vertex (x, y, z) = (1, 2, 3)
    };
    const Case cases[] = {
        {{0, 0, 1}, 1.5f, 2.5f},  {{1, 0, 0}, 3.5f, 2.5f},
        {{0, -1, 0}, 1.5f, 3.5f}, {{0.7f, 0.7f, 0}, 3.5f, 2.5f}, // a tie goes to x
        {{}, 1.5f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal.empty() ? -1.0f : c.normal[0]);
        StaticMeshAsset mesh;
        for (int i = 0; i < 4; ++i) {
            mesh.positions.insert(mesh.positions.end(), {1, 2, 3});
            mesh.normals.insert(mesh.normals.end(), c.normal.begin(), c.normal.end());
        }
        ensureMeshUVs(mesh);
        ASSERT_EQ(mesh.uvs.size(), 8u);
        EXPECT_EQ(mesh.uvs[6], c.u);
        EXPECT_EQ(mesh.uvs[7], c.v);
    }
}

TEST_F(MeshChunkTests, UVsAreKeptOnlyWhenThereAreExactlyTwoPerWholeVertex)
{
    StaticMeshAsset kept;
    kept.positions.assign(12, 0.0f);
    kept.uvs.assign(8, 0.25f);
    ensureMeshUVs(kept);
    EXPECT_EQ(kept.uvs, std::vector<float>(8, 0.25f));

    StaticMeshAsset replaced;
    replaced.positions.assign(12, 0.0f);
    replaced.uvs.assign(6, 0.25f);
    ensureMeshUVs(replaced);
    EXPECT_EQ(replaced.uvs, std::vector<float>(8, 0.5f));

    StaticMeshAsset tooSmall;
    tooSmall.positions = {1, 2};
    ensureMeshUVs(tooSmall);
    EXPECT_TRUE(tooSmall.uvs.empty());
}

TEST_F(MeshChunkTests, BoundsAndUVsIgnoreATrailingPartialVertex)
{
    const KAsset::Reader reader =
        containerWith({{KAsset::kTagPositions, floats({0, 1, 2, 5, -1, 3, 2, 2, -6, 100})}});
    const StaticMeshAsset mesh = decodeStatic(reader);
    EXPECT_EQ(mesh.boundsMin, (std::array<float, 3>{0, -1, -6}));
    EXPECT_EQ(mesh.boundsMax, (std::array<float, 3>{5, 2, 3}));
    EXPECT_EQ(mesh.uvs.size(), 6u);
}

TEST_F(MeshChunkTests, MeshWithoutVertexChunksDecodesEmptyWithOneSection)
{
    const KAsset::Reader reader =
        containerWith({{KAsset::kTagMeshMaterial, Payload().str("Materials/M.kasset")},
                       {KAsset::kTagMeshMaterialUuid, Payload().uuid(kMaterialId)},
                       {KAsset::kTagIndices, Payload().list<uint32_t>({0, 1, 2, 3})}});
    CaptureSink sink;
    const StaticMeshAsset mesh = decodeStatic(reader);
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.uvs.empty());
    EXPECT_EQ(mesh.boundsMin, (std::array<float, 3>{}));
    EXPECT_EQ(mesh.boundsMax, (std::array<float, 3>{}));
    EXPECT_EQ(mesh.sections,
              (std::vector<KE::MeshSection>{section(0, 4, "Materials/M.kasset", kMaterialId)}));
    EXPECT_FALSE(sink.any(KE::LogLevel::Warning)); // no table, no warning
}

TEST_F(MeshChunkTests, SectionTableIsKeptOnlyWhenItCoversTheIndicesExactly)
{
    struct Case {
        std::vector<KE::MeshSection> table;
        uint32_t indexCount;
        bool kept;
    };
    const Case cases[] = {
        {{section(0, 30), section(30, 30)}, 60, true},
        {{section(0, 30), section(30, 30)}, 66, false},
        {{section(0, 30), section(36, 30)}, 66, false},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indexCount);
        const KAsset::Reader reader =
            containerWith({{KAsset::kTagMeshMaterial, Payload().str("Materials/Base.kasset")},
                           {KAsset::kTagMeshSections, KE::encodeMeshSections(c.table)},
                           {KAsset::kTagIndices, Payload().list(std::vector<uint32_t>(c.indexCount, 0))}});
        CaptureSink sink;
        // Distinct paths: the log folds identical repeated lines.
        const std::string path = "Meshes/Rock" + std::to_string(&c - cases) + ".kasset";
        const StaticMeshAsset mesh = decodeStatic(reader, path);
        if (c.kept) {
            EXPECT_EQ(mesh.sections, c.table);
            EXPECT_FALSE(sink.any(KE::LogLevel::Warning));
        } else {
            EXPECT_EQ(mesh.sections,
                      (std::vector<KE::MeshSection>{section(0, c.indexCount, "Materials/Base.kasset")}));
            EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Warning,
                                 "ContentManager: '" + path +
                                     "' carries a section table that does not cover its " +
                                     std::to_string(c.indexCount) + " indices — drawing it as one section"));
        }
    }
}

TEST_F(MeshChunkTests, UndecodableSectionTableFallsBackToOneSection)
{
    const KAsset::Reader reader = containerWith({{KAsset::kTagMeshSections, KAsset::Bytes{1, 0, 0}},
                                                 {KAsset::kTagIndices, Payload().list<uint32_t>({0, 1, 2})}});
    CaptureSink sink;
    SkeletalMeshAsset mesh;
    mesh.path = "Meshes/Hero.kasset";
    decodeSkeletalMesh(reader, mesh);
    EXPECT_EQ(mesh.sections, (std::vector<KE::MeshSection>{section(0, 3)}));
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Warning, "'Meshes/Hero.kasset'"), 1);
}

namespace {

SkeletalMeshAsset skeletalMesh()
{
    SkeletalMeshAsset mesh;
    mesh.type = KE::AssetType::SkeletalMesh;
    mesh.path = "Meshes/Hero.kasset";
    mesh.materialPath = "Materials/Skin.kasset";
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.indices = {0, 1, 2};
    mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.boneIndices = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    mesh.boneWeights = {0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    mesh.sections = {section(0, 3, "Materials/Skin.kasset")};
    SkeletonJoint root{"root", -1, {}};
    SkeletonJoint arm{"arm", 0, {}};
    for (int i = 0; i < 16; ++i) {
        root.inverseBind[i] = i % 5 == 0 ? 1.0f : 0.0f;
        arm.inverseBind[i] = static_cast<float>(i) - 7.5f;
    }
    mesh.joints = {root, arm};
    return mesh;
}

void expectSameSkeletalMesh(const SkeletalMeshAsset& a, const SkeletalMeshAsset& b)
{
    expectSameStreams(a, b);
    EXPECT_EQ(a.boneIndices, b.boneIndices);
    EXPECT_EQ(a.boneWeights, b.boneWeights);
    EXPECT_EQ(a.joints, b.joints);
}

} // namespace

TEST_F(MeshChunkTests, SkeletalMeshRoundTripsWithoutGeneratedUVs)
{
    const SkeletalMeshAsset saved = skeletalMesh(); // no UVs: a skeletal mesh keeps none
    const KAsset::Reader reader =
        saveAndOpen(saved, {{KAsset::kTagMeshMaterialUuid, Payload().uuid(kMaterialId)}});
    EXPECT_EQ(tagNames(reader), (std::vector<std::string>{"META", "MREF", "MSEC", "VERT", "INDX", "NORM",
                                                          "TEXC", "BONE", "BWGT", "SKEL", "MRFU"}));
    SkeletalMeshAsset decoded;
    decodeSkeletalMesh(reader, decoded);
    SkeletalMeshAsset expected = saved;
    expected.materialUuid = kMaterialId;
    expectSameSkeletalMesh(decoded, expected);
}

TEST_F(MeshChunkTests, SkeletonPayloadLayout)
{
    SkeletalMeshAsset mesh = skeletalMesh();
    mesh.joints.resize(1);
    const KAsset::Reader reader = saveAndOpen(mesh);
    Payload expected;
    expected.u32(1).str("root").i32(-1);
    for (float v : mesh.joints[0].inverseBind)
        expected.f32(v);
    EXPECT_EQ(payloadOf(reader, KAsset::kTagSkeleton), expected.bytes());

    mesh.joints.clear();
    EXPECT_EQ(saveAndOpen(mesh).find(KAsset::kTagSkeleton), nullptr);
}

TEST_F(MeshChunkTests, SkeletonCutShortKeepsDefaultJointsForTheMissingTail)
{
    Payload skel;
    skel.u32(3).str("root").i32(-1);
    for (int i = 0; i < 16; ++i)
        skel.f32(1.0f);
    skel.u32(4).str("ar"); // the second joint's name is cut off
    const SkeletalMeshAsset mesh = decodeChunk(decodeSkeletalMesh, KAsset::kTagSkeleton, skel);
    ASSERT_EQ(mesh.joints.size(), 3u);
    EXPECT_EQ(mesh.joints[0].name, "root");
    EXPECT_EQ(mesh.joints[0].inverseBind[15], 1.0f);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(mesh.joints[i].parent, -1);
        EXPECT_EQ(mesh.joints[i].inverseBind, (std::array<float, 16>{}));
    }
}

TEST_F(MeshChunkTests, CutOffJointNameConsumesOnlyItsLength)
{
    Payload skel;
    skel.u32(1).u32(1000).i32(3); // a name length far beyond the payload
    for (int i = 0; i < 16; ++i)
        skel.f32(2.0f);
    const SkeletalMeshAsset mesh = decodeChunk(decodeSkeletalMesh, KAsset::kTagSkeleton, skel);
    ASSERT_EQ(mesh.joints.size(), 1u);
    EXPECT_EQ(mesh.joints[0].name, "");
    EXPECT_EQ(mesh.joints[0].parent, 3);
    EXPECT_EQ(mesh.joints[0].inverseBind[0], 2.0f);
    EXPECT_EQ(mesh.joints[0].inverseBind[15], 2.0f);
}

TEST_F(MeshChunkTests, SkeletonCountFarBeyondThePayloadStaysBounded)
{
    const SkeletalMeshAsset mesh =
        decodeChunk(decodeSkeletalMesh, KAsset::kTagSkeleton, Payload().u32(0xffffffffu).str("root"));
    EXPECT_LE(mesh.joints.size(), 65536u);
    ASSERT_FALSE(mesh.joints.empty());
    EXPECT_EQ(mesh.joints[0].name, "root");
}
