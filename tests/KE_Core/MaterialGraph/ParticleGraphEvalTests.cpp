// Evaluating particle graphs into emitter settings: defaults, conversions,
// random draws and their order, dangling links, depth and cycles.

#include "MaterialGraph/ParticleGraphEval.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace KE;

namespace {

using T = ParticleNodeType;

enum Pin : int {
    EmitRate = 0,
    LifetimeMin = 1,
    LifetimeMax = 2,
    StartColor = 5,
    InitialVelocity = 9,
    MaxParticles = 12,
    Looping = 13,
    Restitution = 15,
};

void expectSameConfig(const ParticleEmitterConfig& a, const ParticleEmitterConfig& b)
{
    EXPECT_EQ(a.meshId, b.meshId);
    EXPECT_EQ(a.matId, b.matId);
    EXPECT_EQ(a.emitRate, b.emitRate);
    EXPECT_EQ(a.lifetimeMin, b.lifetimeMin);
    EXPECT_EQ(a.lifetimeMax, b.lifetimeMax);
    EXPECT_EQ(a.startSize, b.startSize);
    EXPECT_EQ(a.endSize, b.endSize);
    EXPECT_EQ(a.startColor, b.startColor);
    EXPECT_EQ(a.endColor, b.endColor);
    EXPECT_EQ(a.startAlpha, b.startAlpha);
    EXPECT_EQ(a.endAlpha, b.endAlpha);
    EXPECT_EQ(a.initialVelocity, b.initialVelocity);
    EXPECT_EQ(a.velocitySpread, b.velocitySpread);
    EXPECT_EQ(a.gravity, b.gravity);
    EXPECT_EQ(a.maxParticles, b.maxParticles);
    EXPECT_EQ(a.looping, b.looping);
    EXPECT_EQ(a.collisionEnabled, b.collisionEnabled);
    EXPECT_EQ(a.restitution, b.restitution);
    EXPECT_EQ(a.killOnCollision, b.killOnCollision);
}

ParticleEmitterConfig evaluate(const ParticleGraph& g)
{
    std::mt19937 rng;
    return evaluateParticleGraph(g, rng);
}

// The default graph with a Const Float of `value` feeding input `pin`.
ParticleGraph constInto(int pin, float value)
{
    ParticleGraph g = ParticleGraph::makeDefault();
    const int c = g.addNode(T::ConstFloat, 0, 0);
    g.findNode(c)->params[0] = value;
    EXPECT_TRUE(g.connect(c, 0, 1, pin));
    return g;
}

int addConst(ParticleGraph& g, T type, float p0, float p1 = 0.0f, float p2 = 0.0f)
{
    const int id = g.addNode(type, 0, 0);
    ParticleGraphNode* n = g.findNode(id);
    n->params[0] = p0;
    n->params[1] = p1;
    n->params[2] = p2;
    return id;
}

} // namespace

TEST(ParticleGraphEvalTests, WithoutEmitterOutputTheBuiltInDefaultsComeBack)
{
    ParticleGraph g;
    g.addNode(T::RandomRange, 0, 0);
    std::mt19937 rng(7);
    const std::mt19937 before = rng;
    const ParticleEmitterConfig c = evaluateParticleGraph(g, rng);
    expectSameConfig(c, ParticleEmitterConfig{});
    EXPECT_EQ(c.initialVelocity, glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(c.gravity, glm::vec3(0.0f, -2.0f, 0.0f));
    EXPECT_EQ(rng, before);
}

TEST(ParticleGraphEvalTests, UnlinkedEmitterOutputGivesItsInputDefaultsAndSlots)
{
    ParticleGraph g = ParticleGraph::makeDefault();
    g.nodes[0].meshId = {1, 2};
    g.nodes[0].matId = {3, 4};
    std::mt19937 rng;
    const std::mt19937 before = rng;
    ParticleEmitterConfig want;
    want.meshId = {1, 2};
    want.matId = {3, 4};
    want.initialVelocity = glm::vec3(0.0f);
    want.gravity = glm::vec3(0.0f);
    expectSameConfig(evaluateParticleGraph(g, rng), want);
    EXPECT_EQ(rng, before);
}

TEST(ParticleGraphEvalTests, CountsAndSwitchesAreConvertedFromTheFirstComponent)
{
    struct Row {
        int pin;
        float value;
        int32_t maxParticles;
        bool looping;
    };
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const Row rows[] = {
        {MaxParticles, 2.5f, 3, true},
        {MaxParticles, 2.49f, 2, true},
        {MaxParticles, -3.7f, 0, true},
        {MaxParticles, -0.5f, 0, true},
        {MaxParticles, 3e9f, kMax, true},
        {MaxParticles, std::numeric_limits<float>::infinity(), kMax, true},
        {MaxParticles, std::nanf(""), 0, true},
        {Looping, 0.5f, 100, false},
        {Looping, 0.51f, 100, true},
        {Looping, std::nanf(""), 100, false},
    };
    for (const Row& row : rows) {
        const ParticleEmitterConfig c = evaluate(constInto(row.pin, row.value));
        EXPECT_EQ(c.maxParticles, row.maxParticles) << row.value;
        EXPECT_EQ(c.looping, row.looping) << row.value;
    }
}

TEST(ParticleGraphEvalTests, ValuesFlowThroughArithmeticAndBetweenPinTypes)
{
    ParticleGraph g = ParticleGraph::makeDefault();
    // Lerp: A unlinked (0), B (2, 4, 6), Alpha from the x of (0.5, 9, 9).
    const int lerp = g.addNode(T::Lerp, 0, 0);
    g.connect(addConst(g, T::ConstVec3, 2, 4, 6), 0, lerp, 1);
    g.connect(addConst(g, T::ConstVec3, 0.5f, 9, 9), 0, lerp, 2);
    g.connect(lerp, 0, 1, StartColor);
    // Multiply with B unlinked (1) times Add of a colour and a float.
    const int mul = g.addNode(T::Multiply, 0, 0);
    const int add = g.addNode(T::Add, 0, 0);
    g.connect(addConst(g, T::ConstColor, 0.25f, 0.5f, 1.0f), 0, add, 0);
    g.connect(addConst(g, T::ConstFloat, 2.0f), 0, add, 1);
    g.connect(add, 0, mul, 0);
    g.connect(mul, 0, 1, InitialVelocity);
    // A Vec3 into a Float input gives its x.
    g.connect(add, 0, 1, EmitRate);

    const ParticleEmitterConfig c = evaluate(g);
    EXPECT_EQ(c.startColor, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(c.initialVelocity, glm::vec3(2.25f, 2.5f, 3.0f));
    EXPECT_EQ(c.emitRate, 2.25f);
}

TEST(ParticleGraphEvalTests, RandomRangeDrawsOncePerPathInEvaluationOrder)
{
    {
        // min == max still takes one generator output.
        ParticleGraph g = ParticleGraph::makeDefault();
        g.connect(addConst(g, T::RandomRange, 2.0f, 2.0f), 0, 1, Restitution);
        std::mt19937 rng;
        EXPECT_EQ(evaluateParticleGraph(g, rng).restitution, 2.0f);
        std::mt19937 once;
        once.discard(1);
        EXPECT_EQ(rng, once);
    }
    {
        // One node feeding two inputs draws twice, Lifetime Min first; the
        // draw is (max - min) * u + min fused, u = output * 2^-32.
        ParticleGraph g = ParticleGraph::makeDefault();
        const int r = addConst(g, T::RandomRange, -3.3f, 5.1f);
        g.connect(r, 0, 1, LifetimeMax);
        g.connect(r, 0, 1, LifetimeMin);
        std::mt19937 rng;
        const ParticleEmitterConfig c = evaluateParticleGraph(g, rng);
        EXPECT_EQ(c.lifetimeMin, 3.5436785221099854f);
        EXPECT_EQ(c.lifetimeMax, -2.1619932651519775f);
        std::mt19937 twice;
        twice.discard(2);
        EXPECT_EQ(rng, twice);
    }
    {
        // Within a Lerp: A, then B, then Alpha (the first node again, a third draw).
        ParticleGraph g = ParticleGraph::makeDefault();
        const int lerp = g.addNode(T::Lerp, 0, 0);
        const int unit = addConst(g, T::RandomRange, 0.0f, 1.0f);
        g.connect(unit, 0, lerp, 0);
        g.connect(addConst(g, T::RandomRange, 10.0f, 11.0f), 0, lerp, 1);
        g.connect(unit, 0, lerp, 2);
        g.connect(lerp, 0, 1, StartColor);
        EXPECT_EQ(evaluate(g).startColor, glm::vec3(9.257387161254883f));
    }
}

TEST(ParticleGraphEvalTests, SameGraphAndGeneratorStateGiveTheSameSettings)
{
    ParticleGraph g = ParticleGraph::makeDefault();
    for (int pin = 0; pin < 17; ++pin) {
        const int add = g.addNode(T::Add, 0, 0);
        g.connect(addConst(g, T::RandomRange, -1.0f, float(pin)), 0, add, 0);
        g.connect(addConst(g, T::RandomRange, 0.0f, 3.0f), 0, add, 1);
        g.connect(add, 0, 1, pin);
    }
    std::mt19937 a(1234);
    std::mt19937 b(1234);
    const ParticleEmitterConfig first = evaluateParticleGraph(g, a);
    expectSameConfig(evaluateParticleGraph(g, b), first);
    EXPECT_EQ(a, b);
    // The next run draws the following numbers.
    EXPECT_NE(evaluateParticleGraph(g, a).emitRate, first.emitRate);
}

TEST(ParticleGraphEvalTests, OnlyTheFirstEmitterOutputAndFirstLinkCount)
{
    ParticleGraph g;
    const int c = addConst(g, T::ConstFloat, 7.0f);
    const int first = g.addNode(T::EmitterOutput, 0, 0);
    const int second = g.addNode(T::EmitterOutput, 0, 0);
    g.findNode(second)->meshId = {9, 9};
    const int other = addConst(g, T::ConstFloat, 8.0f);
    // Links as a document may hold them: two into one input, the first wins.
    g.links = {{c, 0, first, EmitRate}, {other, 0, first, EmitRate}, {other, 0, second, EmitRate}};
    const ParticleEmitterConfig cfg = evaluate(g);
    EXPECT_EQ(cfg.emitRate, 7.0f);
    EXPECT_TRUE(cfg.meshId.isNull());
}

TEST(ParticleGraphEvalTests, DanglingLinksReadZeroNotTheDefault)
{
    ParticleGraph g = ParticleGraph::makeDefault();
    const int mul = g.addNode(T::Multiply, 0, 0);
    g.connect(mul, 0, 1, EmitRate);
    const int gone = addConst(g, T::ConstColor, 0.5f, 0.5f, 0.5f);
    g.removeNode(gone);
    // Links from ids no node has, as a document may hold them.
    g.links.push_back({gone, 0, 1, StartColor});
    g.links.push_back({77, 0, 1, LifetimeMin});
    g.links.push_back({88, 0, mul, 0});
    const ParticleEmitterConfig c = evaluate(g);
    EXPECT_EQ(c.startColor, glm::vec3(0.0f));
    EXPECT_EQ(c.lifetimeMin, 0.0f);
    EXPECT_EQ(c.emitRate, 0.0f); // 0 from the dangling A, times the default B of 1
    // An Emitter Output as a source gives zero.
    g.links.push_back({1, 0, 1, LifetimeMax});
    EXPECT_EQ(evaluate(g).lifetimeMax, 0.0f);
}

TEST(ParticleGraphEvalTests, LinksAreFollowedThirtyTwoLevelsDeep)
{
    // A chain of 40 Adds, each adding 1 (its B) to the next one (its A).
    ParticleGraph g = ParticleGraph::makeDefault();
    const int one = addConst(g, T::ConstFloat, 1.0f);
    int previous = 1;
    int previousPin = EmitRate;
    for (int i = 0; i < 40; ++i) {
        const int add = g.addNode(T::Add, 0, 0);
        g.connect(add, 0, previous, previousPin);
        g.connect(one, 0, add, 1);
        previous = add;
        previousPin = 0;
    }
    // Adds 1 to 32 read their inputs at depths 1 to 32; the 33rd reads defaults.
    EXPECT_EQ(evaluate(g).emitRate, 32.0f);
}

TEST(ParticleGraphEvalTests, CyclesEndInInputDefaultsWithoutExploding)
{
    {
        // Two Adds feeding each other's A; B of the inner one is (1, 2, 3).
        ParticleGraph g = ParticleGraph::makeDefault();
        const int a = g.addNode(T::Add, 0, 0);
        const int b = g.addNode(T::Add, 0, 0);
        ASSERT_TRUE(g.connect(a, 0, b, 0));
        ASSERT_TRUE(g.connect(b, 0, a, 0));
        g.connect(addConst(g, T::ConstVec3, 1, 2, 3), 0, b, 1);
        g.connect(a, 0, 1, InitialVelocity);
        EXPECT_EQ(evaluate(g).initialVelocity, glm::vec3(1.0f, 2.0f, 3.0f));
    }
    {
        // Lerps and Multiplies feeding themselves and each other on every
        // input, with random draws inside: each node is expanded once per
        // path, and the draws stay deterministic.
        ParticleGraph g = ParticleGraph::makeDefault();
        const int lerp = g.addNode(T::Lerp, 0, 0);
        const int mul = g.addNode(T::Multiply, 0, 0);
        const int rnd = addConst(g, T::RandomRange, 1.0f, 2.0f);
        g.links = {{mul, 0, lerp, 0}, {lerp, 0, lerp, 1}, {rnd, 0, lerp, 2},
                   {lerp, 0, mul, 0}, {mul, 0, mul, 1},   {lerp, 0, 1, EmitRate}};
        std::mt19937 a;
        std::mt19937 b;
        const float first = evaluateParticleGraph(g, a).emitRate;
        EXPECT_EQ(evaluateParticleGraph(g, b).emitRate, first);
        EXPECT_TRUE(std::isfinite(first));
    }
}

TEST(ParticleGraphEvalTests, SubgraphsSharedLevelUponLevelEndWithinTheReadBudget)
{
    // Thirty Adds, each adding the one below to itself: 2^30 paths reach the
    // bottom. Evaluation stops following links after its read budget.
    ParticleGraph g = ParticleGraph::makeDefault();
    int below = addConst(g, T::RandomRange, 1.0f, 2.0f);
    for (int i = 0; i < 30; ++i) {
        const int add = g.addNode(T::Add, 0, 0);
        g.connect(below, 0, add, 0);
        g.connect(below, 0, add, 1);
        below = add;
    }
    g.connect(below, 0, 1, EmitRate);
    const auto start = std::chrono::steady_clock::now();
    std::mt19937 a;
    std::mt19937 b;
    const float first = evaluateParticleGraph(g, a).emitRate;
    EXPECT_EQ(evaluateParticleGraph(g, b).emitRate, first);
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ParticleGraphEvalTests, SharedSubgraphsAreNotMistakenForCycles)
{
    // Add(X, X) with X = Add(R, R): X is reached twice, R four times.
    ParticleGraph g = ParticleGraph::makeDefault();
    const int outer = g.addNode(T::Add, 0, 0);
    const int inner = g.addNode(T::Add, 0, 0);
    const int r = addConst(g, T::RandomRange, 1.0f, 1.0f);
    g.connect(inner, 0, outer, 0);
    g.connect(inner, 0, outer, 1);
    g.connect(r, 0, inner, 0);
    g.connect(r, 0, inner, 1);
    g.connect(outer, 0, 1, EmitRate);
    std::mt19937 rng;
    EXPECT_EQ(evaluateParticleGraph(g, rng).emitRate, 4.0f);
    std::mt19937 four;
    four.discard(4);
    EXPECT_EQ(rng, four);
}
