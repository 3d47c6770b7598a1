// Entity handles: layout, null, creation, destruction, index reuse and the
// registry's own entity storage.

#include "EnttTestSupport.h"

#include <gtest/gtest.h>

using namespace entt_test;

TEST(EnttEntity, HandleSplitsIntoTwentyBitIndexAndTwelveBitVersion)
{
    const auto e = static_cast<entt::entity>(0xABC12345u);
    EXPECT_EQ(entt::to_integral(e), 0xABC12345u);
    EXPECT_EQ(entt::to_entity(e), 0x12345u);
    EXPECT_EQ(entt::to_version(e), 0xABCu);
}

TEST(EnttEntity, NullMatchesEveryHandleWithAllIndexBitsSet)
{
    const entt::entity null = entt::null;
    EXPECT_EQ(entt::to_integral(null), 0xFFFFFFFFu);
    EXPECT_TRUE(static_cast<entt::entity>(0x000FFFFFu) == entt::null);
    EXPECT_TRUE(static_cast<entt::entity>(0x123FFFFFu) == entt::null);
    EXPECT_TRUE(entt::null != static_cast<entt::entity>(0xFFF00000u));
    EXPECT_TRUE(entt::null != static_cast<entt::entity>(0u));

    entt::registry registry;
    registry.create();
    EXPECT_FALSE(registry.valid(entt::null));
}

TEST(EnttEntity, DestroyedIndexIsReusedLastFirstWithTheVersionRaised)
{
    entt::registry registry;
    const auto made = createMany(registry, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(made[i], static_cast<entt::entity>(i));

    registry.destroy(made[0]);
    registry.destroy(made[2]);
    EXPECT_FALSE(registry.valid(made[0]));
    EXPECT_FALSE(registry.valid(made[2]));
    EXPECT_TRUE(registry.valid(made[1]));

    const entt::entity again2 = registry.create();
    const entt::entity again0 = registry.create();
    EXPECT_EQ(entt::to_entity(again2), 2u);
    EXPECT_EQ(entt::to_version(again2), 1u);
    EXPECT_EQ(entt::to_entity(again0), 0u);
    EXPECT_EQ(entt::to_version(again0), 1u);
    EXPECT_TRUE(registry.valid(again0));
    EXPECT_FALSE(registry.valid(made[0])) << "the old handle of a reused index stays invalid";
    EXPECT_EQ(registry.create(), static_cast<entt::entity>(3));
}

TEST(EnttEntity, VersionWrapsToZeroWithoutEverTakingTheTombstoneVersion)
{
    entt::registry registry;
    entt::entity e = registry.create();
    for (unsigned round = 1; round <= 0xFFFu; ++round) {
        registry.destroy(e);
        e = registry.create();
        ASSERT_EQ(entt::to_entity(e), 0u);
        ASSERT_EQ(entt::to_version(e), round % 0xFFFu) << "round " << round;
        ASSERT_FALSE(e == entt::tombstone);
    }
}

TEST(EnttEntity, EntityStorageWalksLiveEntitiesFromTheBackAndCountsThemInUse)
{
    entt::registry registry;
    const auto made = createMany(registry, 4);
    auto& entities = registry.storage<entt::entity>();
    EXPECT_EQ(entitiesOf(entities), (std::vector{made[3], made[2], made[1], made[0]}));

    // The destroyed entity swaps places with the last live one.
    registry.destroy(made[1]);
    EXPECT_EQ(entities.in_use(), 3u);
    EXPECT_EQ(entities.size(), 4u);
    EXPECT_EQ(entitiesOf(entities), (std::vector{made[2], made[3], made[0]}));

    std::vector<entt::entity> viaEach;
    for (auto [e] : registry.storage<entt::entity>().each())
        viaEach.push_back(e);
    EXPECT_EQ(viaEach, entitiesOf(entities));

    const entt::entity reused = registry.create();
    EXPECT_EQ(entitiesOf(entities), (std::vector{reused, made[2], made[3], made[0]}));
    const entt::registry& readOnly = registry;
    EXPECT_EQ(readOnly.storage<entt::entity>()->in_use(), 4u);
}

TEST(EnttEntity, ClearEmptiesTheRegistryAndRaisesEveryVersion)
{
    entt::registry registry;
    const auto made = createMany(registry, 3);
    registry.emplace<Position>(made[1]);
    registry.clear();
    EXPECT_EQ(registry.storage<entt::entity>().in_use(), 0u);
    EXPECT_TRUE(registry.storage<Position>().empty());
    for (const entt::entity e : made)
        EXPECT_FALSE(registry.valid(e));
    EXPECT_EQ(entt::to_version(registry.create()), 1u);
}

TEST(EnttEntityDeathTest, RunningOutOfIndicesStopsRatherThanHandingOutNull)
{
    EXPECT_DEATH(
        {
            entt::registry registry;
            for (;;)
                registry.create();
        },
        "every entity index is in use");
}
