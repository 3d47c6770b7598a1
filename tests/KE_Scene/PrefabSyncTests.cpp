#include "PrefabTestSupport.h"
#include "TestSupport.h"

using json = nlohmann::json;
using Report = SceneSerializer::PrefabSyncReport;

namespace {

class PrefabSync : public ke::test::PrefabTest {
protected:
    void SetUp() override
    {
        PrefabTest::SetUp();
        root = place();
        placedLamp = boundTo(root, kLampRecord);
        placedCrate = boundTo(root, kCrateRecord);
        log.records.clear();
    }
    bool sync(Report* r = nullptr) { return serializer.syncPrefabInstance(world, root, payload(), r); }
    int infoLines(const std::string& text)
    {
        return log.count(KE::Log::Cat::Serialize, KE::LogLevel::Info, text);
    }
    LightComponent& lightOf(entt::entity e) { return world.registry.get<LightComponent>(e); }

    entt::entity root = entt::null;
    entt::entity placedLamp = entt::null;
    entt::entity placedCrate = entt::null;
};

TEST_F(PrefabSync, AnUnchangedPrefabChangesNothing)
{
    Report report;
    const auto before = instanceOf(root).bindings.size();
    EXPECT_TRUE(sync(&report));
    EXPECT_EQ(report.instances, 1u);
    EXPECT_EQ(report.componentsApplied + report.componentsRemoved + report.entitiesCreated +
                  report.entitiesRemoved,
              0u);
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(instanceOf(root).bindings.size(), before);
}

TEST_F(PrefabSync, AGainedRecordIsCreatedBoundAndGivenItsComponents)
{
    const entt::entity bulb = authored("Bulb", {1, 4}, lamp);
    author.registry.emplace<LightComponent>(bulb);
    author.registry.emplace<TransformComponent>(bulb);
    Report report;
    ASSERT_TRUE(sync(&report));
    const entt::entity created = boundTo(root, {1, 4});
    ASSERT_NE(created, entt::null);
    EXPECT_EQ(parentOf(created), placedLamp);
    EXPECT_EQ(nameOf(created), "Bulb");
    EXPECT_TRUE(world.registry.all_of<LightComponent>(created));
    EXPECT_EQ(report.entitiesCreated, 1u);
    EXPECT_EQ(report.componentsApplied, 2u);
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info, "Prefab sync: 'Rig' ← Bulb: light, transform"));
}

TEST_F(PrefabSync, ALostRecordGoesUnlessSomethingInItWasChangedHere)
{
    // The lamp has a bound child of its own in the prefab.
    authored("Bulb", {1, 4}, lamp);
    ASSERT_TRUE(sync());
    const entt::entity bulb = boundTo(root, {1, 4});
    ASSERT_NE(bulb, entt::null);

    author.destroyEntity(lamp);
    Report report;
    ASSERT_TRUE(sync(&report));
    EXPECT_FALSE(world.registry.valid(placedLamp));
    EXPECT_FALSE(world.registry.valid(bulb));
    EXPECT_FALSE(hasBindingFor(root, kLampRecord));
    EXPECT_FALSE(hasBindingFor(root, {1, 4}));
    EXPECT_EQ(report.entitiesRemoved, 1u);
    EXPECT_EQ(infoLines("the asset lost the record of 'Lamp' — removed (2 entity/-ies)"), 1);

    // The crate has a child added on the placement: it stays, unbound.
    const entt::entity mine = world.createEntity("Mine");
    world.reparentEntity(mine, placedCrate);
    author.destroyEntity(crate);
    report = {};
    ASSERT_TRUE(sync(&report));
    EXPECT_TRUE(world.registry.valid(placedCrate));
    EXPECT_FALSE(hasBindingFor(root, kCrateRecord));
    EXPECT_EQ(report.entitiesKeptAsAdded, 1u);
    EXPECT_EQ(infoLines("the asset lost the record of 'Crate', which stays as a child added here"), 1);
    EXPECT_EQ(serializer.prefabAddedHereCount(world, root), 1u);
}

// The placement's hierarchy is damaged: the bulb lists the lamp, its own
// parent, as a child. When the asset loses the lamp, the sync still ends and
// removes the lamp's branch once.
TEST_F(PrefabSync, ALostRecordInALoopedHierarchyIsRemovedOnce)
{
    authored("Bulb", {1, 4}, lamp);
    ASSERT_TRUE(sync());
    const entt::entity bulb = boundTo(root, {1, 4});
    ASSERT_NE(bulb, entt::null);
    world.registry.get<HierarchyComponent>(bulb).children.push_back(placedLamp);

    author.destroyEntity(lamp);
    Report report;
    {
        ke::test::Watchdog guard("a prefab sync over a looped hierarchy");
        ASSERT_TRUE(sync(&report));
    }
    EXPECT_FALSE(world.registry.valid(placedLamp));
    EXPECT_FALSE(world.registry.valid(bulb));
    EXPECT_EQ(report.entitiesRemoved, 1u);
    EXPECT_EQ(infoLines("the asset lost the record of 'Lamp' — removed (2 entity/-ies)"), 1);
    EXPECT_EQ(childrenOf(root), std::vector<entt::entity>{placedCrate});
    EXPECT_GT(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "the hierarchy is damaged"), 0);
}

TEST_F(PrefabSync, ARecordDeletedHereIsNotRecreatedNorItsChildren)
{
    authored("Bulb", {1, 4}, lamp);
    ASSERT_TRUE(sync());
    world.destroyEntity(placedLamp);
    authored("Glass", {1, 5}, author.findByEntityId({1, 4}));
    Report report;
    ASSERT_TRUE(sync(&report));
    EXPECT_EQ(report.entitiesCreated, 0u);
    EXPECT_EQ(childrenOf(root), std::vector<entt::entity>{placedCrate});
    EXPECT_TRUE(hasBindingFor(root, kLampRecord));
}

TEST_F(PrefabSync, OverridesKeepTheInstanceValues)
{
    // A property override keeps the intensity while the other light fields arrive.
    lightOf(placedLamp).intensity = 9.0f;
    world.registry.get<PrefabInstanceComponent>(root).setOverride(kLampRecord, "light", "intensity");
    author.registry.get<LightComponent>(lamp).intensity = 3.0f;
    author.registry.get<LightComponent>(lamp).range = 20.0f;
    Report report;
    ASSERT_TRUE(sync(&report));
    EXPECT_EQ(lightOf(placedLamp).intensity, 9.0f);
    EXPECT_EQ(lightOf(placedLamp).range, 20.0f);
    EXPECT_EQ(report.overridesKept, 1u);

    // Without a light on the entity the prefab's arrives without the kept property.
    world.registry.remove<LightComponent>(placedLamp);
    ASSERT_TRUE(sync());
    EXPECT_EQ(lightOf(placedLamp).intensity, LightComponent{}.intensity);
    EXPECT_EQ(lightOf(placedLamp).range, 20.0f);

    // A whole-component override keeps the mesh when the prefab changes it and when it drops it.
    world.registry.get<MeshComponent>(placedCrate).lodBias = 4;
    world.registry.get<PrefabInstanceComponent>(root).setOverride(kCrateRecord, "mesh", "");
    author.registry.get<MeshComponent>(crate).visible = false;
    ASSERT_TRUE(sync());
    EXPECT_EQ(world.registry.get<MeshComponent>(placedCrate).lodBias, 4);
    EXPECT_TRUE(world.registry.get<MeshComponent>(placedCrate).visible);
    author.registry.remove<MeshComponent>(crate);
    report = {};
    ASSERT_TRUE(sync(&report));
    EXPECT_TRUE(world.registry.all_of<MeshComponent>(placedCrate));
    EXPECT_EQ(report.componentsRemoved, 0u);
}

TEST_F(PrefabSync, TheRootTransformIsThePlacementAChildsFollowsThePrefab)
{
    world.registry.get<TransformComponent>(root).position = {100.0f, 0.0f, 0.0f};
    world.registry.get<TransformComponent>(placedLamp).position = {0.0f, 50.0f, 0.0f};
    author.registry.get<TransformComponent>(rig).position = {6.0f, 0.0f, 0.0f};
    ASSERT_TRUE(sync());
    EXPECT_EQ(world.registry.get<TransformComponent>(root).position.x, 100.0f);
    EXPECT_EQ(world.registry.get<TransformComponent>(placedLamp).position.y, 2.0f);

    // Dropped from the prefab: a child's transform goes, the root's stays.
    author.registry.remove<TransformComponent>(rig);
    author.registry.remove<TransformComponent>(lamp);
    Report report;
    ASSERT_TRUE(sync(&report));
    EXPECT_TRUE(world.registry.all_of<TransformComponent>(root));
    EXPECT_FALSE(world.registry.all_of<TransformComponent>(placedLamp));
    EXPECT_EQ(report.componentsRemoved, 1u);
    EXPECT_EQ(infoLines("Prefab sync: 'Rig' ← Lamp: removed transform"), 1);
}

TEST_F(PrefabSync, NamesFollowThePrefabUnlessOverridden)
{
    world.renameEntity(placedLamp, "Torch");
    world.renameEntity(placedCrate, "Box");
    world.registry.get<PrefabInstanceComponent>(root).setOverride(kCrateRecord, "__name", "");
    Report report;
    ASSERT_TRUE(sync(&report));
    EXPECT_EQ(nameOf(placedLamp), "Lamp");
    EXPECT_EQ(nameOf(placedCrate), "Box");
    EXPECT_EQ(report.componentsApplied, 1u);
    EXPECT_EQ(report.overridesKept, 1u);
}

TEST_F(PrefabSync, PayloadsWithoutOneRootAreRefusedWithNothingChanged)
{
    const auto record = [](uint64_t lo, const json& parent) {
        json r = {{"uuid", {1, lo}}, {"name", "R"}};
        if (!parent.is_null())
            r["parent"] = parent;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error; // the ERROR line, or empty
    };
    const std::vector<Case> cases{
        {"two parentless records", cbor({{"entities", {record(1, nullptr), record(2, nullptr)}}}),
         "Prefab sync: the asset has two parentless records — instance left as it is"},
        {"every record has a parent", cbor({{"entities", {record(1, {1, 2}), record(2, {1, 1})}}}), ""},
        {"not CBOR",
         {0xFF},
         "Prefab sync: the asset payload is not a readable subtree (1 bytes) — instance left as it is"},
        {"a value of the wrong type",
         cbor({{"entities", {{{"uuid", {1, 1}}, {"components", {{"light", {{"range", "far"}}}}}}}}}),
         "Prefab sync: the asset payload is not a readable subtree"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        log.records.clear();
        const size_t live = liveEntities();
        const auto bindings = instanceOf(root).bindings.size();
        Report report;
        EXPECT_FALSE(serializer.syncPrefabInstance(world, root, test.bytes, &report));
        EXPECT_EQ(report.instances, 0u);
        EXPECT_EQ(liveEntities(), live);
        EXPECT_EQ(instanceOf(root).bindings.size(), bindings);
        if (*test.error)
            EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, test.error), 1);
        else
            EXPECT_TRUE(log.records.empty());
    }
    EXPECT_FALSE(serializer.syncPrefabInstance(world, placedLamp, payload()));
}

// A nested instance governs the values of its own entities: the outer
// prefab does not take them back unless it stored an override for them.
TEST_F(PrefabSync, ANestedInstanceKeepsWhatItGoverns)
{
    // The inner prefab is the lamp alone; the outer prefab holds an instance of it.
    const KE::UUID innerAsset{0xB, 0xB};
    const std::vector<uint8_t> innerPayload = serializer.serializeSubtree(author, lamp);
    KestrixWorld outerAuthor;
    const entt::entity outerRoot = outerAuthor.createEntity("Outer");
    outerAuthor.setEntityId(outerRoot, {2, 1});
    std::vector<Binding> innerBindings;
    const entt::entity innerRoot =
        serializer.instantiatePrefab(outerAuthor, innerPayload, outerRoot, false, &innerBindings);
    ASSERT_NE(innerRoot, entt::null);
    outerAuthor.registry.emplace<PrefabInstanceComponent>(
        innerRoot, PrefabInstanceComponent{innerAsset, innerBindings, {}});
    const auto outerPayload = [&] { return serializer.serializeSubtree(outerAuthor, outerRoot); };

    std::vector<Binding> bindings;
    const entt::entity placed =
        serializer.instantiatePrefab(world, outerPayload(), entt::null, false, &bindings);
    world.registry.emplace<PrefabInstanceComponent>(placed, PrefabInstanceComponent{kAsset, bindings, {}});
    const entt::entity nested = childNamed(placed, "Lamp");
    ASSERT_NE(nested, entt::null);
    ASSERT_EQ(instanceOf(nested).bindings.size(), 1u);
    EXPECT_EQ(instanceOf(nested).bindings[0].entityId, world.entityId(nested));

    // The inner prefab changes; its instance takes it; the outer sync leaves it.
    author.registry.get<LightComponent>(lamp).range = 30.0f;
    ASSERT_TRUE(serializer.syncPrefabInstance(world, nested, serializer.serializeSubtree(author, lamp)));
    EXPECT_EQ(lightOf(nested).range, 30.0f);
    Report report;
    ASSERT_TRUE(serializer.syncPrefabInstance(world, placed, outerPayload(), &report));
    EXPECT_EQ(lightOf(nested).range, 30.0f);
    EXPECT_EQ(report.componentsApplied, 0u);

    // An override that the outer prefab stored on its nested instance wins.
    outerAuthor.registry.get<LightComponent>(innerRoot).range = 12.0f;
    outerAuthor.registry.get<PrefabInstanceComponent>(innerRoot).setOverride(kLampRecord, "light", "range");
    ASSERT_TRUE(serializer.syncPrefabInstance(world, placed, outerPayload()));
    EXPECT_EQ(lightOf(nested).range, 12.0f);
    EXPECT_TRUE(instanceOf(nested).hasOverride(kLampRecord, "light", "range"));
}

} // namespace
