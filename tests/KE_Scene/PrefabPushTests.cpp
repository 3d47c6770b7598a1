#include "PrefabTestSupport.h"
#include "TestSupport.h"

using json = nlohmann::json;

namespace {

class PrefabPush : public ke::test::PrefabTest {
protected:
    void SetUp() override
    {
        PrefabTest::SetUp();
        bytes = payload();
        root = place(bytes);
    }
    json push()
    {
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_TRUE(serializer.pushPrefabInstance(world, root, bytes, out));
        return json::from_cbor(out);
    }
    static const json* recordNamed(const json& document, const std::string& name)
    {
        for (const json& r : document["entities"])
            if (r["name"] == name)
                return &r;
        return nullptr;
    }

    std::vector<uint8_t> bytes;
    entt::entity root = entt::null;
};

TEST_F(PrefabPush, ABoundPlacementKeepsItsRecordIds)
{
    world.registry.get<PrefabInstanceComponent>(root).setOverride(kLampRecord, "light", "range");
    const json document = push();
    ASSERT_EQ(document["entities"].size(), 3u);
    EXPECT_EQ((*recordNamed(document, "Rig"))["uuid"], uuid(kRootRecord));
    const json& lampRecord = *recordNamed(document, "Lamp");
    EXPECT_EQ(lampRecord["uuid"], uuid(kLampRecord));
    EXPECT_EQ(lampRecord["parent"], uuid(kRootRecord));
    EXPECT_EQ((*recordNamed(document, "Rig"))["children"],
              json::array({uuid(kLampRecord), uuid(kCrateRecord)}));
    EXPECT_FALSE((*recordNamed(document, "Rig"))["components"].contains("prefab"));
    EXPECT_TRUE(instanceOf(root).overrides.empty());
    ASSERT_EQ(instanceOf(root).bindings.size(), 3u);
    for (const Binding& b : instanceOf(root).bindings)
        EXPECT_NE(world.findByEntityId(b.entityId), entt::null);
    EXPECT_EQ(log.count("Prefab push: 'Rig' → asset, 3 record(s), "), 1);
}

TEST_F(PrefabPush, ThePlacementStaysOutOfThePrefab)
{
    world.registry.get<TransformComponent>(root).position = {50.0f, 0.0f, 0.0f};
    EXPECT_EQ((*recordNamed(push(), "Rig"))["components"]["transform"]["position"],
              json::array({5.0, 0.0, 0.0}));

    // Without an old payload to take it from, the current transform is written.
    std::vector<uint8_t> out;
    ASSERT_TRUE(serializer.pushPrefabInstance(world, root, {}, out));
    EXPECT_EQ((*recordNamed(json::from_cbor(out), "Rig"))["components"]["transform"]["position"],
              json::array({50.0, 0.0, 0.0}));
    EXPECT_FALSE(serializer.pushPrefabInstance(world, boundTo(root, kLampRecord), bytes, out));
}

TEST_F(PrefabPush, AdditionsBecomeRecordsAndRemovalsAreDropped)
{
    const entt::entity added = world.createEntity("Added");
    world.reparentEntity(added, boundTo(root, kLampRecord));
    world.destroyEntity(boundTo(root, kCrateRecord));
    const json document = push();
    ASSERT_EQ(document["entities"].size(), 3u);
    EXPECT_EQ(recordNamed(document, "Crate"), nullptr);
    const json& addedRecord = *recordNamed(document, "Added");
    EXPECT_EQ(addedRecord["uuid"], uuid(world.entityId(added)));
    EXPECT_EQ(addedRecord["parent"], uuid(kLampRecord));
    EXPECT_EQ(boundTo(root, world.entityId(added)), added);
}

// The placement's hierarchy is damaged: the crate lists the placement's root
// as a child. The push ends and writes each entity once.
TEST_F(PrefabPush, ALoopedHierarchyIsWrittenOnce)
{
    world.registry.get<HierarchyComponent>(boundTo(root, kCrateRecord)).children.push_back(root);
    json document;
    {
        ke::test::Watchdog guard("a prefab push of a looped hierarchy");
        document = push();
    }
    std::vector<std::string> names;
    for (const json& record : document["entities"])
        names.push_back(record["name"].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"Rig", "Lamp", "Crate"}));
    EXPECT_EQ(instanceOf(root).bindings.size(), 3u);
    EXPECT_EQ(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "the hierarchy is damaged"), 1);
}

// Place twice, edit one placement, push it, and bring the other in step:
// the other takes the pushed values but keeps its own override.
TEST_F(PrefabPush, OtherPlacementsTakeThePushKeepingTheirOverrides)
{
    const entt::entity other = place(bytes);
    const entt::entity otherLamp = boundTo(other, kLampRecord);
    world.registry.get<LightComponent>(otherLamp).intensity = 0.5f;
    ASSERT_EQ(serializer.recordPrefabOverrides(world, other, otherLamp, bytes), 1u);

    const entt::entity lampHere = boundTo(root, kLampRecord);
    world.registry.get<LightComponent>(lampHere).range = 40.0f;
    world.registry.get<LightComponent>(lampHere).intensity = 6.0f;
    const entt::entity shelf = world.createEntity("Shelf");
    world.reparentEntity(shelf, root);
    std::vector<uint8_t> pushed;
    ASSERT_TRUE(serializer.pushPrefabInstance(world, root, bytes, pushed));

    ASSERT_TRUE(serializer.syncPrefabInstance(world, other, pushed));
    EXPECT_EQ(world.registry.get<LightComponent>(otherLamp).range, 40.0f);
    EXPECT_EQ(world.registry.get<LightComponent>(otherLamp).intensity, 0.5f);
    EXPECT_NE(childNamed(other, "Shelf"), entt::null);
    // The pushed placement is already in step.
    SceneSerializer::PrefabSyncReport report;
    ASSERT_TRUE(serializer.syncPrefabInstance(world, root, pushed, &report));
    EXPECT_EQ(report.componentsApplied + report.entitiesCreated + report.entitiesRemoved, 0u);
}

TEST_F(PrefabPush, ASavedSubtreeBecomesAnInstanceOfItsPrefab)
{
    KestrixWorld source;
    const entt::entity top = source.createEntity("Top");
    const entt::entity leaf = source.createEntity("Leaf");
    source.reparentEntity(leaf, top);
    source.registry.emplace<PrefabInstanceComponent>(top, PrefabInstanceComponent{{3, 3}, {}, {}});
    const std::vector<uint8_t> saved = serializer.serializeSubtree(source, top);

    EXPECT_FALSE(serializer.linkPrefabSource(source, leaf, {4, 4}, saved)); // another parentless record
    EXPECT_FALSE(source.registry.all_of<PrefabInstanceComponent>(leaf));
    EXPECT_FALSE(serializer.linkPrefabSource(source, top, {}, saved));
    EXPECT_FALSE(serializer.linkPrefabSource(source, top, {4, 4}, {0xFF}));

    ASSERT_TRUE(serializer.linkPrefabSource(source, top, {4, 4}, saved));
    const auto& linked = source.registry.get<PrefabInstanceComponent>(top);
    EXPECT_EQ(linked.asset, (KE::UUID{4, 4}));
    ASSERT_EQ(linked.bindings.size(), 2u);
    EXPECT_EQ(linked.bindings[1].templateId, source.entityId(leaf));
    EXPECT_EQ(linked.bindings[1].entityId, source.entityId(leaf));
}

} // namespace
