// Component storages: packed order, swap-and-pop removal, lookups that must
// not create storages, and the component operations of the registry.

#include "EnttTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace entt_test;

namespace {

class EnttStorage : public ::testing::Test {
protected:
    // Five entities holding Position 0..4, emplaced in that order.
    void fill()
    {
        made = createMany(registry, 5);
        for (int i = 0; i < 5; ++i)
            registry.emplace<Position>(made[i], i);
    }
    std::vector<int> valuesInOrder()
    {
        std::vector<int> out;
        for (const Position& p : registry.storage<Position>())
            out.push_back(p.value);
        return out;
    }

    entt::registry registry;
    std::vector<entt::entity> made;
};

} // namespace

TEST_F(EnttStorage, IteratesFromTheLastPackedElementAndRemovalSwapsTheLastIn)
{
    fill();
    auto& storage = registry.storage<Position>();
    EXPECT_EQ(valuesInOrder(), (std::vector{4, 3, 2, 1, 0}));
    EXPECT_EQ(*storage.data(), made[0]) << "packed order is emplace order";

    EXPECT_EQ(registry.remove<Position>(made[1]), 1u);
    EXPECT_EQ(valuesInOrder(), (std::vector{3, 2, 4, 0}));
    EXPECT_EQ(entitiesOf(static_cast<entt::sparse_set&>(storage)),
              (std::vector{made[3], made[2], made[4], made[0]}));

    std::vector<std::pair<entt::entity, int>> pairs;
    for (auto [e, p] : storage.each())
        pairs.emplace_back(e, p.value);
    EXPECT_EQ(pairs, (std::vector<std::pair<entt::entity, int>>{
                         {made[3], 3}, {made[2], 2}, {made[4], 4}, {made[0], 0}}));

    // Removing the last element changes nothing else.
    registry.remove<Position>(made[3]);
    EXPECT_EQ(valuesInOrder(), (std::vector{2, 4, 0}));
    EXPECT_EQ(storage.size(), 3u);
    EXPECT_EQ(registry.get<Position>(made[4]).value, 4);
}

TEST_F(EnttStorage, ComponentsStayPutWhileOthersAreAdded)
{
    fill();
    Position* first = &registry.get<Position>(made[0]);
    for (const entt::entity e : createMany(registry, 5000))
        registry.emplace<Position>(e, -1);
    EXPECT_EQ(&registry.get<Position>(made[0]), first);
    EXPECT_EQ(first->value, 0);
}

TEST_F(EnttStorage, ComponentOperations)
{
    const entt::entity e = registry.create();
    EXPECT_EQ(registry.emplace<Name>(e, "a").text, "a");
    EXPECT_EQ(registry.emplace_or_replace<Name>(e, "b").text, "b");
    EXPECT_EQ(registry.replace<Name>(e, "c").text, "c");
    EXPECT_EQ(registry.patch<Name>(e, [](Name& n) { n.text += "d"; }).text, "cd");
    EXPECT_EQ(registry.get_or_emplace<Name>(e, "ignored").text, "cd");
    EXPECT_EQ(registry.get_or_emplace<Position>(e, 7).value, 7);

    auto [name, position] = registry.get<Name, Position>(e);
    position.value = 8;
    EXPECT_EQ(name.text, "cd");
    EXPECT_EQ(registry.get<Position>(e).value, 8);

    EXPECT_TRUE((registry.all_of<Name, Position>(e)));
    EXPECT_FALSE((registry.all_of<Name, Velocity>(e)));
    EXPECT_TRUE((registry.any_of<Velocity, Name>(e)));
    EXPECT_EQ(registry.try_get<Velocity>(e), nullptr);
    auto [pName, pVelocity] = registry.try_get<Name, Velocity>(e);
    EXPECT_EQ(pName, &name);
    EXPECT_EQ(pVelocity, nullptr);

    EXPECT_EQ((registry.remove<Name, Velocity, Position>(e)), 2u);
    EXPECT_EQ((registry.remove<Name>(e)), 0u);
    registry.emplace<Tag>(e);
    registry.erase<Tag>(e);
    EXPECT_FALSE(registry.any_of<Tag>(e));
}

TEST_F(EnttStorage, StaleHandleOfAReusedIndexSeesNothingOfTheNewEntity)
{
    const entt::entity old = registry.create();
    registry.destroy(old);
    const entt::entity fresh = registry.create();
    ASSERT_EQ(entt::to_entity(fresh), entt::to_entity(old));
    registry.emplace<Position>(fresh, 5);

    EXPECT_FALSE(registry.all_of<Position>(old));
    EXPECT_EQ(registry.try_get<Position>(old), nullptr);
    EXPECT_EQ(registry.remove<Position>(old), 0u);
    EXPECT_FALSE(registry.view<Position>().contains(old));
    EXPECT_EQ(registry.get<Position>(fresh).value, 5);
}

TEST_F(EnttStorage, DestroyRemovesEveryComponentAndLeavesOthersInPlace)
{
    fill();
    registry.emplace<Name>(made[2], "x");
    registry.destroy(made[2]);
    EXPECT_EQ(registry.storage<Position>().size(), 4u);
    EXPECT_TRUE(registry.storage<Name>().empty());
    EXPECT_EQ(valuesInOrder(), (std::vector{3, 4, 1, 0}));
}

TEST_F(EnttStorage, StorageByTypeId)
{
    fill();
    const entt::sparse_set* byId = registry.storage(entt::type_id<Position>().hash());
    ASSERT_EQ(byId, &registry.storage<Position>());
    EXPECT_TRUE(byId->contains(made[3]));
    EXPECT_EQ(byId->size(), 5u);
    EXPECT_EQ(byId->type().hash(), entt::type_hash<Position>::value());
    EXPECT_NE(entt::type_hash<Position>::value(), entt::type_hash<Velocity>::value());
    EXPECT_EQ(entt::type_hash<const Position&>::value(), entt::type_hash<Position>::value());
    EXPECT_EQ(registry.storage(entt::type_id<Velocity>().hash()), nullptr);
}

TEST_F(EnttStorage, ReadingNeverCreatesAStorage)
{
    const entt::entity e = registry.create();
    const entt::registry& readOnly = registry;
    EXPECT_EQ(readOnly.storage<Velocity>(), nullptr);
    EXPECT_EQ(readOnly.try_get<Velocity>(e), nullptr);
    EXPECT_FALSE(readOnly.all_of<Velocity>(e));
    EXPECT_EQ(entitiesOf(readOnly.view<Velocity, Position>()), std::vector<entt::entity>{});
    readOnly.view<Velocity>().each([](const Velocity&) { ADD_FAILURE(); });
    // Nor do the non-const lookups and remove (views of a writable registry do).
    EXPECT_EQ(registry.try_get<Velocity>(e), nullptr);
    EXPECT_EQ(registry.remove<Velocity>(e), 0u);
    EXPECT_FALSE(registry.all_of<Velocity>(e));
    EXPECT_EQ(registry.storage(entt::type_id<Velocity>().hash()), nullptr);
}

TEST_F(EnttStorage, SeveralThreadsReadOneRegistryAndChangeNothing)
{
    for (const entt::entity e : createMany(registry, 2000)) {
        registry.emplace<Position>(e, 1);
        if (entt::to_entity(e) % 4u == 0u)
            registry.emplace<Name>(e, "n");
    }
    const entt::registry& readOnly = registry;
    std::vector<long> sums(8, 0);
    std::vector<std::thread> readers;
    for (size_t t = 0; t < sums.size(); ++t) {
        readers.emplace_back([&readOnly, &sum = sums[t]] {
            for (int round = 0; round < 20; ++round) {
                readOnly.view<Position, Name>().each([&](const Position& p, const Name&) { sum += p.value; });
                for (const entt::entity e : readOnly.view<Position>())
                    sum += readOnly.try_get<Velocity>(e) ? 1000 : 0;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    for (const long sum : sums)
        EXPECT_EQ(sum, 20 * 500);
    EXPECT_EQ(registry.storage(entt::type_id<Velocity>().hash()), nullptr);
}

TEST_F(EnttStorage, ContextHoldsOneObjectPerType)
{
    struct State {
        int walks = 0;
    };
    EXPECT_EQ(registry.ctx().find<State>(), nullptr);
    registry.ctx().emplace<State>(3);
    EXPECT_EQ(registry.ctx().emplace<State>(9).walks, 3) << "emplace keeps an existing object";
    registry.ctx().get<State>().walks = 4;
    const entt::registry& readOnly = registry;
    ASSERT_NE(readOnly.ctx().find<State>(), nullptr);
    EXPECT_EQ(readOnly.ctx().get<State>().walks, 4);
    EXPECT_TRUE(readOnly.ctx().contains<State>());
    EXPECT_EQ(registry.ctx().insert_or_assign(State{6}).walks, 6);
    EXPECT_TRUE(registry.ctx().erase<State>());
    EXPECT_FALSE(registry.ctx().erase<State>());
    EXPECT_FALSE(readOnly.ctx().contains<State>());
}

TEST_F(EnttStorage, BrokenPreconditionsStopWithAReason)
{
    const entt::entity e = registry.create();
    EXPECT_DEATH(registry.get<Position>(e), "the entity has no such component");
    registry.emplace<Position>(e);
    EXPECT_DEATH(registry.emplace<Position>(e), "already has this component");
    EXPECT_DEATH(registry.erase<Velocity>(e), "no such component");
    registry.destroy(e);
    EXPECT_DEATH(registry.emplace<Name>(e), "not alive");

    // A storage filled behind the registry's back with the dead handle keeps
    // the index: the entity that reuses it cannot take that slot over.
    registry.storage<Position>().emplace(e);
    const entt::entity reused = registry.create();
    ASSERT_EQ(entt::to_entity(reused), entt::to_entity(e));
    EXPECT_DEATH(registry.emplace<Position>(reused), "an older handle of this entity index");
}
