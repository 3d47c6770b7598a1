#include "PrefabTestSupport.h"
#include "TestSupport.h"

#include "KestrixScene/Components/TerrainComponents.h"

using json = nlohmann::json;

namespace {

// The prefab "Rig" with a branch of three: Lamp > Bulb > Glass.
class PrefabStructure : public ke::test::PrefabTest {
protected:
    static constexpr KE::UUID kBulbRecord{1, 4};
    static constexpr KE::UUID kGlassRecord{1, 5};

    void SetUp() override
    {
        PrefabTest::SetUp();
        const entt::entity bulb = authored("Bulb", kBulbRecord, lamp);
        author.registry.emplace<LightComponent>(bulb);
        authored("Glass", kGlassRecord, bulb);
        bytes = payload();
        root = place(bytes);
        index = serializer.indexPrefabRecords(bytes);
        log.records.clear();
    }
    std::vector<KE::UUID> removedRecords()
    {
        std::vector<KE::UUID> out;
        for (const auto& r : serializer.prefabStructureOf(world, root, index).removed)
            out.push_back(r.record);
        return out;
    }

    std::vector<uint8_t> bytes;
    entt::entity root = entt::null;
    SceneSerializer::PrefabRecordIndex index;
};

TEST_F(PrefabStructure, TheIndexListsRecordsWithParentsAndNames)
{
    ASSERT_TRUE(index.valid);
    ASSERT_EQ(index.records.size(), 5u);
    EXPECT_EQ(index.records[0].uuid, kRootRecord);
    EXPECT_TRUE(index.records[0].parent.isNull());
    EXPECT_EQ(index.records[2].name, "Bulb");
    EXPECT_EQ(index.records[2].parent, kLampRecord);
    EXPECT_FALSE(serializer.indexPrefabRecords({0xFF}).valid);
    EXPECT_TRUE(serializer.indexPrefabRecords(cbor({{"entities", {{{"name", "no uuid"}}}}})).valid);
}

TEST_F(PrefabStructure, DeletedBranchesListTheirTopRecordOnly)
{
    EXPECT_TRUE(removedRecords().empty());
    world.destroyEntity(boundTo(root, kBulbRecord));
    EXPECT_EQ(removedRecords(), std::vector<KE::UUID>{kBulbRecord});
    EXPECT_EQ(serializer.prefabRemovedHereCount(world, root), 2u);
    const auto structure = serializer.prefabStructureOf(world, root, index);
    EXPECT_EQ(structure.removed[0].name, "Bulb");

    // A child of the prefab's root record, and a record the instance never bound.
    world.destroyEntity(boundTo(root, kCrateRecord));
    authored("Late", {1, 9}, rig);
    index = serializer.indexPrefabRecords(payload());
    EXPECT_EQ(removedRecords(), (std::vector<KE::UUID>{kBulbRecord, kCrateRecord}));
    EXPECT_EQ(serializer.prefabRemovedHereCount(world, root), 3u);

    // No usable index: no removals, but additions still show.
    const entt::entity extra = world.createEntity("Extra");
    world.reparentEntity(extra, root);
    const auto blind = serializer.prefabStructureOf(world, root, serializer.indexPrefabRecords({}));
    EXPECT_TRUE(blind.removed.empty());
    EXPECT_EQ(blind.added, std::vector<entt::entity>{extra});
}

TEST_F(PrefabStructure, AddedEntitiesAreTheTopsOfUnboundBranches)
{
    const entt::entity placedLamp = boundTo(root, kLampRecord);
    const entt::entity mine = world.createEntity("Mine");
    world.reparentEntity(mine, placedLamp);
    const entt::entity below = world.createEntity("Below");
    world.reparentEntity(below, mine);
    const entt::entity chunk = world.createEntity("Chunk");
    world.registry.emplace<TerrainChunkComponent>(chunk);
    world.reparentEntity(chunk, root);
    EXPECT_EQ(serializer.prefabStructureOf(world, root, index).added, std::vector<entt::entity>{mine});
    EXPECT_EQ(serializer.prefabAddedHereCount(world, root), 1u);

    // Reverting an addition: refused for bound entities, the root and outsiders.
    const entt::entity outsider = world.createEntity("Outsider");
    EXPECT_FALSE(serializer.revertPrefabAddition(world, root, placedLamp));
    EXPECT_FALSE(serializer.revertPrefabAddition(world, root, root));
    EXPECT_FALSE(serializer.revertPrefabAddition(world, root, outsider));
    EXPECT_TRUE(serializer.revertPrefabAddition(world, root, mine));
    EXPECT_FALSE(world.registry.valid(below));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                        "Prefab revert: 'Rig': removing 'Mine', which was added here"));
    EXPECT_EQ(serializer.prefabAddedHereCount(world, root), 0u);
}

// The placement's hierarchy is damaged: the lamp lists the placement's root
// as a child, and the crate lists the lamp's added child a second time. The
// walk for additions ends and finds the addition once.
TEST_F(PrefabStructure, ALoopedHierarchyListsEachAdditionOnce)
{
    const entt::entity placedLamp = boundTo(root, kLampRecord);
    const entt::entity mine = world.createEntity("Mine");
    world.reparentEntity(mine, placedLamp);
    world.registry.get<HierarchyComponent>(placedLamp).children.push_back(root);
    world.registry.get<HierarchyComponent>(boundTo(root, kCrateRecord)).children.push_back(mine);
    ke::test::Watchdog guard("the walk for additions over a looped hierarchy");
    EXPECT_EQ(serializer.prefabStructureOf(world, root, index).added, std::vector<entt::entity>{mine});
    EXPECT_EQ(serializer.prefabAddedHereCount(world, root), 1u);
}

TEST_F(PrefabStructure, ARemovedBranchComesBackWhole)
{
    const auto bindingsBefore = instanceOf(root).bindings.size();
    EXPECT_FALSE(serializer.revertPrefabRemoval(world, root, bytes, kLampRecord)); // still there
    EXPECT_EQ(instanceOf(root).bindings.size(), bindingsBefore);

    world.destroyEntity(boundTo(root, kLampRecord));
    EXPECT_FALSE(serializer.revertPrefabRemoval(world, root, bytes, {7, 7})); // not a record
    EXPECT_FALSE(serializer.revertPrefabRemoval(world, root, {0xFF}, kLampRecord));
    ASSERT_TRUE(serializer.revertPrefabRemoval(world, root, bytes, kLampRecord));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                        "Prefab revert: 'Rig': bringing back 'Lamp' (3 record(s)) from the asset"));
    const entt::entity lampAgain = boundTo(root, kLampRecord);
    const entt::entity bulbAgain = boundTo(root, kBulbRecord);
    ASSERT_NE(lampAgain, entt::null);
    ASSERT_NE(bulbAgain, entt::null);
    EXPECT_EQ(parentOf(lampAgain), root);
    EXPECT_EQ(parentOf(bulbAgain), lampAgain);
    EXPECT_EQ(parentOf(boundTo(root, kGlassRecord)), bulbAgain);
    EXPECT_EQ(world.registry.get<LightComponent>(lampAgain).intensity, 2.0f);
    EXPECT_TRUE(removedRecords().empty());
    EXPECT_EQ(serializer.prefabRemovedHereCount(world, root), 0u);
}

} // namespace
