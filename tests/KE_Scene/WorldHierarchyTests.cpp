// The entity tree: ancestry, re-parenting, sibling order, sorting, and trees
// damaged by hand.

#include "KestrixScene/Components/LightComponents.h"

#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ke::test::WorldTest;
using Entities = std::vector<entt::entity>;

class WorldHierarchyTest : public WorldTest {
protected:
    // Top-level entities with the given names, in order.
    Entities make(std::initializer_list<const char*> names)
    {
        Entities out;
        for (const char* name : names)
            out.push_back(world.createEntity(name));
        return out;
    }
    // Entities with the given names under `parent`, in order.
    Entities makeUnder(entt::entity parent, std::initializer_list<const char*> names)
    {
        Entities out = make(names);
        for (const entt::entity e : out)
            EXPECT_TRUE(world.reparentEntity(e, parent));
        return out;
    }
    std::vector<std::string> namesUnder(entt::entity parent) const
    {
        std::vector<std::string> out;
        for (const entt::entity e : childrenOf(parent))
            out.push_back(nameOf(e));
        return out;
    }
    // Marks the tree as seen and returns its revision.
    uint64_t settle()
    {
        world.hierarchyDirty = false;
        return world.hierarchyRevision;
    }
    int cycleWarnings() const
    {
        return log.count(KE::Log::Cat::World, KE::LogLevel::Warning, "would create a cycle");
    }
};

TEST_F(WorldHierarchyTest, AncestryIncludesTheEntityItself)
{
    const entt::entity grand = world.createEntity("Grand");
    const entt::entity parent = makeUnder(grand, {"Parent"})[0];
    const entt::entity child = makeUnder(parent, {"Child"})[0];
    const entt::entity other = world.createEntity("Other");

    EXPECT_TRUE(world.isAncestorOf(child, child));
    EXPECT_TRUE(world.isAncestorOf(grand, child));
    EXPECT_TRUE(world.isAncestorOf(world.root, child));
    EXPECT_FALSE(world.isAncestorOf(child, grand));
    EXPECT_FALSE(world.isAncestorOf(other, child));
    EXPECT_FALSE(world.isAncestorOf(entt::null, entt::null));
    EXPECT_FALSE(world.isAncestorOf(child, entt::null));
    world.destroyEntity(other);
    EXPECT_FALSE(world.isAncestorOf(other, other));
}

TEST_F(WorldHierarchyTest, ReparentMovesToTheEndOfTheNewParentsChildren)
{
    const Entities top = make({"A", "B", "C"});
    const Entities under = makeUnder(top[0], {"X", "Y"});
    const uint64_t revision = settle();

    EXPECT_TRUE(world.reparentEntity(under[0], top[1]));
    EXPECT_EQ(parentOf(under[0]), top[1]);
    EXPECT_EQ(childrenOf(top[0]), Entities{under[1]});
    EXPECT_EQ(childrenOf(top[1]), Entities{under[0]});
    EXPECT_EQ(world.hierarchyRevision, revision + 1);
    EXPECT_TRUE(world.hierarchyDirty);

    // The root as parent makes it top-level, after the existing ones.
    EXPECT_TRUE(world.reparentEntity(under[1], world.root));
    EXPECT_EQ(namesUnder(world.root), (std::vector<std::string>{"A", "B", "C", "Y"}));
    EXPECT_TRUE(childrenOf(top[0]).empty());

    // Under the current parent: true, nothing changes, nothing is marked.
    const uint64_t now = settle();
    EXPECT_TRUE(world.reparentEntity(top[2], world.root));
    EXPECT_EQ(namesUnder(world.root), (std::vector<std::string>{"A", "B", "C", "Y"}));
    EXPECT_EQ(world.hierarchyRevision, now);
    EXPECT_FALSE(world.hierarchyDirty);
}

TEST_F(WorldHierarchyTest, ReparentRefusesCyclesSelfNullAndBuiltins)
{
    const entt::entity a = world.createEntity("A");
    const entt::entity b = makeUnder(a, {"B"})[0];
    const entt::entity c = makeUnder(b, {"C"})[0];
    const entt::entity sky = world.createEntity("Sky");
    const entt::entity sun = world.createEntity("Sun");
    world.registry.emplace<EnvironmentLightComponent>(sun);
    const entt::entity dead = world.createEntity("Dead");
    world.destroyEntity(dead);
    const uint64_t revision = settle();

    EXPECT_FALSE(world.reparentEntity(a, c)); // under its own grandchild
    EXPECT_EQ(cycleWarnings(), 1);
    EXPECT_TRUE(log.has(KE::Log::Cat::World, KE::LogLevel::Warning,
                        "Reparent of entity " + std::to_string(entt::to_integral(a)) + " under " +
                            std::to_string(entt::to_integral(c)) + " rejected: would create a cycle"));

    const struct {
        entt::entity child, parent;
    } refused[] = {{a, a}, {a, entt::null}, {world.root, a}, {sun, sky}, {a, sun}, {dead, a}, {a, dead}};
    for (const auto& r : refused)
        EXPECT_FALSE(world.reparentEntity(r.child, r.parent));
    EXPECT_EQ(cycleWarnings(), 1); // only the real cycle is logged

    EXPECT_EQ(parentOf(a), world.root);
    EXPECT_EQ(childrenOf(a), Entities{b});
    EXPECT_EQ(childrenOf(b), Entities{c});
    EXPECT_EQ(world.hierarchyRevision, revision);
    EXPECT_FALSE(world.hierarchyDirty);

    // The sky is an ordinary entity and may take children.
    EXPECT_TRUE(world.reparentEntity(a, sky));
}

TEST_F(WorldHierarchyTest, MoveChildShiftsAmongSiblingsClampedToTheEnds)
{
    const struct {
        const char* entity;
        int delta;
        bool moved;
        std::vector<std::string> after;
    } cases[] = {
        {"D", -100, true, {"D", "A", "B", "C"}}, {"A", -1, false, {"A", "B", "C", "D"}},
        {"D", 5, false, {"A", "B", "C", "D"}},   {"B", 1, true, {"A", "C", "B", "D"}},
        {"A", 2, true, {"B", "C", "A", "D"}},    {"C", 0, false, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " by " + std::to_string(c.delta));
        world.clear();
        const entt::entity parent = world.createEntity("P");
        const Entities kids = makeUnder(parent, {"A", "B", "C", "D"});
        const entt::entity e = kids[static_cast<size_t>(c.entity[0] - 'A')];
        const uint64_t revision = settle();

        EXPECT_EQ(world.moveChild(e, c.delta), c.moved);
        EXPECT_EQ(namesUnder(parent), c.after);
        EXPECT_EQ(world.hierarchyRevision, revision + (c.moved ? 1 : 0));
        EXPECT_EQ(world.hierarchyDirty, c.moved);
    }
}

TEST_F(WorldHierarchyTest, MoveChildRefusesTheRootBuiltinsAndUnlistedEntities)
{
    const entt::entity sun = world.createEntity("Sun");
    world.registry.emplace<EnvironmentLightComponent>(sun);
    const entt::entity other = world.createEntity("Other");
    const entt::entity stray = bareEntity("Stray");
    world.registry.get<HierarchyComponent>(stray).parent = world.root; // not in the root's list
    const Entities before = childrenOf(world.root);

    EXPECT_FALSE(world.moveChild(world.root, 1));
    EXPECT_FALSE(world.moveChild(sun, 1));
    EXPECT_FALSE(world.moveChild(stray, -1));
    EXPECT_FALSE(world.moveChild(entt::null, 1));
    EXPECT_EQ(childrenOf(world.root), before);
    EXPECT_TRUE(world.moveChild(other, -1));
}

TEST_F(WorldHierarchyTest, PlaceNextToPutsTheEntityBesideTheTarget)
{
    const struct {
        char entity, target;
        bool after;
        std::vector<std::string> result;
    } cases[] = {
        {'A', 'C', true, {"B", "C", "A"}},  {'C', 'A', false, {"C", "A", "B"}},
        {'A', 'B', false, {"A", "B", "C"}}, {'C', 'B', true, {"A", "B", "C"}},
        {'A', 'B', true, {"B", "A", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.entity) + (c.after ? " after " : " before ") + c.target);
        world.clear();
        const entt::entity parent = world.createEntity("P");
        const Entities kids = makeUnder(parent, {"A", "B", "C"});
        settle();
        EXPECT_TRUE(world.placeNextTo(kids[static_cast<size_t>(c.entity - 'A')],
                                      kids[static_cast<size_t>(c.target - 'A')], c.after));
        EXPECT_EQ(namesUnder(parent), c.result);
        EXPECT_TRUE(world.hierarchyDirty);
    }
}

TEST_F(WorldHierarchyTest, PlaceNextToBringsAnEntityFromAnotherParent)
{
    const entt::entity p = world.createEntity("P");
    const Entities kids = makeUnder(p, {"A", "B", "C"});
    const entt::entity q = world.createEntity("Q");
    const entt::entity x = makeUnder(q, {"X"})[0];

    EXPECT_TRUE(world.placeNextTo(x, kids[1], false));
    EXPECT_EQ(namesUnder(p), (std::vector<std::string>{"A", "X", "B", "C"}));
    EXPECT_EQ(parentOf(x), p);
    EXPECT_TRUE(childrenOf(q).empty());
}

TEST_F(WorldHierarchyTest, PlaceNextToRefusals)
{
    const entt::entity a = world.createEntity("A");
    const entt::entity b = world.createEntity("B");
    const entt::entity c = makeUnder(a, {"C"})[0];
    const entt::entity sun = world.createEntity("Sun");
    world.registry.emplace<EnvironmentLightComponent>(sun);
    const Entities before = childrenOf(world.root);
    const uint64_t revision = settle();

    EXPECT_FALSE(world.placeNextTo(a, a, true));
    EXPECT_FALSE(world.placeNextTo(world.root, a, true));
    EXPECT_FALSE(world.placeNextTo(a, world.root, true));
    EXPECT_FALSE(world.placeNextTo(sun, a, true));
    EXPECT_FALSE(world.placeNextTo(a, c, true)); // next to its own child: a cycle
    EXPECT_FALSE(world.placeNextTo(entt::null, b, true));
    EXPECT_EQ(childrenOf(world.root), before);
    EXPECT_EQ(world.hierarchyRevision, revision);
    EXPECT_FALSE(world.hierarchyDirty);
}

TEST_F(WorldHierarchyTest, SortByNameIsStableCaseInsensitiveAndBytewise)
{
    const struct {
        std::vector<const char*> names;
        std::vector<std::string> sorted;
    } cases[] = {
        {{"cherry", "Banana", "apple"}, {"apple", "Banana", "cherry"}},
        {{"ba", "b"}, {"b", "ba"}},
        {{"Item2", "Item10"}, {"Item10", "Item2"}},
        {{"cube", "Cube", "CUBE", "a"}, {"a", "cube", "Cube", "CUBE"}},
        {{"Zed", "_x"}, {"_x", "Zed"}}, // lower-cased before comparing: "z" > "_" > "Z"
    };
    for (const auto& c : cases) {
        world.clear();
        const entt::entity parent = world.createEntity("P");
        for (const char* name : c.names)
            EXPECT_TRUE(world.reparentEntity(world.createEntity(name), parent));
        const uint64_t revision = settle();
        EXPECT_TRUE(world.sortChildrenByName(parent));
        EXPECT_EQ(namesUnder(parent), c.sorted);
        EXPECT_EQ(world.hierarchyRevision, revision + 1);
        EXPECT_TRUE(world.hierarchyDirty);
    }
}

TEST_F(WorldHierarchyTest, SortRefusesSortedListsAndTooFewChildren)
{
    const entt::entity parent = world.createEntity("P");
    const Entities kids = makeUnder(parent, {"a", "B", "c"});
    const entt::entity single = world.createEntity("Single");
    makeUnder(single, {"Only"});
    const uint64_t revision = settle();

    EXPECT_FALSE(world.sortChildrenByName(parent));
    EXPECT_FALSE(world.sortChildrenByName(single));
    EXPECT_FALSE(world.sortChildrenByName(kids[0]));
    EXPECT_FALSE(world.sortChildrenByName(entt::null));
    EXPECT_EQ(world.hierarchyRevision, revision);
    EXPECT_FALSE(world.hierarchyDirty);

    // An entity without a name sorts as the empty name.
    world.registry.remove<NameComponent>(kids[2]);
    EXPECT_TRUE(world.sortChildrenByName(parent));
    EXPECT_EQ(childrenOf(parent), (Entities{kids[2], kids[0], kids[1]}));
}

// Parent links made by hand that loop: walks end and report the loop.
TEST_F(WorldHierarchyTest, AParentLoopEndsTheAncestorWalk)
{
    const entt::entity a = bareEntity("A");
    const entt::entity b = bareEntity("B");
    world.registry.get<HierarchyComponent>(a).parent = b;
    world.registry.get<HierarchyComponent>(b).parent = a;
    const entt::entity outsider = world.createEntity("Outsider");

    EXPECT_FALSE(world.isAncestorOf(outsider, a));
    EXPECT_EQ(log.count(KE::Log::Cat::World, KE::LogLevel::Warning, "loops back on itself"), 1);
    EXPECT_TRUE(world.isAncestorOf(b, a));

    // Moving an outside entity under the loop still works and closes no new loop.
    EXPECT_TRUE(world.reparentEntity(outsider, a));
    EXPECT_FALSE(world.isAncestorOf(outsider, a));
}

TEST_F(WorldHierarchyTest, ReparentRepairsAChildListThatDisagreesWithTheParentLink)
{
    const entt::entity p = world.createEntity("P");
    const Entities kids = makeUnder(p, {"A", "B"});
    auto& list = world.registry.get<HierarchyComponent>(p).children;

    list = {kids[1]}; // A names P as parent, P does not list A
    EXPECT_TRUE(world.reparentEntity(kids[0], p));
    EXPECT_EQ(childrenOf(p), (Entities{kids[1], kids[0]}));

    world.registry.get<HierarchyComponent>(p).children = {kids[0], kids[1], kids[0]}; // A listed twice
    EXPECT_TRUE(world.reparentEntity(kids[0], p));
    EXPECT_EQ(childrenOf(p), (Entities{kids[1], kids[0]}));
    EXPECT_EQ(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "Scene repair: entity "), 2);
}

} // namespace
