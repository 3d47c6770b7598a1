#include "PrefabTestSupport.h"

#include "ContentManager/ContentManager.h"

using json = nlohmann::json;
using Report = SceneSerializer::PrefabSyncReport;

namespace {

class PrefabScenario : public ke::test::PrefabTest {
protected:
    entt::entity placeFromContent()
    {
        const entt::entity root = place(content.getPrefab(asset)->payload);
        world.registry.get<PrefabInstanceComponent>(root).asset = asset;
        return root;
    }
    void storePayload(std::vector<uint8_t> bytes)
    {
        PrefabAsset updated;
        updated.payload = std::move(bytes);
        ASSERT_TRUE(content.replacePrefab(asset, std::move(updated)));
    }
    const std::vector<uint8_t>& stored() { return content.getPrefab(asset)->payload; }
    LightComponent& lightOf(entt::entity e) { return world.registry.get<LightComponent>(e); }

    ContentManager content;
    KE::UUID asset;
};

// Two placements of one prefab through edits, a changed prefab, the world
// pass, a revert and a push, the way the editor drives them.
TEST_F(PrefabScenario, PlaceEditChangeSyncRevertPush)
{
    PrefabAsset first;
    first.payload = payload();
    asset = content.registerPrefab(std::move(first));
    const entt::entity a = placeFromContent();
    const entt::entity b = placeFromContent();
    const entt::entity lampA = boundTo(a, kLampRecord);
    const entt::entity lampB = boundTo(b, kLampRecord);

    // Edit placement A and record it.
    lightOf(lampA).intensity = 9.0f;
    ASSERT_EQ(serializer.recordPrefabOverrides(world, a, lampA, stored()), 1u);

    // The prefab changes its lamp and gains a child; the pass brings both placements along.
    author.registry.get<LightComponent>(lamp).intensity = 3.0f;
    author.registry.get<LightComponent>(lamp).range = 15.0f;
    authored("Handle", {1, 6}, crate);
    storePayload(payload());
    Report report;
    EXPECT_EQ(serializer.syncPrefabInstances(world, content, &report), 2u);
    EXPECT_EQ(lightOf(lampA).intensity, 9.0f);
    EXPECT_EQ(lightOf(lampA).range, 15.0f);
    EXPECT_EQ(lightOf(lampB).intensity, 3.0f);
    EXPECT_EQ(report.entitiesCreated, 2u);
    EXPECT_EQ(report.overridesKept, 1u);
    EXPECT_NE(boundTo(a, {1, 6}), entt::null);

    // Reverting A's override gives it the prefab's value.
    ASSERT_TRUE(
        serializer.revertPrefabOverride(world, a, stored(), Override{kLampRecord, "light", "intensity"}));
    EXPECT_EQ(lightOf(lampA).intensity, 3.0f);

    // B drops the handle, adds a shelf and pushes; A follows on the next pass.
    world.destroyEntity(boundTo(b, {1, 6}));
    const entt::entity shelf = world.createEntity("Shelf");
    world.reparentEntity(shelf, b);
    std::vector<uint8_t> pushed;
    ASSERT_TRUE(serializer.pushPrefabInstance(world, b, stored(), pushed));
    storePayload(pushed);
    report = {};
    EXPECT_EQ(serializer.syncPrefabInstances(world, content, &report), 2u);
    EXPECT_EQ(report.entitiesRemoved, 1u);
    EXPECT_EQ(report.entitiesCreated, 1u);
    EXPECT_EQ(boundTo(a, {1, 6}), entt::null);
    EXPECT_NE(childNamed(a, "Shelf"), entt::null);
    EXPECT_EQ(childNamed(b, "Shelf"), shelf);
    EXPECT_EQ(serializer.prefabAddedHereCount(world, a), 0u);
    EXPECT_EQ(serializer.prefabRemovedHereCount(world, b), 0u);
}

} // namespace
