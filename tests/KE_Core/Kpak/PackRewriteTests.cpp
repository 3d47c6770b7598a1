// Rewriting assets for archives: paths become ids, materials get their
// graph's approximation (their own or an ancestor's), shaders are baked when
// asked, and everything else passes through untouched.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/DocumentChunkTags.h"
#include "ContentManager/DocumentFamilyDecode.h"
#include "ContentManager/MeshFamilyDecode.h"
#include "ContentManager/MeshSections.h"
#include "Kpak/KpakFormat.h"
#include "Kpak/PackRewrite.h"
#include "MaterialGraph/MaterialGraphJson.h"

#include "PackTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ke::test;
using KE::AssetType;
using KE::UUID;
using Refs = std::vector<std::pair<std::string, UUID>>;

const UUID kTexA{10, 1}, kTexB{10, 2}, kMat{10, 3};

const Kpak::PackPathMap kPaths = {
    {"Textures/A.kasset", kTexA}, {"Textures/B.kasset", kTexB}, {"Materials/M.kasset", kMat}};

Bytes encode(const RuntimeAsset& asset)
{
    KAsset::Writer w;
    EXPECT_TRUE(encodeAssetChunks(asset, w));
    return w.toBytes(static_cast<uint16_t>(asset.type));
}

Bytes rewrite(const Bytes& in, Kpak::PackDeps& deps, const Kpak::PackSettings& settings = {},
              const Kpak::PackByteMap& bytes = {})
{
    return Kpak::rewriteRefsForPack(in, kPaths, settings, bytes, deps);
}

template <class Record>
Record decoded(const Bytes& image, void (*decode)(const KAsset::Reader&, Record&))
{
    KAsset::Reader r;
    EXPECT_TRUE(r.openData(image));
    Record out;
    decode(r, out);
    return out;
}

// A graph whose Output takes a constant base colour.
std::string colourGraph(float r, float g, float b)
{
    KE::MaterialGraph graph;
    const int output = graph.addNode(KE::MatNodeType::Output, 0, 0);
    const int colour = graph.addNode(KE::MatNodeType::ConstColor, 0, 0);
    KE::MatGraphNode* node = graph.findNode(colour);
    node->params[0] = r;
    node->params[1] = g;
    node->params[2] = b;
    EXPECT_TRUE(graph.connect(colour, 0, output, 0));
    return KE::materialGraphToJson(graph);
}

MaterialAsset material(UUID id, const std::string& parent = {}, const std::string& graph = {})
{
    MaterialAsset m;
    m.type = AssetType::Material;
    m.uuid = id;
    m.name = "M";
    m.parentPath = parent;
    m.graphJson = graph;
    m.paramNames = {"Tint"};
    m.paramValues = {1, 2, 3, 4};
    m.vertexSource = "vertex code";
    m.displacementSource = "displacement";
    m.approxSurface.roughness = 0.9f;
    return m;
}

TEST(PackRewrite, AssetsWithoutReferencesPassThroughByteForByte)
{
    const Bytes inputs[] = {
        textureImage({1, 1}, 2, 2, Bytes(16, 7)),
        container(AssetType::Audio, {1, 2}, "a", {{KAsset::fourcc("AUMI"), Bytes(12, 1)}}),
        Bytes{'K', 'A', 'S', 'T', 0, 0},
        Bytes(),
    };
    for (const Bytes& in : inputs) {
        Kpak::PackDeps deps;
        EXPECT_EQ(rewrite(in, deps), in);
        EXPECT_TRUE(deps.refs.empty());
    }
}

TEST(PackRewrite, MeshMaterialPathsBecomeIds)
{
    StaticMeshAsset mesh;
    mesh.type = AssetType::StaticMesh;
    mesh.uuid = {1, 1};
    mesh.materialPath = "Outside/Nowhere.kasset";
    mesh.sections = {{0, 3, "Materials/M.kasset", {}}, {3, 3, "", {}}, {6, 3, "Materials/Gone.kasset", {}}};
    mesh.positions = {0, 0, 0};
    Kpak::PackDeps deps;
    const Bytes out = rewrite(encode(mesh), deps);

    bool hasPath = true;
    chunkOf(out, KAsset::kTagMeshMaterial, &hasPath);
    EXPECT_FALSE(hasPath);
    EXPECT_EQ(chunkOf(out, KAsset::kTagMeshMaterialUuid), Bytes(16, 0));
    std::vector<KE::MeshSection> sections;
    ASSERT_TRUE(KE::decodeMeshSections(chunkOf(out, KAsset::kTagMeshSections), sections));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].materialId, kMat);
    EXPECT_TRUE(sections[1].materialId.isNull());
    EXPECT_TRUE(sections[2].materialId.isNull());
    for (const auto& s : sections)
        EXPECT_TRUE(s.materialPath.empty());
    // In chunk order: MREF, then the sections.
    EXPECT_EQ(
        deps.refs,
        (Refs{{"Outside/Nowhere.kasset", {}}, {"Materials/M.kasset", kMat}, {"Materials/Gone.kasset", {}}}));

    // The runtime decoder reads the id in place of the path.
    mesh.materialPath = "Materials/M.kasset";
    const StaticMeshAsset loaded = decoded(rewrite(encode(mesh), deps), &KE::AssetChunks::decodeStaticMesh);
    EXPECT_EQ(loaded.materialUuid, kMat);
    EXPECT_TRUE(loaded.materialPath.empty());
}

TEST(PackRewrite, SceneReferencesBecomeOneIdList)
{
    Bytes refs;
    KAsset::Writer::appendVec(
        refs, std::vector<std::string>{"Textures/B.kasset", "Missing.kasset", "Textures/A.kasset"});
    const Bytes scene = container(AssetType::Scene, {2, 1}, "S.kasset",
                                  {{KAsset::kTagSceneRefs, refs}, {KAsset::fourcc("SCJS"), Bytes{'{', '}'}}});
    Kpak::PackDeps deps;
    const Bytes out = rewrite(scene, deps);
    const Bytes ids = chunkOf(out, KAsset::kTagSceneRefUuids);
    EXPECT_EQ(ids.size(), 56u);
    bool hasPaths = true;
    chunkOf(out, KAsset::kTagSceneRefs, &hasPaths);
    EXPECT_FALSE(hasPaths);
    uint64_t at = 0;
    std::vector<UUID> list;
    ASSERT_TRUE(KAsset::Reader::readVec(ids, at, list));
    EXPECT_EQ(list, (std::vector<UUID>{kTexB, {}, kTexA}));
    EXPECT_EQ(tagsOf(out).back(), KAsset::fourcc("SCJS")) << "other chunks keep their order";
}

TEST(PackRewrite, MaterialsLoseTheirPathsAndTakeTheGraphsApproximation)
{
    MaterialAsset m = material({3, 1}, {}, colourGraph(0.2f, 0.4f, 0.6f));
    m.linkedPath = "Materials/M.kasset";
    m.texturePaths = {"Textures/A.kasset", "Textures/Lost.kasset"};
    m.textureSlotPaths = {"Textures/B.kasset"};
    Kpak::PackDeps deps;
    const Bytes out = rewrite(encode(m), deps);
    EXPECT_EQ(tagsOf(out),
              (std::vector<uint32_t>{KAsset::kTagMeta, KAsset::kTagMaterial, KAsset::kTagMaterialUuids}));

    const MaterialAsset r = decoded(out, &KE::AssetChunks::decodeMaterial);
    EXPECT_TRUE(r.linkedPath.empty());
    EXPECT_TRUE(r.texturePaths.empty());
    EXPECT_TRUE(r.textureSlotPaths.empty());
    EXPECT_EQ(r.linkedUuid, kMat);
    EXPECT_EQ(r.textureUuids, (std::vector<UUID>{kTexA, {}}));
    EXPECT_EQ(r.textureSlotUuids, (std::vector<UUID>{kTexB}));
    // Everything else survives, the rows after the block included.
    EXPECT_EQ(r.graphJson, m.graphJson);
    EXPECT_EQ(r.paramNames, m.paramNames);
    EXPECT_EQ(r.paramValues, m.paramValues);
    EXPECT_EQ(r.vertexSource, "vertex code");
    EXPECT_EQ(r.displacementSource, "displacement");
    EXPECT_FLOAT_EQ(r.approxSurface.baseColor[0], 0.2f);
    EXPECT_FLOAT_EQ(r.approxSurface.baseColor[2], 0.6f);
    EXPECT_FLOAT_EQ(r.approxSurface.roughness, 0.5f) << "from the graph, not the stale block";
    EXPECT_EQ(r.approxSurface.baseColorParam, -1);
    EXPECT_EQ(deps.refs.size(), 4u);
    EXPECT_TRUE(deps.parents.empty());

    // A graph that does not parse keeps the stored block.
    MaterialAsset broken = material({3, 2}, {}, "not json");
    const MaterialAsset kept = decoded(rewrite(encode(broken), deps), &KE::AssetChunks::decodeMaterial);
    EXPECT_FLOAT_EQ(kept.approxSurface.roughness, 0.9f);
    EXPECT_EQ(kept.displacementSource, "displacement");
}

TEST(PackRewrite, InstancesTakeTheirNearestAncestorsGraph)
{
    const Bytes graphMaterial = encode(material({4, 1}, {}, colourGraph(0.1f, 0.7f, 0.3f)));
    const Bytes middle = encode(material({4, 2}, "G.kasset"));
    const Bytes upper = encode(material({4, 3}, "Middle.kasset"));
    const Bytes selfParent = encode(material({4, 4}, "Self.kasset"));
    const Kpak::PackByteMap bytes = {{"G.kasset", &graphMaterial},
                                     {"Middle.kasset", &middle},
                                     {"Upper.kasset", &upper},
                                     {"Self.kasset", &selfParent}};
    auto hash = [](const Bytes& b) { return Kpak::hash64ForVersion(3, b.data(), b.size()); };

    Kpak::PackDeps deps;
    const MaterialAsset r = decoded(rewrite(encode(material({4, 9}, "Upper.kasset")), deps, {}, bytes),
                                    &KE::AssetChunks::decodeMaterial);
    EXPECT_FLOAT_EQ(r.approxSurface.baseColor[1], 0.7f);
    EXPECT_EQ(deps.parents,
              (std::vector<std::pair<std::string, uint64_t>>{{"Upper.kasset", hash(upper)},
                                                             {"Middle.kasset", hash(middle)},
                                                             {"G.kasset", hash(graphMaterial)}}));

    // A parent outside the build ends the walk with hash 0; a parent that is its own parent ends it too.
    struct Case {
        std::string parent;
        std::vector<std::pair<std::string, uint64_t>> parents;
    };
    for (const Case& c : {Case{"Elsewhere.kasset", {{"Elsewhere.kasset", 0}}},
                          Case{"Self.kasset", {{"Self.kasset", hash(selfParent)}}}}) {
        SCOPED_TRACE(c.parent);
        Kpak::PackDeps walk;
        const MaterialAsset stale = decoded(rewrite(encode(material({4, 8}, c.parent)), walk, {}, bytes),
                                            &KE::AssetChunks::decodeMaterial);
        EXPECT_EQ(walk.parents, c.parents);
        EXPECT_FLOAT_EQ(stale.approxSurface.roughness, 0.9f) << "no graph: the block stays";
    }
}

TEST(PackRewrite, ShadersAreBakedOnlyForATarget)
{
    MaterialAsset m = material({5, 1});
    m.fragmentSource = "fragment code";
    Bytes particle =
        container(AssetType::ParticleGraph, {5, 2}, "", {{KAsset::kTagParticleGraph, bytesOf("{graph}")}});
    int calls = 0;
    Kpak::PackSettings settings;
    settings.bakeMaterialShader = [&](const std::string& frag, const std::string& vert, uint32_t target) {
        ++calls;
        return bytesOf(frag + "|" + vert + "|" + std::to_string(target));
    };
    settings.bakeParticleShader = [&](const std::string& graph, uint32_t target) {
        ++calls;
        return bytesOf(graph + std::to_string(target));
    };
    Kpak::PackDeps deps;
    EXPECT_FALSE(tagsOf(rewrite(encode(m), deps, settings)).back() == KAsset::kTagMaterialShaders);
    EXPECT_EQ(
        rewrite(particle, deps, settings),
        container(AssetType::ParticleGraph, {5, 2}, "", {{KAsset::kTagParticleGraph, bytesOf("{graph}")}}));
    EXPECT_EQ(calls, 0);

    settings.shaderTarget = 7;
    const Bytes baked = rewrite(encode(m), deps, settings);
    EXPECT_EQ(chunkOf(baked, KAsset::kTagMaterialShaders), bytesOf("fragment code|vertex code|7"));
    EXPECT_EQ(tagsOf(baked).back(), KAsset::kTagMaterialShaders);
    const Bytes bakedParticle = rewrite(particle, deps, settings);
    EXPECT_EQ(tagsOf(bakedParticle), (std::vector<uint32_t>{KAsset::kTagMeta, KAsset::kTagParticleGraph,
                                                            KAsset::kTagParticleShaders}));
    EXPECT_EQ(chunkOf(bakedParticle, KAsset::kTagParticleShaders), bytesOf("{graph}7"));

    // An empty bake adds nothing.
    settings.bakeParticleShader = [](const std::string&, uint32_t) { return Bytes(); };
    EXPECT_EQ(tagsOf(rewrite(particle, deps, settings)).size(), 2u);
}

TEST(PackRewrite, EqualInputsGiveEqualBytes)
{
    MaterialAsset m = material({6, 1}, {}, colourGraph(1, 0, 0));
    m.texturePaths = {"Textures/A.kasset"};
    Kpak::PackDeps a, b;
    EXPECT_EQ(rewrite(encode(m), a), rewrite(encode(m), b));
    EXPECT_EQ(a.refs, b.refs);
}

// A damaged MTRL keeps what could not be read as it was, and a block is only
// replaced where the rows before it were all read.
TEST(PackRewrite, ShortMaterialRowsAreKeptInPlace)
{
    Bytes mtrl;
    KAsset::Writer::appendString(mtrl, "Materials/M.kasset");
    KAsset::Writer::appendVec(mtrl, std::vector<std::string>{"Textures/A.kasset"});
    mtrl.insert(mtrl.end(), {1, 2, 3}); // row 3 cut short
    Kpak::PackDeps deps;
    const Bytes out =
        rewrite(container(AssetType::Material, {7, 1}, "", {{KAsset::kTagMaterial, mtrl}}), deps);
    Bytes expected;
    KAsset::Writer::appendU32(expected, 0);
    KAsset::Writer::appendU64(expected, 0);
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(chunkOf(out, KAsset::kTagMaterial), expected);
    EXPECT_EQ(deps.refs, (Refs{{"Materials/M.kasset", kMat}, {"Textures/A.kasset", kTexA}}));
}

} // namespace
