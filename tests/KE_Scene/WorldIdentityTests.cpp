// The world's root, entity identity and its index, creation, destruction and clearing.

#include "KestrixScene/Components/AnimationComponents.h"
#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/NetworkComponents.h"
#include "KestrixScene/Components/PhysicsComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"
#include "KestrixScene/Components/TerrainComponents.h"

#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ke::test::WorldTest;

TEST_F(WorldTest, NewWorldHoldsOnlyItsIndexedRoot)
{
    EXPECT_EQ(liveEntities(), 1u);
    ASSERT_TRUE(world.registry.valid(world.root));
    EXPECT_EQ(nameOf(world.root), "World");
    EXPECT_TRUE(parentOf(world.root) == entt::null);
    EXPECT_TRUE(childrenOf(world.root).empty());
    const KE::UUID rootId = world.entityId(world.root);
    EXPECT_FALSE(rootId.isNull());
    EXPECT_EQ(world.findByEntityId(rootId), world.root);
    EXPECT_EQ(world.idIndex.size(), 1u);
    EXPECT_TRUE(world.hierarchyDirty);
    EXPECT_EQ(world.hierarchyRevision, 1u);
    EXPECT_TRUE(world.isBuiltin(world.root));
    EXPECT_EQ(world.widgets.runtime, &world.runtime);
    EXPECT_TRUE(world.idIndex.size() == world.indexedIds.size());
    // Two worlds never share a root id.
    KestrixWorld other;
    EXPECT_NE(other.entityId(other.root), rootId);
}

template <typename T>
std::string typeName()
{
    return std::string(entt::type_id<T>().name());
}

template <typename T>
void heard(std::vector<std::string>& out, entt::registry&, entt::entity)
{
    out.push_back(typeName<T>());
}

template <typename... T>
void listenToDestruction(entt::registry& registry, std::vector<std::string>& out)
{
    (registry.on_destroy<T>().template connect<&heard<T>>(out), ...);
}

// The registry removes a destroyed entity's components storage by storage,
// the storage created last first; the world creates its storages in a fixed
// order at construction, so destruction listeners hear them in reverse.
TEST_F(WorldTest, DestructionReachesComponentsInReverseStorageCreationOrder)
{
    std::vector<std::string> order;
    auto& r = world.registry;
    listenToDestruction<NameComponent, HierarchyComponent, EntityIdComponent, TransformComponent,
                        LightComponent, EnvironmentComponent, WeatherComponent, RopeComponent, TrailComponent,
                        JointComponent, AnimationLayerComponent, IkComponent, InactiveComponent,
                        ReplicatedVarsComponent, TerrainComponent>(r, order);

    const entt::entity e = world.createEntity("Everything");
    r.emplace<TerrainComponent>(e); // a storage the world does not reserve: created last
    r.emplace<ReplicatedVarsComponent>(e);
    r.emplace<InactiveComponent>(e);
    r.emplace<IkComponent>(e);
    r.emplace<AnimationLayerComponent>(e);
    r.emplace<JointComponent>(e);
    r.emplace<TrailComponent>(e);
    r.emplace<RopeComponent>(e);
    r.emplace<WeatherComponent>(e);
    r.emplace<EnvironmentComponent>(e);
    r.emplace<LightComponent>(e);
    r.emplace<TransformComponent>(e);
    world.destroyEntity(e);

    const std::vector<std::string> expected{
        typeName<TerrainComponent>(),     typeName<ReplicatedVarsComponent>(), typeName<InactiveComponent>(),
        typeName<IkComponent>(),          typeName<AnimationLayerComponent>(), typeName<JointComponent>(),
        typeName<TrailComponent>(),       typeName<RopeComponent>(),           typeName<WeatherComponent>(),
        typeName<EnvironmentComponent>(), typeName<LightComponent>(),          typeName<TransformComponent>(),
        typeName<HierarchyComponent>(),   typeName<NameComponent>(),           typeName<EntityIdComponent>()};
    EXPECT_EQ(order, expected);
}

TEST_F(WorldTest, CreatedEntitiesHangUnderTheRootInCreationOrderWithTheirOwnIds)
{
    world.hierarchyDirty = false;
    const entt::entity a = world.createEntity("Crate");
    const entt::entity b = world.createEntity("Crate");
    const entt::entity unnamed = world.createEntity("");

    EXPECT_EQ(childrenOf(world.root), (std::vector<entt::entity>{a, b, unnamed}));
    for (const entt::entity e : {a, b, unnamed}) {
        EXPECT_EQ(parentOf(e), world.root);
        EXPECT_TRUE(childrenOf(e).empty());
        EXPECT_EQ(world.findByEntityId(world.entityId(e)), e);
        EXPECT_FALSE(world.isBuiltin(e));
    }
    EXPECT_EQ(nameOf(unnamed), "");
    EXPECT_NE(world.entityId(a), world.entityId(b));
    EXPECT_EQ(world.hierarchyRevision, 4u);
    EXPECT_TRUE(world.hierarchyDirty);
}

TEST_F(WorldTest, DestroyingAParentTakesItsSubtreeAndLeavesItsParentsList)
{
    const entt::entity keep = world.createEntity("Keep");
    const entt::entity parent = world.createEntity("Parent");
    std::vector<entt::entity> kids;
    for (const char* name : {"A", "B", "C"}) {
        kids.push_back(world.createEntity(name));
        ASSERT_TRUE(world.reparentEntity(kids.back(), parent));
    }
    const entt::entity grandchild = world.createEntity("Deep");
    ASSERT_TRUE(world.reparentEntity(grandchild, kids[1]));
    const KE::UUID parentId = world.entityId(parent);
    const size_t before = liveEntities();
    const uint64_t revision = world.hierarchyRevision;
    world.hierarchyDirty = false;

    world.destroyEntity(parent);

    EXPECT_EQ(liveEntities(), before - 5);
    EXPECT_EQ(world.hierarchyRevision, revision + 5);
    EXPECT_TRUE(world.hierarchyDirty);
    EXPECT_EQ(childrenOf(world.root), std::vector<entt::entity>{keep});
    for (const entt::entity gone : {parent, kids[0], kids[1], kids[2], grandchild})
        EXPECT_FALSE(world.registry.valid(gone));
    EXPECT_TRUE(world.findByEntityId(parentId) == entt::null);
    EXPECT_EQ(world.idIndex.size(), 2u);
    EXPECT_EQ(world.indexedIds.size(), 2u);
}

TEST_F(WorldTest, DestroyEntityRefusesTheRootBuiltinLightsAndDeadHandles)
{
    const entt::entity sun = world.createEntity("Sun");
    world.registry.emplace<EnvironmentLightComponent>(sun);
    const entt::entity dead = world.createEntity("Dead");
    world.destroyEntity(dead);
    const size_t before = liveEntities();
    const uint64_t revision = world.hierarchyRevision;
    world.hierarchyDirty = false;

    world.destroyEntity(world.root);
    world.destroyEntity(sun);
    world.destroyEntity(dead);
    world.destroyEntity(entt::null);

    EXPECT_EQ(liveEntities(), before);
    EXPECT_EQ(world.hierarchyRevision, revision);
    EXPECT_FALSE(world.hierarchyDirty);
    EXPECT_TRUE(world.isBuiltin(sun));
    EXPECT_FALSE(world.isBuiltin(dead));

    // The raw destruction refuses nothing and leaves the parent's list alone.
    world.destroyRecursive(sun);
    EXPECT_FALSE(world.registry.valid(sun));
    EXPECT_EQ(world.hierarchyRevision, revision + 1);
    EXPECT_EQ(childrenOf(world.root), std::vector<entt::entity>{sun});
}

// Child lists that are not a tree: a loop back up, and an entity listed twice.
TEST_F(WorldTest, DestroyingADamagedTreeEndsAndDestroysEachEntityOnce)
{
    const entt::entity a = world.createEntity("A");
    const entt::entity b = bareEntity("B");
    const entt::entity c = bareEntity("C");
    link(a, b);
    link(b, c);
    world.registry.get<HierarchyComponent>(c).children = {a, b}; // leads back up
    const uint64_t revision = world.hierarchyRevision;

    world.destroyEntity(a);

    EXPECT_EQ(liveEntities(), 1u);
    EXPECT_EQ(world.hierarchyRevision, revision + 3);
    EXPECT_TRUE(childrenOf(world.root).empty());
    EXPECT_EQ(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "Scene repair: destroying entity"), 1);

    // Listed twice in one list: the second entry is already gone, silently.
    const entt::entity p = world.createEntity("P");
    const entt::entity twice = bareEntity("Twice");
    link(p, twice);
    world.registry.get<HierarchyComponent>(p).children.push_back(twice);
    const uint64_t before = world.hierarchyRevision;
    world.destroyEntity(p);
    EXPECT_EQ(liveEntities(), 1u);
    EXPECT_EQ(world.hierarchyRevision, before + 2);
    EXPECT_EQ(log.count("Scene repair:"), 1);
}

// A damaged file can list the root as somebody's child; the root survives.
TEST_F(WorldTest, NoDestructionTakesTheRoot)
{
    const entt::entity a = world.createEntity("A");
    world.registry.get<HierarchyComponent>(a).children.push_back(world.root);
    const entt::entity b = world.createEntity("B");
    world.registry.get<HierarchyComponent>(b).children.push_back(world.root);

    world.destroyEntity(a);
    world.destroyRecursive(b);
    world.destroyRecursive(world.root);

    EXPECT_EQ(liveEntities(), 1u);
    EXPECT_TRUE(world.registry.valid(world.root));
    EXPECT_EQ(world.findByEntityId(world.entityId(world.root)), world.root);
    EXPECT_EQ(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "leading back up the tree"), 2);
}

TEST_F(WorldTest, DestroyingAVeryDeepChainDoesNotExhaustTheStack)
{
    constexpr int kDepth = 100000;
    const entt::entity top = world.createEntity("Top");
    entt::entity last = top;
    for (int i = 0; i < kDepth; ++i) {
        const entt::entity next = bareEntity("Link");
        link(last, next);
        last = next;
    }
    world.destroyEntity(top);
    EXPECT_EQ(liveEntities(), 1u);
}

TEST_F(WorldTest, RenameChangesTheTextAndMarksTheTreeButNotItsRevision)
{
    const entt::entity e = world.createEntity("Old");
    const uint64_t revision = world.hierarchyRevision;
    world.hierarchyDirty = false;

    world.renameEntity(e, "New");
    EXPECT_EQ(nameOf(e), "New");
    EXPECT_TRUE(world.hierarchyDirty);
    EXPECT_EQ(world.hierarchyRevision, revision);

    world.hierarchyDirty = false;
    world.registry.remove<NameComponent>(e);
    world.renameEntity(e, "Nameless");
    world.renameEntity(entt::null, "Nobody");
    EXPECT_FALSE(world.registry.all_of<NameComponent>(e));
    EXPECT_FALSE(world.hierarchyDirty);
}

TEST_F(WorldTest, EntitiesSharingAnIdAreAllIndexedAndTheEarliestIsFound)
{
    // Enough entities that the index rehashes while the shared id is in it.
    std::vector<entt::entity> sharing;
    for (int i = 0; i < 4; ++i)
        sharing.push_back(world.createEntity("Copy"));
    const KE::UUID shared = world.entityId(sharing[0]);
    for (int i = 1; i < 4; ++i) {
        world.setEntityId(sharing[i], shared);
        for (int j = 0; j < 200; ++j)
            world.createEntity("Filler");
    }
    EXPECT_EQ(world.idIndex.count(shared), 4u);

    for (size_t i = 0; i < sharing.size(); ++i) {
        EXPECT_EQ(world.findByEntityId(shared), sharing[i]);
        EXPECT_EQ(world.entityId(sharing[i]), shared);
        world.destroyEntity(sharing[i]);
    }
    EXPECT_TRUE(world.findByEntityId(shared) == entt::null);
    EXPECT_EQ(world.idIndex.count(shared), 0u);
    EXPECT_EQ(world.idIndex.size(), world.indexedIds.size());
}

TEST_F(WorldTest, ChangingAnIdMovesTheEntityInTheIndex)
{
    const entt::entity e = world.createEntity("E");
    const KE::UUID first = world.entityId(e);
    const KE::UUID second{0x1234, 0x5678};

    world.setEntityId(e, second);
    EXPECT_TRUE(world.findByEntityId(first) == entt::null);
    EXPECT_EQ(world.findByEntityId(second), e);
    EXPECT_EQ(world.indexedIds.at(e), second);

    // A replace through the registry reaches the index as well.
    const KE::UUID third{7, 7};
    world.registry.replace<EntityIdComponent>(e, EntityIdComponent{third});
    EXPECT_TRUE(world.findByEntityId(second) == entt::null);
    EXPECT_EQ(world.findByEntityId(third), e);

    // The zero id leaves the entity unindexed; looking it up finds nothing.
    world.setEntityId(e, KE::UUID{});
    EXPECT_TRUE(world.findByEntityId(third) == entt::null);
    EXPECT_TRUE(world.findByEntityId(KE::UUID{}) == entt::null);
    EXPECT_EQ(world.indexedIds.count(e), 0u);
    EXPECT_TRUE(world.entityId(e).isNull());

    // An entity without an id component gets one; a dead entity is ignored.
    const entt::entity bare = bareEntity("Bare");
    EXPECT_TRUE(world.entityId(bare).isNull());
    world.setEntityId(bare, second);
    EXPECT_EQ(world.findByEntityId(second), bare);
    world.destroyEntity(e);
    world.setEntityId(e, KE::UUID{9, 9});
    EXPECT_TRUE(world.findByEntityId(KE::UUID{9, 9}) == entt::null);
    EXPECT_TRUE(world.entityId(e).isNull());
}

TEST_F(WorldTest, CreatingWithAStoredIdIndexesItBehindEarlierHolders)
{
    const entt::entity a = world.createEntity("A");
    const KE::UUID shared = world.entityId(a);
    world.hierarchyDirty = false;
    const uint64_t revision = world.hierarchyRevision;

    const entt::entity b = world.createEntity("B", shared);
    const entt::entity unindexed = world.createEntity("Zero", KE::UUID{});
    EXPECT_EQ(childrenOf(world.root), (std::vector<entt::entity>{a, b, unindexed}));
    EXPECT_EQ(parentOf(b), world.root);
    EXPECT_EQ(nameOf(b), "B");
    EXPECT_EQ(world.entityId(b), shared);
    EXPECT_EQ(world.hierarchyRevision, revision + 2);
    EXPECT_TRUE(world.hierarchyDirty);
    EXPECT_EQ(world.idIndex.count(shared), 2u);
    EXPECT_EQ(world.findByEntityId(shared), a);
    EXPECT_TRUE(world.registry.all_of<EntityIdComponent>(unindexed));
    EXPECT_TRUE(world.entityId(unindexed).isNull());
    EXPECT_EQ(world.indexedIds.count(unindexed), 0u);

    // Setting an id again, even the same one, puts the entity behind the others.
    world.setEntityId(a, shared);
    EXPECT_EQ(world.findByEntityId(shared), b);
    world.destroyEntity(b);
    EXPECT_EQ(world.findByEntityId(shared), a);
    EXPECT_EQ(world.idIndex.size(), world.indexedIds.size());
}

TEST_F(WorldTest, AddComponentRunsTheConstructionListeners)
{
    const entt::entity e = world.registry.create();
    world.addComponent(e, EntityIdComponent{KE::UUID{3, 4}});
    EXPECT_EQ(world.findByEntityId(KE::UUID{3, 4}), e);
    auto& light = world.addComponent(e, LightComponent{});
    EXPECT_EQ(light.type, LightType::Point);
}

TEST_F(WorldTest, ClearLeavesOnlyTheRootWithItsNameAndId)
{
    const KE::UUID rootId = world.entityId(world.root);
    const entt::entity parent = world.createEntity("Parent");
    world.reparentEntity(world.createEntity("Child"), parent);
    const entt::entity topLight = world.createEntity("Sun"); // a built-in light at top level
    world.registry.emplace<EnvironmentLightComponent>(topLight);
    world.registry.create(); // outside the tree altogether
    world.originOffset = glm::dvec3{1000.0, 0.0, -2000.0};
    world.cellsJson = R"({"cellSize":64})";
    world.streamingJson = R"({"radius":2})";
    world.levelScriptKey = "level:abc";
    const uint64_t revision = world.hierarchyRevision;
    world.hierarchyDirty = false;

    world.clear();

    EXPECT_TRUE(log.has(KE::Log::Cat::World, KE::LogLevel::Info, "Clearing world (5 entity/-ies)"));
    EXPECT_EQ(liveEntities(), 1u);
    EXPECT_EQ(nameOf(world.root), "World");
    EXPECT_EQ(world.entityId(world.root), rootId);
    EXPECT_EQ(world.findByEntityId(rootId), world.root);
    EXPECT_EQ(world.idIndex.size(), 1u);
    EXPECT_TRUE(childrenOf(world.root).empty());
    EXPECT_GT(world.hierarchyRevision, revision);
    EXPECT_TRUE(world.hierarchyDirty);
    EXPECT_EQ(world.originOffset, glm::dvec3(0.0));
    EXPECT_TRUE(world.cellsJson.empty());
    EXPECT_TRUE(world.streamingJson.empty());
    EXPECT_EQ(world.levelScriptKey, "level:abc");
    EXPECT_EQ(world.levelGraph.nextId, 1);

    world.clear();
    EXPECT_TRUE(log.has(KE::Log::Cat::World, KE::LogLevel::Info, "Clearing world (1 entity/-ies)"));
}

TEST_F(WorldTest, ClearEmptiesTheOwnWidgetsButNeverAHostsWidgets)
{
    world.widgets.instances.push_back(WidgetManager::Instance{});
    world.clear();
    EXPECT_TRUE(world.widgets.instances.empty());

    WidgetManager hostWidgets;
    hostWidgets.instances.push_back(WidgetManager::Instance{});
    world.widgetsOverride = &hostWidgets;
    world.widgets.instances.push_back(WidgetManager::Instance{});
    world.clear();
    EXPECT_EQ(hostWidgets.instances.size(), 1u);
    EXPECT_EQ(world.widgets.instances.size(), 1u);
    EXPECT_EQ(world.widgetsOverride, &hostWidgets);
}

TEST_F(WorldTest, ClearEndsAStartedLevelScriptOnce)
{
    world.fireLevelLoaded();
    ASSERT_TRUE(world.levelStarted);
    const uint32_t instance = world.levelInstance;
    ASSERT_NE(instance, 0u);

    world.clear();
    world.clear();

    EXPECT_EQ(log.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Info, "Level script OnLevelUnloaded"), 1);
    EXPECT_FALSE(world.levelStarted);
    EXPECT_EQ(world.levelInstance, 0u);
    EXPECT_FALSE(world.runtime.alive(instance));
}

} // namespace
