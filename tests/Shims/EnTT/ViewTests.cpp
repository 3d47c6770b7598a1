// Views: the smallest storage leads (the first listed on a tie) and is walked
// from its last packed entity to its first.

#include "EnttTestSupport.h"

#include <gtest/gtest.h>

using namespace entt_test;

namespace {

class EnttView : public ::testing::Test {
protected:
    entt::registry registry;
    std::vector<entt::entity> e = createMany(registry, 4);
};

} // namespace

TEST_F(EnttView, SmallestStorageLeadsAndTheFirstListedWinsATie)
{
    // Position packed e0 e1 e2; Velocity packed e2 e0 (smaller).
    for (int i : {0, 1, 2})
        registry.emplace<Position>(e[i], i);
    registry.emplace<Velocity>(e[2]);
    registry.emplace<Velocity>(e[0]);
    const std::vector<entt::entity> velocityLed{e[0], e[2]};
    EXPECT_EQ(entitiesOf(registry.view<Position, Velocity>()), velocityLed);
    EXPECT_EQ(entitiesOf(registry.view<Velocity, Position>()), velocityLed);

    // Equal sizes: Position packed e0 e2 (after removing e1), Velocity e2 e0.
    registry.remove<Position>(e[1]);
    EXPECT_EQ(entitiesOf(registry.view<Position, Velocity>()), (std::vector{e[2], e[0]}));
    EXPECT_EQ(entitiesOf(registry.view<Velocity, Position>()), (std::vector{e[0], e[2]}));

    // Three types: Name (one entity) leads.
    registry.emplace<Name>(e[2], "only");
    EXPECT_EQ(entitiesOf(registry.view<Position, Velocity, Name>()), std::vector{e[2]});
}

TEST_F(EnttView, EachPassesTheEntityWhenAskedAndNoReferenceForTags)
{
    for (int i : {0, 1, 2, 3})
        registry.emplace<Position>(e[i], i);
    registry.emplace<Name>(e[1], "one");
    registry.emplace<Name>(e[3], "three");
    registry.emplace<Tag>(e[3]);
    registry.emplace<Tag>(e[1]);

    std::vector<std::string> seen;
    registry.view<Position, Tag, Name>().each([&](entt::entity who, Position& p, Name& n) {
        EXPECT_EQ(p.value, static_cast<int>(entt::to_entity(who)));
        seen.push_back(n.text);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "three"})) << "Tag leads: packed e3 e1";

    registry.view<Position, Tag>().each([](Position& p) { p.value += 10; });
    EXPECT_EQ(registry.get<Position>(e[1]).value, 11);
    EXPECT_EQ(registry.get<Position>(e[0]).value, 0);

    std::vector<entt::entity> tagged;
    registry.view<Tag>().each([&](entt::entity who) { tagged.push_back(who); });
    EXPECT_EQ(tagged, (std::vector{e[1], e[3]}));

    std::vector<std::pair<entt::entity, int>> pairs;
    for (auto [who, p, n] : registry.view<Position, Name, Tag>().each())
        pairs.emplace_back(who, p.value + static_cast<int>(n.text.size()));
    EXPECT_EQ(pairs, (std::vector<std::pair<entt::entity, int>>{{e[3], 18}, {e[1], 14}})) << "Name leads";
}

TEST_F(EnttView, GetAndContains)
{
    registry.emplace<Position>(e[0], 5);
    registry.emplace<Name>(e[0], "a");
    registry.emplace<Position>(e[1], 6);
    auto view = registry.view<Position, Name>();
    EXPECT_TRUE(view.contains(e[0]));
    EXPECT_FALSE(view.contains(e[1]));
    view.get<Position>(e[0]).value = 7;
    auto [p, n] = view.get<Position, Name>(e[0]);
    EXPECT_EQ(p.value, 7);
    EXPECT_EQ(n.text, "a");

    const entt::registry& readOnly = registry;
    const Position& read = readOnly.view<Position, Name>().get<Position>(e[0]);
    EXPECT_EQ(read.value, 7);
}

TEST_F(EnttView, RemovingTheCurrentEntityWhileWalkingVisitsEveryOtherOnce)
{
    const auto many = createMany(registry, 50);
    for (const entt::entity who : many) {
        registry.emplace<Position>(who);
        registry.emplace<Velocity>(who);
    }
    std::vector<entt::entity> visited;
    registry.view<Position, Velocity>().each([&](entt::entity who, Position&, Velocity&) {
        visited.push_back(who);
        if (entt::to_entity(who) % 3u == 0u)
            registry.remove<Velocity>(who);
        else
            registry.destroy(who);
    });
    EXPECT_EQ(visited.size(), many.size());
    EXPECT_EQ(std::vector<entt::entity>(visited.rbegin(), visited.rend()), many);

    // Adding to the walked storage while walking neither visits nor breaks anything.
    for (const entt::entity who : entitiesOf(registry.view<Position>()))
        registry.emplace<Velocity>(who);
    size_t walked = 0;
    registry.view<Velocity>().each([&](entt::entity, Velocity&) {
        ++walked;
        registry.emplace<Velocity>(registry.create());
    });
    EXPECT_EQ(walked, registry.storage<Velocity>().size() / 2u);
}

TEST_F(EnttView, AViewOfAWritableRegistrySeesComponentsEmplacedAfterIt)
{
    auto pair = registry.view<Position, Velocity>();
    auto single = registry.view<Name>();
    registry.emplace<Position>(e[1], 1);
    registry.emplace<Velocity>(e[1]);
    registry.emplace<Position>(e[2], 2);
    registry.emplace<Name>(e[3], "late");

    EXPECT_EQ(entitiesOf(pair), std::vector{e[1]});
    EXPECT_TRUE(pair.contains(e[1]));
    EXPECT_FALSE(pair.contains(e[2]));
    int sum = 0;
    pair.each([&](Position& p, Velocity&) { sum += p.value; });
    EXPECT_EQ(sum, 1);
    EXPECT_EQ(entitiesOf(single), std::vector{e[3]});

    // A view of a const registry still creates nothing and stays empty.
    const entt::registry& readOnly = registry;
    auto tags = readOnly.view<Tag>();
    registry.emplace<Tag>(e[0]);
    EXPECT_EQ(entitiesOf(tags), std::vector<entt::entity>{});
    EXPECT_EQ(entitiesOf(readOnly.view<Tag>()), std::vector{e[0]});
}
