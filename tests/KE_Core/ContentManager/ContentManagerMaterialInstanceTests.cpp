// Material instances derived from their parents (overrides, static switches,
// self-parents, cycles and over-deep chains) and graph materials.

#include "ContentManagerAsyncTestSupport.h"

#include "MaterialGraph/MatApproxSurface.h"
#include "MaterialGraph/MaterialGraphJson.h"

namespace {

using ke::test::makeRecord;
using ke::test::writeAsset;

class MaterialInstanceTest : public ke::test::AsyncContentTest {
protected:
    MaterialAsset material(const std::string& contentPath, const std::string& parentPath = {})
    {
        MaterialAsset m =
            makeRecord<MaterialAsset>(KE::AssetType::Material, KE::UUID::generate(), "M", contentPath);
        m.parentPath = parentPath;
        return m;
    }
    KE::UUID save(const MaterialAsset& m)
    {
        writeAsset(contentDir() / m.path, m);
        return m.uuid;
    }
    const MaterialAsset& loaded(const std::string& contentPath)
    {
        const MaterialAsset* m = cm.getMaterial(cm.idForPath(contentPath));
        EXPECT_NE(m, nullptr) << contentPath;
        static const MaterialAsset none;
        return m ? *m : none;
    }

    static KE::MaterialShaderVariant variant(const std::string& fragment)
    {
        KE::MaterialShaderVariant v;
        v.fragment = fragment;
        return v;
    }
};

TEST_F(MaterialInstanceTest, AnInstanceTakesItsParentsValuesExceptTheOnesItOverrides)
{
    MaterialAsset parent = material("parent.kasset");
    parent.paramNames = {"Tint", "Gloss"};
    parent.paramValues = {1, 1, 1, 1, 0.5f, 0, 0, 0};
    parent.fragmentSource = "parent code";
    parent.baseColor = {0.1f, 0.2f, 0.3f};
    parent.roughness = 0.9f;
    parent.approxSurface.metallic = 0.75f;
    save(parent);
    MaterialAsset child = material("child.kasset", "parent.kasset");
    child.paramNames = {"Tint", "Gloss"};
    child.paramValues = {9, 9, 9, 9, 7, 7, 7, 7};
    child.paramOverrideNames = {"Tint"};
    child.linkedPath = "Shaders/own.kasset";
    child.texturePaths = {"Textures/own.kasset"};
    const KE::UUID childId = save(child);

    ASSERT_EQ(cm.loadAsset("child.kasset"), childId);
    const MaterialAsset& c = loaded("child.kasset");
    EXPECT_EQ(c.paramValues, (std::vector<float>{9, 9, 9, 9, 0.5f, 0, 0, 0}));
    EXPECT_EQ(c.fragmentSource, "parent code");
    EXPECT_EQ(c.baseColor, parent.baseColor);
    EXPECT_EQ(c.roughness, 0.9f);
    EXPECT_EQ(c.approxSurface, parent.approxSurface);
    EXPECT_EQ(c.linkedPath, "Shaders/own.kasset");
    EXPECT_EQ(c.texturePaths, child.texturePaths);
    EXPECT_EQ(c.parentPath, "parent.kasset");

    // The parent changes: its direct instances follow, overrides stay.
    MaterialAsset* p = cm.getMaterialMutable(parent.uuid);
    ASSERT_NE(p, nullptr);
    p->paramValues = {2, 2, 2, 2, 0.25f, 0, 0, 0};
    p->shaderVariants = {variant("compiled")}; // baked variants are not saved with the asset
    cm.syncMaterialInstancesOf("parent.kasset");
    EXPECT_EQ(loaded("child.kasset").paramValues, (std::vector<float>{9, 9, 9, 9, 0.25f, 0, 0, 0}));
    EXPECT_EQ(loaded("child.kasset").shaderVariants, p->shaderVariants) << "no switches: the parent's serve";
}

TEST_F(MaterialInstanceTest, StaticSwitchesGenerateTheInstancesOwnCodeFromTheParentGraph)
{
    MaterialAsset parent = material("parent.kasset");
    const KE::MaterialGraph graph = KE::MaterialGraph::makeDefault();
    parent.graphJson = KE::materialGraphToJson(graph);
    parent.fragmentSource = "parent code";
    parent.paramNames = {"Old"};
    parent.paramValues = {1, 2, 3, 4};
    save(parent);
    MaterialAsset switched = material("switched.kasset", "parent.kasset");
    switched.switchOverrideNames = {"UseDetail"};
    switched.switchOverrideValues = {1};
    save(switched);

    const KE::UUID switchedId = cm.loadAsset("switched.kasset");
    cm.getMaterialMutable(parent.uuid)->shaderVariants = {variant("compiled")};
    cm.getMaterialMutable(switchedId)->shaderVariants = {variant("compiled")};
    cm.syncMaterialInstance(switchedId);
    const MaterialAsset& s = loaded("switched.kasset");
    const KE::MatShaderGen gen = KE::generateFragment(graph, {}, nullptr);
    EXPECT_EQ(s.fragmentSource, gen.fragment);
    EXPECT_EQ(s.paramNames.size(), gen.params.size());
    EXPECT_TRUE(s.shaderVariants.empty()) << "compiled for the parent's code";
    const KE::MatSwitchOverrides switches{{"UseDetail", true}};
    const KE::MatApproxSurface approx = KE::matGraphApproxSurface(graph, &switches);
    EXPECT_EQ(s.approxSurface.baseColor[0], approx.baseColor[0]);
    EXPECT_EQ(s.approxSurface.roughness, approx.roughness);
    EXPECT_EQ(s.approxSurface.baseColorParam, -1);
}

TEST_F(MaterialInstanceTest, AnInstanceOfItselfOnlyKeepsItsOwnValues)
{
    MaterialAsset self = material("self.kasset", "self.kasset");
    self.paramNames = {"A"};
    self.paramValues = {1, 2, 3, 4};
    self.paramOverrideNames = {"A"};
    self.fragmentSource = "own";
    save(self);
    cm.loadAsset("self.kasset");
    const MaterialAsset& m = loaded("self.kasset");
    EXPECT_EQ(m.paramValues, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(m.fragmentSource, "own");
    EXPECT_EQ(capture.count("material-instance chain too deep"), 0);
}

TEST_F(MaterialInstanceTest, AParentCycleEndsAndTakesTheOthersValues)
{
    MaterialAsset a = material("a.kasset", "b.kasset");
    a.paramNames = {"P"};
    a.paramValues = {1, 1, 1, 1};
    MaterialAsset b = material("b.kasset", "a.kasset");
    b.paramNames = {"P"};
    b.paramValues = {2, 2, 2, 2};
    save(a);
    save(b);
    cm.loadAsset("a.kasset");
    EXPECT_TRUE(cm.isLoaded(a.uuid));
    EXPECT_TRUE(cm.isLoaded(b.uuid));
    // b derived from the loaded a; a then from b.
    EXPECT_EQ(loaded("b.kasset").paramValues, a.paramValues);
    EXPECT_EQ(loaded("a.kasset").paramValues, a.paramValues);
    cm.syncMaterialInstance(a.uuid); // a loaded cycle just copies
    cm.syncMaterialInstancesOf("a.kasset");
    EXPECT_EQ(loaded("b.kasset").paramValues, a.paramValues);
}

TEST_F(MaterialInstanceTest, TheTenthNestedSyncIsRefusedAndTheOuterNineComplete)
{
    MaterialAsset master = material("m0.kasset");
    master.paramNames = {"P"};
    master.paramValues = {5, 5, 5, 5};
    save(master);
    for (int i = 1; i <= 10; ++i)
        save(material("m" + std::to_string(i) + ".kasset", "m" + std::to_string(i - 1) + ".kasset"));

    cm.loadAsset("m10.kasset"); // loads m9, m8, ... each syncing as it registers
    EXPECT_EQ(capture.count(KE::Log::Cat::Asset, KE::LogLevel::Warning,
                            "ContentManager: material-instance chain too deep / cyclic — sync aborted"),
              1);
    EXPECT_FALSE(cm.isLoaded(master.uuid)) << "the refused sync never asked for its parent";
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(loaded("m" + std::to_string(i) + ".kasset").paramNames.empty()) << i;

    // On its own the innermost instance derives, and the chain follows.
    cm.syncMaterialInstance(cm.idForPath("m1.kasset"));
    EXPECT_EQ(loaded("m1.kasset").paramValues, master.paramValues);
    cm.syncMaterialInstancesOf("m1.kasset");
    EXPECT_EQ(loaded("m2.kasset").paramValues, master.paramValues);
}

TEST_F(MaterialInstanceTest, AGraphMaterialTakesTheCodeAndParametersOfItsGraph)
{
    MaterialAsset m = material("graph.kasset");
    m.graphJson = KE::materialGraphToJson(KE::MaterialGraph::makeDefault());
    m.fragmentSource = "kept";
    m.paramNames = {"A"};
    m.paramValues = {1, 2, 3, 4};
    const KE::UUID id = save(m);
    cm.loadAsset("graph.kasset");
    cm.regenerateMaterialFromGraph(id);
    // The graph's own code replaces the stored one; the default graph exposes no parameters.
    const KE::MatShaderGen gen = KE::generateFragment(KE::MaterialGraph::makeDefault(), {}, nullptr);
    EXPECT_EQ(cm.getMaterial(id)->fragmentSource, gen.fragment);
    EXPECT_EQ(cm.getMaterial(id)->gbufferFragmentSource, gen.gbufferFragment);
    EXPECT_TRUE(cm.getMaterial(id)->paramNames.empty());
    EXPECT_TRUE(cm.getMaterial(id)->paramValues.empty());
    cm.regenerateMaterialFromGraph(KE::UUID::generate()); // unknown: nothing happens
}

TEST_F(MaterialInstanceTest, GraphFunctionsReadyStartsFetchingEveryMissingRemoteFunction)
{
    KE::MaterialGraph graph = KE::MaterialGraph::makeDefault();
    for (const char* path : {"Fn/remote1.kasset", "Fn/remote2.kasset", "Fn/missing.kasset"}) {
        const int node = graph.addNode(KE::MatNodeType::FunctionCall, 0, 0);
        graph.findNode(node)->payload = path;
    }
    const std::string json = KE::materialGraphToJson(graph);
    EXPECT_TRUE(cm.graphFunctionsReady(json)) << "nothing remote is registered";

    int fetches = 0;
    auto fetch = [&fetches](std::function<void(bool)> done) {
        ++fetches;
        done(false);
    };
    cm.registerRemoteAsset(KE::UUID::generate(), "Fn/remote1.kasset", fetch);
    cm.registerRemoteAsset(KE::UUID::generate(), "Fn/remote2.kasset", fetch);
    EXPECT_FALSE(cm.graphFunctionsReady(json));
    EXPECT_EQ(fetches, 2);
    EXPECT_TRUE(cm.graphFunctionsReady("not json"));
    cm.pollAsyncResults(SIZE_MAX);
}

} // namespace
