#include "PrefabTestSupport.h"

#include "SceneSerializer/ComponentCodec.h"

#include "ContentManager/ContentManager.h"

using json = nlohmann::json;
using Report = SceneSerializer::PrefabSyncReport;

namespace {

entt::entity findChild(KestrixWorld& w, entt::entity parent, const char* name)
{
    for (const entt::entity c : w.registry.get<HierarchyComponent>(parent).children)
        if (w.registry.get<NameComponent>(c).name == name)
            return c;
    return entt::null;
}

// Instances from old scenes carry an asset and nothing else.
class PrefabAdoption : public ke::test::PrefabTest {
protected:
    entt::entity placeLegacy()
    {
        const entt::entity root = serializer.instantiatePrefab(world, payload(), entt::null, false);
        world.registry.emplace<PrefabInstanceComponent>(root, PrefabInstanceComponent{kAsset, {}, {}});
        return root;
    }
    // Names and components (but the instance's own) of the root and its children.
    json stateOf(entt::entity root)
    {
        json state = json::array();
        std::vector<entt::entity> entities{root};
        for (const entt::entity c : childrenOf(root))
            entities.push_back(c);
        for (const entt::entity e : entities) {
            json components = serializeComponents(world.registry, e);
            components.erase("prefab");
            state.push_back({nameOf(e), components});
        }
        return state;
    }
    bool sync(entt::entity root, Report& report)
    {
        return serializer.syncPrefabInstance(world, root, payload(), &report);
    }
};

TEST_F(PrefabAdoption, DifferencesTheInstanceShowsBecomeWholeComponentOverrides)
{
    struct Case {
        const char* name;
        void (*edit)(KestrixWorld& w, entt::entity root);
        std::vector<std::string> overrides;
    };
    const std::vector<Case> cases{
        {"identical", [](KestrixWorld&, entt::entity) {}, {}},
        {"a child's light differs",
         [](KestrixWorld& w, entt::entity root) {
             w.registry.get<LightComponent>(findChild(w, root, "Lamp")).intensity = 7.0f;
         },
         {"2:light:"}},
        {"the root moved and was renamed",
         [](KestrixWorld& w, entt::entity root) {
             w.registry.get<TransformComponent>(root).position.x = 40.0f;
             w.renameEntity(root, "Rig 2");
         },
         {"1:__name:"}},
        {"a child gained and lost components",
         [](KestrixWorld& w, entt::entity root) {
             const entt::entity crateE = findChild(w, root, "Crate");
             w.registry.remove<MeshComponent>(crateE);
             w.registry.emplace<LightComponent>(crateE);
         },
         {"3:mesh:", "3:light:"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        world.clear();
        const entt::entity root = placeLegacy();
        test.edit(world, root);
        const json before = stateOf(root);
        Report report;
        ASSERT_TRUE(sync(root, report));
        EXPECT_EQ(overridesText(root), test.overrides);
        EXPECT_EQ(report.overridesAdopted, test.overrides.size());
        EXPECT_EQ(report.componentsApplied + report.componentsRemoved + report.entitiesCreated, 0u);
        // Every record matched its entity, and the instance kept its values.
        for (const KE::UUID& record : {kRootRecord, kLampRecord, kCrateRecord})
            EXPECT_NE(boundTo(root, record), entt::null);
        EXPECT_EQ(stateOf(root), before);
    }
}

TEST_F(PrefabAdoption, UnmatchedRecordsAreRemovedHereAndOddChildrenAddedHere)
{
    // A missing child and a renamed child: both records stay unmatched.
    entt::entity root = placeLegacy();
    world.destroyEntity(childNamed(root, "Lamp"));
    world.renameEntity(childNamed(root, "Crate"), "Box");
    Report report;
    ASSERT_TRUE(sync(root, report));
    EXPECT_EQ(report.entitiesCreated, 0u);
    EXPECT_TRUE(hasBindingFor(root, kLampRecord));
    EXPECT_EQ(boundTo(root, kLampRecord), entt::null);
    EXPECT_EQ(boundTo(root, kCrateRecord), entt::null);
    EXPECT_TRUE(instanceOf(root).overrides.empty());
    EXPECT_EQ(nameOf(childNamed(root, "Box")), "Box");
    EXPECT_EQ(serializer.prefabAddedHereCount(world, root), 1u);
    EXPECT_EQ(serializer.prefabRemovedHereCount(world, root), 2u);

    // Siblings named alike in the prefab are never matched.
    world.clear();
    author.renameEntity(crate, "Lamp");
    root = placeLegacy();
    report = {};
    ASSERT_TRUE(sync(root, report));
    EXPECT_EQ(boundTo(root, kLampRecord), entt::null);
    EXPECT_EQ(boundTo(root, kCrateRecord), entt::null);
    EXPECT_EQ(childrenOf(root).size(), 2u);
    EXPECT_EQ(serializer.prefabAddedHereCount(world, root), 2u);
}

class PrefabSyncPass : public ke::test::PrefabTest {
protected:
    KE::UUID registerPayload(std::vector<uint8_t> bytes)
    {
        PrefabAsset asset;
        asset.payload = std::move(bytes);
        return content.registerPrefab(std::move(asset));
    }
    entt::entity placeAs(const KE::UUID& asset)
    {
        const entt::entity root = place();
        world.registry.get<PrefabInstanceComponent>(root).asset = asset;
        return root;
    }
    ContentManager content;
};

TEST_F(PrefabSyncPass, EveryInstanceIsSynchronisedAndCounted)
{
    Report report;
    EXPECT_EQ(serializer.syncPrefabInstances(world, content, &report), 0u);
    EXPECT_EQ(report.instances, 0u);
    EXPECT_TRUE(log.records.empty());

    const KE::UUID asset = registerPayload(payload());
    std::vector<entt::entity> roots;
    for (int i = 0; i < 3; ++i)
        roots.push_back(placeAs(asset));
    world.renameEntity(roots[1], "Moved");
    EXPECT_EQ(serializer.syncPrefabInstances(world, content, &report), 3u);
    EXPECT_EQ(report.instances, 3u);
    EXPECT_EQ(nameOf(roots[1]), "Rig");
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                "Prefab sync: 3 instance(s) — 1 component(s) applied, 0 removed, 0 entity/-ies created, 0 "
                "removed, 0 override(s) kept, 0 adopted, 0 kept as added here, 0 asset(s) unresolved"));
}

TEST_F(PrefabSyncPass, UnresolvedAndUnreadablePrefabsLeaveTheirInstances)
{
    const entt::entity unknown = placeAs({0x1234, 0xABCDEF});
    const entt::entity zero = placeAs({});
    world.renameEntity(zero, "Zero");
    const KE::UUID broken = registerPayload({0xFF, 0xFF});
    placeAs(broken);
    placeAs(broken);
    Report report;
    report.assetsUnresolved = 10; // added to, not cleared
    EXPECT_EQ(serializer.syncPrefabInstances(world, content, &report), 0u);
    EXPECT_EQ(report.assetsUnresolved, 12u);
    EXPECT_TRUE(log.has(
        KE::Log::Cat::Serialize, KE::LogLevel::Warning,
        "Prefab sync: 'Rig' points at prefab {0000000000001234-0000000000abcdef}, which is not in the "
        "content manager — left as it is"));
    EXPECT_TRUE(log.has(
        KE::Log::Cat::Serialize, KE::LogLevel::Warning,
        "Prefab sync: 'Zero' points at prefab {0000000000000000-0000000000000000}, which is not in the "
        "content manager — left as it is"));
    EXPECT_GE(log.count("not a readable subtree (2 bytes)"), 1); // repeats of a line may be folded
    EXPECT_EQ(report.instances, 0u);
    EXPECT_EQ(log.count("instance(s) —"), 0);
    EXPECT_EQ(nameOf(unknown), "Rig");
}

} // namespace
