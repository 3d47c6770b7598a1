#include "WorldTestSupport.h"

#include "KestrixScene/TransformHierarchy.h"

#include "TransformScan.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using ke::test::WorldTest;

bool sameBits(const glm::mat4& a, const glm::mat4& b)
{
    return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

glm::vec3 apply(const glm::mat4& m, const glm::vec3& p)
{
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

class TransformHierarchy : public WorldTest {
protected:
    void TearDown() override { KE::setPropagateTestSwitches({}); }

    entt::entity placed(glm::vec3 position, entt::entity parent = entt::null, glm::vec3 rotation = {},
                        glm::vec3 scale = {1, 1, 1})
    {
        const entt::entity e = world.createEntity("E");
        if (parent != entt::null)
            world.reparentEntity(e, parent);
        TransformComponent t;
        t.position = position;
        t.rotation = rotation;
        t.scale = scale;
        world.registry.emplace<TransformComponent>(e, t);
        return e;
    }
    TransformComponent& transformOf(entt::entity e) { return world.registry.get<TransformComponent>(e); }
    KE::PropagateStats propagate()
    {
        KE::propagateTransforms(world);
        return KE::lastPropagateStats(world);
    }
    // Every stored world matrix, in storage order.
    std::vector<glm::mat4> storedMatrices()
    {
        std::vector<glm::mat4> out;
        for (auto [e, t] : world.registry.view<TransformComponent>().each())
            out.push_back(t.worldMatrix);
        return out;
    }
};

TEST(TransformLocalMatrix, ScalesThenRotatesXYZThenTranslates)
{
    struct Case {
        glm::vec3 rotation;
        glm::vec3 point;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}}, // local y onto world z
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}}, // local x onto world y
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        TransformComponent t;
        t.rotation = c.rotation;
        expectNear(apply(KE::localMatrix(t), c.point), c.expected);
    }

    TransformComponent t;
    t.position = {5, -1, 2};
    t.rotation = {30, 45, 60};
    t.scale = {2, 3, 0.5f};
    const glm::mat4 expected =
        glm::translate(glm::mat4(1), t.position) * glm::rotate(glm::mat4(1), glm::radians(60.0f), {0, 0, 1}) *
        glm::rotate(glm::mat4(1), glm::radians(45.0f), {0, 1, 0}) *
        glm::rotate(glm::mat4(1), glm::radians(30.0f), {1, 0, 0}) * glm::scale(glm::mat4(1), t.scale);
    for (const glm::vec3 p : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0.5f, -2, 3)})
        expectNear(apply(KE::localMatrix(t), p), apply(expected, p));
}

TEST(TransformLocalMatrix, TheCacheIsUsedOnlyWhileItsNineValuesMatch)
{
    TransformComponent t;
    t.position = {1, 2, 3};
    t.localMatrixCache = glm::mat4(7.0f); // a marker no real transform produces
    t.cachedPosition = t.position;
    EXPECT_FALSE(sameBits(KE::cachedLocalMatrix(t), t.localMatrixCache)); // not valid yet
    t.localCacheValid = true;
    EXPECT_TRUE(sameBits(KE::cachedLocalMatrix(t), t.localMatrixCache));
    t.scale.y = 2;
    EXPECT_TRUE(sameBits(KE::cachedLocalMatrix(t), KE::localMatrix(t)));
}

TEST_F(TransformHierarchy, QueriesComposeTheCurrentLocalTransforms)
{
    const entt::entity parent = placed({10, 0, 0}, entt::null, {0, 90, 0}, {2, 2, 2});
    const entt::entity child = placed({1, 0, 0}, parent);
    const entt::entity grandchild = placed({0, 1, 0}, child);

    EXPECT_TRUE(
        sameBits(KE::worldMatrixOf(world, parent), glm::mat4(1) * KE::localMatrix(transformOf(parent))));
    expectNear(KE::worldPositionOf(world, child), {10, 0, -2});
    expectNear(KE::worldPositionOf(world, grandchild), {10, 2, -2});
    // Never the stored matrix: nothing has been propagated.
    EXPECT_EQ(transformOf(grandchild).worldMatrix, glm::mat4(1));

    EXPECT_EQ(KE::worldMatrixOf(world, entt::null), glm::mat4(1));
    EXPECT_EQ(KE::worldMatrixOf(world, world.root), glm::mat4(1));

    // A local position that puts the grandchild at a world point does put it there.
    const glm::vec3 target(3, 4, 5);
    transformOf(grandchild).position = KE::localPositionForWorld(world, grandchild, target);
    expectNear(KE::worldPositionOf(world, grandchild), target);
    // Under the root the world position is the local one.
    EXPECT_EQ(KE::localPositionForWorld(world, parent, target), target);
    EXPECT_EQ(KE::localPositionForWorld(world, entt::null, target), target);
}

TEST_F(TransformHierarchy, IncrementalPropagationMatchesTheFullWalkBitForBit)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<entt::entity> entities;
    for (int i = 0; i < 300; ++i) {
        entt::entity parent = entt::null;
        if (i > 0 && rng() % 4 != 0)
            parent = entities[rng() % entities.size()];
        entities.push_back(placed({value(rng), value(rng), value(rng)}, parent,
                                  {value(rng) * 9, value(rng) * 9, value(rng) * 9}, {1, 1, 1}));
    }
    // Entities outside the hierarchy and hierarchy entities without a transform.
    const entt::entity loose = world.registry.create();
    world.registry.emplace<TransformComponent>(loose).position = {4, 4, 4};
    const entt::entity group = world.createEntity("Group");
    world.reparentEntity(entities[5], group);
    propagate();

    int incrementalCalls = 0;
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 6; ++k) {
            TransformComponent& t = transformOf(entities[rng() % entities.size()]);
            t.position.x = value(rng);
            t.rotation.y = value(rng) * 9;
            t.dirty = rng() % 2 == 0; // some writers forget the flag: the cache compare finds them
        }
        if (round % 10 == 9)
            world.reparentEntity(entities[rng() % entities.size()], group);
        const KE::PropagateStats stats = propagate();
        incrementalCalls += stats.fullWalk ? 0 : 1;
        const std::vector<glm::mat4> incremental = storedMatrices();
        KE::propagateTransformsFull(world);
        const std::vector<glm::mat4> full = storedMatrices();
        ASSERT_EQ(incremental.size(), full.size());
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_TRUE(sameBits(incremental[i], full[i])) << "round " << round << " transform " << i;
        for (auto [e, t] : world.registry.view<TransformComponent>().each()) {
            ASSERT_FALSE(t.dirty);
            expectNear(glm::vec3(t.worldMatrix[3]), KE::worldPositionOf(world, e), 1e-3f);
        }
    }
    EXPECT_GE(incrementalCalls, 30);
}

TEST_F(TransformHierarchy, TheScanFindsChangesAndWritesOnlyTheirSubtrees)
{
    const entt::entity a = placed({1, 0, 0});
    const entt::entity b = placed({0, 1, 0}, a);
    const entt::entity c = placed({0, 0, 1}, b);
    std::vector<entt::entity> others;
    for (int i = 0; i < 7; ++i)
        others.push_back(placed({0, 0, 0}));
    EXPECT_TRUE(propagate().fullWalk); // never propagated
    EXPECT_FALSE(transformOf(c).dirty);

    // Nothing changed: one scan, nothing written.
    KE::PropagateStats stats = propagate();
    EXPECT_TRUE(stats.scanned);
    EXPECT_FALSE(stats.fullWalk);
    EXPECT_EQ(stats.transforms, 10u);
    EXPECT_EQ(stats.recomputed, 0u);

    // A dirty child under a dirty parent is written once, by the parent's subtree.
    transformOf(c).dirty = true;
    transformOf(b).position.x = 2; // flag forgotten
    stats = propagate();
    EXPECT_EQ(stats.flagged, 2u);
    EXPECT_EQ(stats.recomputed, 2u);
    expectNear(glm::vec3(transformOf(c).worldMatrix[3]), {3, 1, 1});

    // Without the cache compare a write that forgets the flag is not seen.
    KE::setPropagateTestSwitches({.skipCacheCompare = true});
    transformOf(a).position.y = 5;
    stats = propagate();
    EXPECT_EQ(stats.flagged, 0u);
    expectNear(glm::vec3(transformOf(c).worldMatrix[3]), {3, 1, 1});
}

TEST_F(TransformHierarchy, HalfTheTransformsChangedWalksFullyUntilChangesCalmDown)
{
    std::vector<entt::entity> all;
    for (int i = 0; i < 10; ++i)
        all.push_back(placed({float(i), 0, 0}));
    propagate();
    for (int i = 0; i < 6; ++i)
        transformOf(all[i]).position.y = 1;

    KE::PropagateStats stats = propagate();
    EXPECT_TRUE(stats.fullWalk);
    EXPECT_TRUE(stats.scanned);
    EXPECT_EQ(stats.flagged, 6u);
    EXPECT_EQ(stats.recomputed, 10u);

    // Still preferring the full walk: three of ten changed (more than a quarter).
    for (int i = 0; i < 3; ++i)
        transformOf(all[i]).position.z = 2;
    stats = propagate();
    EXPECT_TRUE(stats.fullWalk);
    EXPECT_FALSE(stats.scanned);

    // Two of ten (a fifth) ends the preference after this walk.
    for (int i = 0; i < 2; ++i)
        transformOf(all[i]).position.z = 3;
    EXPECT_TRUE(propagate().fullWalk);
    stats = propagate();
    EXPECT_FALSE(stats.fullWalk);
    EXPECT_TRUE(stats.scanned);
}

TEST_F(TransformHierarchy, HierarchyChangesInvalidationAndDestructionForceAFullWalk)
{
    const entt::entity parent = placed({1, 0, 0});
    const entt::entity child = placed({1, 0, 0}, parent);
    const entt::entity leaf = placed({1, 0, 0}, child);
    const entt::entity other = placed({5, 0, 0});
    propagate();

    world.reparentEntity(leaf, other);
    KE::PropagateStats stats = propagate();
    EXPECT_TRUE(stats.fullWalk);
    expectNear(glm::vec3(transformOf(leaf).worldMatrix[3]), {6, 0, 0});

    KE::invalidateWorldMatrices(world);
    stats = propagate();
    EXPECT_TRUE(stats.fullWalk);
    EXPECT_EQ(stats.flagged, 0u);

    // A leaf's transform goes quietly; one with live children forces the walk.
    world.registry.remove<TransformComponent>(leaf);
    EXPECT_FALSE(propagate().fullWalk);
    world.registry.remove<TransformComponent>(parent);
    EXPECT_TRUE(propagate().fullWalk);
    expectNear(glm::vec3(transformOf(child).worldMatrix[3]), {1, 0, 0});

    // Each safety net can be switched off on its own.
    KE::setPropagateTestSwitches(
        {.ignoreHierarchyRevision = true, .ignoreInvalidate = true, .ignoreTransformDestroy = true});
    world.reparentEntity(child, other);
    KE::invalidateWorldMatrices(world);
    world.registry.remove<TransformComponent>(other);
    EXPECT_FALSE(propagate().fullWalk);
}

TEST_F(TransformHierarchy, ANewTransformIsDirtyUntilPropagated)
{
    const entt::entity a = placed({1, 2, 3});
    const entt::entity b = world.createEntity("B");
    world.reparentEntity(b, a);
    propagate();
    world.registry.emplace<TransformComponent>(b).position = {4, 5, 6};
    EXPECT_TRUE(transformOf(b).dirty);
    const KE::PropagateStats stats = propagate();
    EXPECT_FALSE(stats.fullWalk);
    EXPECT_EQ(stats.flagged, 1u);
    EXPECT_FALSE(transformOf(b).dirty);
    expectNear(glm::vec3(transformOf(b).worldMatrix[3]), {5, 7, 9});
}

// The parallel scan must hand back the serial order: the subtree pass depends on it.
TEST_F(TransformHierarchy, TheParallelScanKeepsTheSerialOrder)
{
    auto& transforms = world.registry.storage<TransformComponent>();
    for (int i = 0; i < 20000; ++i) {
        const entt::entity e = world.registry.create();
        world.registry.emplace<TransformComponent>(e);
    }
    KE::propagateTransforms(world);
    int k = 0;
    for (auto [e, t] : transforms.each())
        if (++k % 7 == 0)
            t.scale.x = 2;

    KE::detail::TransformScanBuffers buffers;
    std::vector<entt::entity> serial, parallel;
    KE::detail::setParallelScanMinimum(SIZE_MAX);
    KE::detail::scanDirtyTransforms(transforms, true, buffers, serial);
    KE::detail::setParallelScanMinimum(8192);
    KE::detail::scanDirtyTransforms(transforms, true, buffers, parallel);
    EXPECT_EQ(serial.size(), 20000u / 7);
    EXPECT_EQ(serial, parallel);

    const KE::PropagateStats stats = propagate();
    EXPECT_EQ(stats.flagged, 20000u / 7);
    EXPECT_FALSE(stats.fullWalk);
}

TEST_F(TransformHierarchy, ALoopingHierarchyEndsEveryWalkAndIsReportedOnce)
{
    const entt::entity top = placed({100, 0, 0});
    // `a` hangs under x, whose parent chain x -> y -> x never reaches the root.
    const entt::entity a = bareEntity("A");
    const entt::entity x = bareEntity("X");
    const entt::entity y = bareEntity("Y");
    world.registry.emplace<TransformComponent>(a).position = {1, 0, 0};
    link(x, a);
    link(y, x);
    link(x, y);
    // A child list under `top` that leads back to `top`.
    const entt::entity inner = placed({0, 0, 3}, top);
    world.registry.get<HierarchyComponent>(inner).children.push_back(top);

    for (int i = 0; i < 3; ++i) {
        expectNear(KE::worldPositionOf(world, a), {1, 0, 0});
        propagate();
    }
    expectNear(glm::vec3(transformOf(inner).worldMatrix[3]), {100, 0, 3});
    EXPECT_TRUE(transformOf(a).dirty); // no way to the root: it waits
    EXPECT_EQ(log.count("parent chain loops back on itself"), 1);
    EXPECT_EQ(log.count("no way up to the world root"), 1);
    EXPECT_EQ(log.count("reached a second time"), 1);
}

TEST_F(TransformHierarchy, AVeryDeepChainNeedsNoDeepStack)
{
    constexpr int kDepth = 200000;
    entt::entity parent = world.root;
    auto& registry = world.registry;
    entt::entity last = entt::null;
    for (int i = 0; i < kDepth; ++i) {
        last = bareEntity("");
        link(parent, last);
        registry.emplace<TransformComponent>(last).position = {1, 0, 0};
        parent = last;
    }
    propagate();
    EXPECT_FLOAT_EQ(transformOf(last).worldMatrix[3].x, float(kDepth));
    EXPECT_FLOAT_EQ(KE::worldPositionOf(world, last).x, float(kDepth));
    EXPECT_EQ(log.count("hierarchy is damaged"), 0);
}

TEST_F(TransformHierarchy, VerificationPassesCorrectPropagationAndStopsOnADifference)
{
    setenv("KE_PROPAGATE_VERIFY", "1", 1);
    const entt::entity a = placed({1, 0, 0});
    const entt::entity b = placed({2, 0, 0});
    propagate();
    transformOf(a).position.x = 3;
    propagate(); // verified and equal
    EXPECT_FLOAT_EQ(transformOf(a).worldMatrix[3].x, 3);

    // A stored matrix that no longer matches its transform: the full walk disagrees.
    EXPECT_DEATH(
        {
            transformOf(b).worldMatrix[3].x = 99;
            transformOf(a).dirty = true;
            propagate();
        },
        "1 of 2 world matrices differ from the full walk \\(first: entity [0-9]+\\) - KE_PROPAGATE_VERIFY");

    KE::setPropagateTestSwitches({.skipVerify = true});
    transformOf(b).worldMatrix[3].x = 99;
    transformOf(a).dirty = true;
    propagate();
    EXPECT_FLOAT_EQ(transformOf(b).worldMatrix[3].x, 99);
}

} // namespace
