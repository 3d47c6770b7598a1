// Material, material function and particle graph chunks: round trips, the
// exact MTRL layout, short payloads, and parameter lists beyond the cap.

#include "AssetChunkTestSupport.h"
#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ke::test;
using KE::AssetChunks::decodeMaterial;
using KE::AssetChunks::decodeMaterialFunction;
using KE::AssetChunks::decodeParticleGraph;

namespace {

uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// Every saved field set to something other than its default.
MaterialAsset richMaterial(size_t paramCount = 2)
{
    MaterialAsset m;
    m.type = KE::AssetType::Material;
    m.name = "Lava";
    m.path = "Materials/Lava.kasset";
    m.linkedPath = "Shaders/Lit.kasset";
    m.texturePaths = {"Textures/A.kasset", "Textures/B.kasset"};
    m.baseColor = {0.25f, 0.5f, 0.75f};
    m.metallic = 0.125f;
    m.roughness = 0.875f;
    m.opacity = 0.5f;
    m.fragmentSource = "void main() { oColor = vec4(1.0); }";
    m.graphJson = R"({"nextId":1,"version":2})";
    for (size_t i = 0; i < paramCount; ++i) {
        m.paramNames.push_back("P" + std::to_string(i));
        m.paramValues.insert(m.paramValues.end(), {float(i), 1.0f, 2.0f, 3.0f});
        m.paramKinds.push_back(static_cast<uint8_t>(i % 5));
        m.paramRanges.insert(m.paramRanges.end(), {bitsOf(0.0f), bitsOf(float(i) + 1.0f)});
        m.paramGroups.push_back(i % 2 ? "Surface" : "");
        m.paramTooltips.push_back("Tip " + std::to_string(i));
    }
    m.textureSlotPaths = {"Textures/Noise.kasset"};
    m.parentPath = "Materials/Rock.kasset";
    m.paramOverrideNames = {"P0"};
    m.switchOverrideNames = {"UseMoss", "Wet"};
    m.switchOverrideValues = {1, 0};
    m.blendMode = 2;
    m.vertexSource = "    vec3 keWpo = vec3(0.0);";
    m.layers = {"Grass", "Rock"};
    m.gbufferFragmentSource = "void main() { oGB0 = vec4(0.0); }";
    m.approxSurface.baseColor = {0.9f, 0.1f, 0.2f};
    m.approxSurface.emissive = {4, 1, 0};
    m.approxSurface.baseColorParam = 1;
    m.approxSurface.emissiveParam = 0;
    m.approxSurface.metallic = 0.3f;
    m.approxSurface.roughness = 0.7f;
    m.approxSurface.layerColors = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}}};
    m.approxSurface.layerCount = 3;
    m.displacementSource = "// keTess 8.000000 5.000000 40.000000 0.100000\n";
    return m;
}

// The fields a decode fills, compared one by one.
void expectSameMaterial(const MaterialAsset& a, const MaterialAsset& b)
{
    EXPECT_EQ(a.linkedPath, b.linkedPath);
    EXPECT_EQ(a.texturePaths, b.texturePaths);
    EXPECT_EQ(a.linkedUuid, b.linkedUuid);
    EXPECT_EQ(a.textureUuids, b.textureUuids);
    EXPECT_EQ(a.baseColor, b.baseColor);
    EXPECT_EQ(a.metallic, b.metallic);
    EXPECT_EQ(a.roughness, b.roughness);
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.fragmentSource, b.fragmentSource);
    EXPECT_EQ(a.graphJson, b.graphJson);
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(a.domain, b.domain);
    EXPECT_EQ(a.doubleSided, b.doubleSided);
    EXPECT_EQ(a.vertexSource, b.vertexSource);
    EXPECT_EQ(a.displacementSource, b.displacementSource);
    EXPECT_EQ(a.gbufferFragmentSource, b.gbufferFragmentSource);
    EXPECT_EQ(a.approxSurface, b.approxSurface);
    EXPECT_EQ(a.paramValues, b.paramValues);
    EXPECT_EQ(a.paramNames, b.paramNames);
    EXPECT_EQ(a.paramKinds, b.paramKinds);
    EXPECT_EQ(a.paramRanges, b.paramRanges);
    EXPECT_EQ(a.paramGroups, b.paramGroups);
    EXPECT_EQ(a.paramTooltips, b.paramTooltips);
    EXPECT_EQ(a.parentPath, b.parentPath);
    EXPECT_EQ(a.paramOverrideNames, b.paramOverrideNames);
    EXPECT_EQ(a.switchOverrideNames, b.switchOverrideNames);
    EXPECT_EQ(a.switchOverrideValues, b.switchOverrideValues);
    EXPECT_EQ(a.textureSlotPaths, b.textureSlotPaths);
    EXPECT_EQ(a.textureSlotUuids, b.textureSlotUuids);
    EXPECT_EQ(a.layers, b.layers);
    EXPECT_EQ(a.shaderVariants, b.shaderVariants);
}

MaterialAsset decodeMtrl(const KAsset::Bytes& mtrl)
{
    return decodeChunk(decodeMaterial, KAsset::kTagMaterial, mtrl);
}

KAsset::Bytes savedMtrl(const MaterialAsset& m)
{
    return payloadOf(saveAndOpen(m), KAsset::kTagMaterial);
}

} // namespace

TEST(MaterialChunkTests, MaterialRoundTripsWithItsPackAndExportChunks)
{
    MaterialAsset saved = richMaterial();
    saved.linkedUuid = KE::UUID{7, 8};
    saved.textureUuids = {KE::UUID{1, 2}, KE::UUID{3, 4}};
    saved.textureSlotUuids = {KE::UUID{5, 6}};
    KE::MaterialShaderVariant variant;
    variant.backend = KE::RendererBackend::Vulkan;
    variant.vertex = "vs";
    variant.fragment = "fs";
    variant.uiVertex = "ui";
    variant.clusteredFragment = "cfs";
    saved.shaderVariants = {variant};

    const KAsset::Reader reader = saveAndOpen(
        saved, {{KAsset::kTagMaterialUuids,
                 Payload().uuid(saved.linkedUuid).list(saved.textureUuids).list(saved.textureSlotUuids)},
                {KAsset::kTagMaterialShaders, KE::encodeMaterialShaderVariants(saved.shaderVariants)}});
    EXPECT_EQ(tagNames(reader), (std::vector<std::string>{"META", "MTRL", "MTLU", "PSHD"}));
    MaterialAsset decoded;
    decoded.domain = KE::MatDomain::Surface;
    decodeMaterial(reader, decoded);
    saved.domain = KE::MatDomain::UserInterface; // not saved
    saved.doubleSided = true;                    // not saved
    MaterialAsset expected = saved;
    expected.domain = KE::MatDomain::Surface;
    expected.doubleSided = false;
    expectSameMaterial(decoded, expected);
}

TEST(MaterialChunkTests, MaterialPayloadLayout)
{
    MaterialAsset m = richMaterial(1);
    Payload expected;
    expected.str(m.linkedPath).strs(m.texturePaths);
    expected.f32(0.25f).f32(0.5f).f32(0.75f).f32(0.125f).f32(0.875f).f32(0.5f);
    expected.str(m.fragmentSource).str(m.graphJson);
    expected.u32(4).f32(0).f32(1).f32(2).f32(3);
    expected.strs(m.textureSlotPaths).strs(m.paramNames).list(m.paramKinds).list(m.paramRanges);
    expected.strs(m.paramGroups).strs(m.paramTooltips).str(m.parentPath);
    expected.strs(m.paramOverrideNames).strs(m.switchOverrideNames).list(m.switchOverrideValues);
    expected.u8(2).str(m.vertexSource).strs(m.layers).str(m.gbufferFragmentSource);
    expected.f32(0.9f).f32(0.1f).f32(0.2f).f32(4).f32(1).f32(0).i32(1).i32(0).f32(0.3f).f32(0.7f);
    for (const auto& layer : m.approxSurface.layerColors)
        expected.f32(layer[0]).f32(layer[1]).f32(layer[2]);
    expected.u32(3).str(m.displacementSource);
    EXPECT_EQ(savedMtrl(m), expected.bytes());
}

TEST(MaterialChunkTests, ShortMaterialPayloadKeepsTheDefaultsOfEveryLaterField)
{
    const MaterialAsset full = richMaterial();
    const KAsset::Bytes mtrl = savedMtrl(full);
    const size_t approxAt = mtrl.size() - 4 - full.displacementSource.size() - 23 * 4;

    MaterialAsset upToGBuffer = full; // cut before the approximation block
    upToGBuffer.approxSurface = MaterialApprox{};
    upToGBuffer.displacementSource.clear();

    MaterialAsset olderBlock = upToGBuffer; // an older 40-byte approximation block
    olderBlock.approxSurface.baseColor = full.approxSurface.baseColor;
    olderBlock.approxSurface.emissive = full.approxSurface.emissive;
    olderBlock.approxSurface.baseColorParam = full.approxSurface.baseColorParam;
    olderBlock.approxSurface.emissiveParam = full.approxSurface.emissiveParam;
    olderBlock.approxSurface.metallic = full.approxSurface.metallic;
    olderBlock.approxSurface.roughness = full.approxSurface.roughness;

    MaterialAsset withoutDisplacement = full;
    withoutDisplacement.displacementSource.clear();

    MaterialAsset linkedOnly; // cut inside the texture path list
    linkedOnly.linkedPath = full.linkedPath;

    struct Case {
        const char* what;
        size_t length;
        const MaterialAsset& expected;
    };
    const Case cases[] = {
        {"before the approximation", approxAt, upToGBuffer},
        {"older approximation block", approxAt + 40, olderBlock},
        {"inside the displacement code", mtrl.size() - 1, withoutDisplacement},
        {"inside the texture paths", 4 + full.linkedPath.size() + 8 + 6, linkedOnly},
        {"inside the first string", 2, MaterialAsset{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameMaterial(decodeMtrl(KAsset::Bytes(mtrl.begin(), mtrl.begin() + c.length)), c.expected);
    }
}

// A string whose length claims more than remains ends the chunk too: the
// rows after it are not read from the bytes behind its length field.
TEST(MaterialChunkTests, LyingStringLengthKeepsTheDefaultsOfEveryLaterField)
{
    Payload mtrl;
    mtrl.str("Shaders/Lit.kasset").u64(0).f32(0.5f).f32(0.5f).f32(0.5f).f32(1).f32(0.25f).f32(1);
    mtrl.u32(1000).str("").str(""); // fragment source length lies
    mtrl.u32(0).strs({"Textures/Slot.kasset"});
    MaterialAsset expected;
    expected.linkedPath = "Shaders/Lit.kasset";
    expected.baseColor = {0.5f, 0.5f, 0.5f};
    expected.metallic = 1;
    expected.roughness = 0.25f;
    expectSameMaterial(decodeMtrl(mtrl), expected);
}

// The values of more than 16 parameters (64 floats) are not taken, but the
// writer stores them all: the reader must pass over every one of them so the
// fields after the list are read from their own place.
TEST(MaterialChunkTests, OversizedParameterListIsSkippedWholeAndLaterFieldsStillRead)
{
    for (size_t params : {16u, 17u, 40u}) {
        SCOPED_TRACE(params);
        const MaterialAsset saved = richMaterial(params);
        MaterialAsset decoded;
        decodeMaterial(saveAndOpen(saved), decoded);
        MaterialAsset expected = saved;
        if (params > 16)
            expected.paramValues.clear();
        expectSameMaterial(decoded, expected);
    }
}

TEST(MaterialChunkTests, ParameterCountIsReadByTheFloatsThatFit)
{
    // Count 65: nothing is read into the list, the path after it still is.
    Payload over;
    over.str("").u64(0).f32(1).f32(1).f32(1).f32(0).f32(0.5f).f32(1).str("").str("").u32(65);
    for (int i = 0; i < 65; ++i)
        over.f32(9);
    over.strs({"Textures/Slot.kasset"});
    const MaterialAsset skipped = decodeMtrl(over);
    EXPECT_TRUE(skipped.paramValues.empty());
    EXPECT_EQ(skipped.textureSlotPaths, std::vector<std::string>{"Textures/Slot.kasset"});

    // Count 8 with three floats present: a list of 8, the missing ones 0.
    Payload cut;
    cut.str("").u64(0).f32(1).f32(1).f32(1).f32(0).f32(0.5f).f32(1).str("").str("").u32(8).f32(5).f32(6).f32(
        7);
    EXPECT_EQ(decodeMtrl(cut).paramValues, (std::vector<float>{5, 6, 7, 0, 0, 0, 0, 0}));

    // A count that claims more bytes than exist reads nothing after it.
    Payload lying;
    lying.str("").u64(0).f32(1).f32(1).f32(1).f32(0).f32(0.5f).f32(1).str("").str("").u32(0x40000000u);
    lying.strs({"Textures/Slot.kasset"});
    const MaterialAsset m = decodeMtrl(lying);
    EXPECT_TRUE(m.paramValues.empty());
    EXPECT_TRUE(m.textureSlotPaths.empty());
}

TEST(MaterialChunkTests, DamagedPackAndShaderChunksKeepWhatTheyHold)
{
    struct Case {
        const char* what;
        uint32_t tag;
        KAsset::Bytes payload;
        KE::UUID linked;
        size_t textureUuids;
    };
    const Case cases[] = {
        {"UUID cut after its high half", KAsset::kTagMaterialUuids, Payload().u64(5).u32(1), KE::UUID{5, 0},
         0},
        {"UUID list count beyond the payload", KAsset::kTagMaterialUuids,
         Payload().uuid({1, 2}).u64(uint64_t{1} << 40).uuid({3, 4}), KE::UUID{1, 2}, 0},
        {"shader variants cut short", KAsset::kTagMaterialShaders, KAsset::Bytes{0, 3, 9, 1, 200, 0}, {}, 0},
        {"empty", KAsset::kTagMaterialUuids, KAsset::Bytes{}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialAsset m;
        decodeMaterial(containerWith({{c.tag, c.payload}}, KE::AssetType::Material), m);
        EXPECT_EQ(m.linkedUuid, c.linked);
        EXPECT_EQ(m.textureUuids.size(), c.textureUuids);
        EXPECT_TRUE(m.shaderVariants.empty());
        EXPECT_EQ(m.roughness, 0.5f);
        EXPECT_EQ(m.approxSurface, MaterialApprox{});
    }
}

TEST(MaterialChunkTests, MaterialFunctionAndParticleGraphRoundTrip)
{
    MaterialFunctionAsset function;
    function.type = KE::AssetType::MaterialFunction;
    function.path = "Functions/Blend.kasset";
    function.graphJson = R"({"nextId":3,"version":2})";
    const KAsset::Reader functionReader = saveAndOpen(function);
    EXPECT_EQ(tagNames(functionReader), (std::vector<std::string>{"META", "MGRF"}));
    EXPECT_EQ(payloadOf(functionReader, KAsset::kTagMaterialFunctionGraph), bytesOf(function.graphJson));
    MaterialFunctionAsset decodedFunction;
    decodeMaterialFunction(functionReader, decodedFunction);
    EXPECT_EQ(decodedFunction.graphJson, function.graphJson);

    ParticleGraphAsset graph;
    graph.type = KE::AssetType::ParticleGraph;
    graph.path = "Particles/Sparks.kasset";
    graph.graphJson = R"({"emitters":[]})";
    graph.shaderVariants = {{KE::RendererBackend::Metal, "vs", "fs"}, {KE::RendererBackend::OpenGL, "", "f"}};
    const KAsset::Reader graphReader = saveAndOpen(
        graph, {{KAsset::kTagParticleShaders, KE::encodeParticleShaderVariants(graph.shaderVariants)}});
    EXPECT_EQ(tagNames(graphReader), (std::vector<std::string>{"META", "PTGR", "PPSD"}));
    EXPECT_EQ(payloadOf(graphReader, KAsset::kTagParticleGraph), bytesOf(graph.graphJson));
    ParticleGraphAsset decodedGraph;
    decodeParticleGraph(graphReader, decodedGraph);
    EXPECT_EQ(decodedGraph.graphJson, graph.graphJson);
    EXPECT_EQ(decodedGraph.shaderVariants, graph.shaderVariants);

    // An empty graph still writes its (empty) chunk.
    ParticleGraphAsset empty;
    empty.type = KE::AssetType::ParticleGraph;
    EXPECT_EQ(tagNames(saveAndOpen(empty)), (std::vector<std::string>{"META", "PTGR"}));
}

TEST(MaterialChunkTests, RecordOfAnotherTypeIsRefused)
{
    MaterialAsset wrong; // says texture, is a material
    wrong.type = KE::AssetType::Texture;
    KAsset::Writer writer;
    EXPECT_FALSE(KE::AssetChunks::encodeMeshFamily(wrong, writer));
    EXPECT_TRUE(writer.chunks().empty());
}
