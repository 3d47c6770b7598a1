// The particle node table and the editing operations of particle graphs.

#include "MaterialGraph/ParticleGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace KE;

namespace {

using T = ParticleNodeType;
constexpr ParticlePinType F = ParticlePinType::Float;
constexpr ParticlePinType V3 = ParticlePinType::Vec3;

struct PinRow {
    const char* name;
    ParticlePinType type;
    float defaultValue;
};

void expectPins(const std::vector<ParticlePinDesc>& pins, const std::vector<PinRow>& want, const char* kind)
{
    ASSERT_EQ(pins.size(), want.size()) << kind;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_STREQ(pins[i].name, want[i].name) << kind << " pin " << i;
        EXPECT_EQ(pins[i].type, want[i].type) << kind << " pin " << i;
        EXPECT_EQ(pins[i].defaultValue, want[i].defaultValue) << kind << " pin " << i;
    }
}

// Emitter Output, two constants and an Add: ids 1 to 4.
ParticleGraph sample()
{
    ParticleGraph g = ParticleGraph::makeDefault();
    g.addNode(T::ConstFloat, 0, 0);
    g.addNode(T::ConstColor, 0, 0);
    g.addNode(T::Add, 0, 0);
    return g;
}

void expectSame(const ParticleGraph& a, const ParticleGraph& b)
{
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.links, b.links);
    EXPECT_EQ(a.nextId, b.nextId);
}

} // namespace

TEST(ParticleGraphTests, NodeTableGivesEveryKindItsPinsInStoredOrder)
{
    const std::vector<PinRow> out1 = {{"Out", F, 0.0f}};
    const std::vector<PinRow> out3 = {{"Out", V3, 0.0f}};
    struct Row {
        T type;
        const char* name;
        std::vector<PinRow> inputs;
        std::vector<PinRow> outputs;
        int paramCount;
    };
    const std::vector<Row> rows = {
        {T::EmitterOutput,
         "Emitter Output",
         {{"Emit Rate", F, 10.0f},
          {"Lifetime Min", F, 1.0f},
          {"Lifetime Max", F, 2.0f},
          {"Start Size", F, 0.3f},
          {"End Size", F, 0.0f},
          {"Start Color", V3, 1.0f},
          {"End Color", V3, 1.0f},
          {"Start Alpha", F, 1.0f},
          {"End Alpha", F, 0.0f},
          {"Initial Velocity", V3, 0.0f},
          {"Velocity Spread", F, 0.5f},
          {"Gravity", V3, 0.0f},
          {"Max Particles", F, 100.0f},
          {"Looping", F, 1.0f},
          {"Collision Enabled", F, 0.0f},
          {"Restitution", F, 0.4f},
          {"Kill On Collision", F, 0.0f}},
         {},
         0},
        {T::ConstFloat, "Const Float", {}, out1, 1},
        {T::ConstVec3, "Const Vec3", {}, out3, 3},
        {T::ConstColor, "Const Color", {}, out3, 3},
        {T::RandomRange, "Random Range", {}, out1, 2},
        {T::Add, "Add", {{"A", V3, 0.0f}, {"B", V3, 0.0f}}, out3, 0},
        {T::Multiply, "Multiply", {{"A", V3, 1.0f}, {"B", V3, 1.0f}}, out3, 0},
        {T::Lerp, "Lerp", {{"A", V3, 0.0f}, {"B", V3, 1.0f}, {"Alpha", F, 0.5f}}, out3, 0},
    };
    const auto& reg = particleNodeRegistry();
    ASSERT_EQ(reg.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(reg[i].type, row.type);
        EXPECT_EQ(static_cast<size_t>(row.type), i);
        EXPECT_STREQ(reg[i].name, row.name);
        expectPins(reg[i].inputs, row.inputs, row.name);
        expectPins(reg[i].outputs, row.outputs, row.name);
        EXPECT_EQ(reg[i].paramCount, row.paramCount) << row.name;
        EXPECT_EQ(&particleNodeDesc(row.type), &reg[i]);
        EXPECT_EQ(particleNodeDescByName(row.name), &reg[i]);
    }
}

TEST(ParticleGraphTests, LookupsFallBackToEmitterOutputOrNull)
{
    EXPECT_EQ(&particleNodeDesc(static_cast<T>(200)), &particleNodeRegistry().front());
    EXPECT_EQ(particleNodeDescByName("lerp"), nullptr);
    EXPECT_EQ(particleNodeDescByName("Lerp "), nullptr);
    EXPECT_EQ(particleNodeDescByName(""), nullptr);
    EXPECT_EQ(particleNodeDescByName(std::string("Add\0", 4)), nullptr);
}

TEST(ParticleGraphTests, MakeDefaultHoldsOneEmitterOutput)
{
    const ParticleGraph g = ParticleGraph::makeDefault();
    ParticleGraphNode want;
    want.id = 1;
    want.type = T::EmitterOutput;
    want.x = 300.0f;
    want.y = 120.0f;
    EXPECT_EQ(g.nodes, std::vector<ParticleGraphNode>{want});
    EXPECT_TRUE(g.links.empty());
    EXPECT_EQ(g.nextId, 2);
}

TEST(ParticleGraphTests, AddNodeGivesTheKindsParameterDefaultsAndTheNextId)
{
    struct Row {
        T type;
        float params[4];
    };
    const Row rows[] = {
        {T::EmitterOutput, {0, 0, 0, 0}}, {T::ConstFloat, {1, 0, 0, 0}},  {T::ConstVec3, {0, 0, 0, 0}},
        {T::ConstColor, {1, 1, 1, 0}},    {T::RandomRange, {0, 1, 0, 0}}, {T::Add, {0, 0, 0, 0}},
        {T::Multiply, {0, 0, 0, 0}},      {T::Lerp, {0, 0, 0, 0}},        {static_cast<T>(99), {0, 0, 0, 0}},
    };
    ParticleGraph g;
    int expectedId = 1;
    for (const Row& row : rows) {
        const int id = g.addNode(row.type, 12.5f, -3.0f);
        EXPECT_EQ(id, expectedId++);
        const ParticleGraphNode& n = g.nodes.back();
        EXPECT_EQ(n.id, id);
        EXPECT_EQ(n.type, row.type);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(n.params[k], row.params[k]) << int(row.type) << " param " << k;
        EXPECT_EQ(n.x, 12.5f);
        EXPECT_EQ(n.y, -3.0f);
        EXPECT_TRUE(n.meshId.isNull());
        EXPECT_TRUE(n.matId.isNull());
    }
    EXPECT_EQ(g.nextId, expectedId);
    EXPECT_EQ(g.findNode(3), &g.nodes[2]);
    EXPECT_EQ(std::as_const(g).findNode(3), &g.nodes[2]);
    EXPECT_EQ(g.findNode(100), nullptr);
}

TEST(ParticleGraphTests, AddNodeAtTheTopOfTheIdRangeDoesNotWrap)
{
    ParticleGraph g;
    g.nextId = 2147483647;
    EXPECT_EQ(g.addNode(T::ConstFloat, 0, 0), 2147483647);
    EXPECT_EQ(g.nextId, 2147483647);
}

TEST(ParticleGraphTests, ConnectRefusesInvalidLinksAndLeavesTheGraphAlone)
{
    struct Row {
        const char* what;
        int srcNode, srcPin, dstNode, dstPin;
    };
    const Row rows[] = {
        {"self link", 4, 0, 4, 0},
        {"missing source", 9, 0, 1, 0},
        {"missing destination", 2, 0, 9, 0},
        {"output 1", 2, 1, 1, 0},
        {"negative output", 2, -1, 1, 0},
        {"from Emitter Output (no outputs)", 1, 0, 4, 0},
        {"input 17 of Emitter Output", 2, 0, 1, 17},
        {"negative input", 2, 0, 1, -1},
        {"input of a constant", 4, 0, 2, 0},
    };
    ParticleGraph g = sample();
    ASSERT_TRUE(g.connect(3, 0, 4, 1));
    const ParticleGraph before = g;
    for (const Row& row : rows) {
        EXPECT_FALSE(g.connect(row.srcNode, row.srcPin, row.dstNode, row.dstPin)) << row.what;
        expectSame(g, before);
    }
}

TEST(ParticleGraphTests, ConnectReplacesTheLinkIntoAnInputAndAppendsTheNewOne)
{
    ParticleGraph g = sample();
    const int random = g.addNode(T::RandomRange, 0, 0);
    ASSERT_TRUE(g.connect(2, 0, 1, 0));
    ASSERT_TRUE(g.connect(3, 0, 4, 0));
    ASSERT_TRUE(g.connect(2, 0, 4, 1));
    // A Float output may feed a Vec3 input ("Start Color").
    ASSERT_TRUE(g.connect(random, 0, 1, 5));
    ASSERT_TRUE(g.connect(4, 0, 1, 0));
    const std::vector<ParticleGraphLink> want = {{3, 0, 4, 0}, {2, 0, 4, 1}, {random, 0, 1, 5}, {4, 0, 1, 0}};
    EXPECT_EQ(g.links, want);
}

TEST(ParticleGraphTests, DisconnectInputRemovesOnlyLinksIntoThatInput)
{
    ParticleGraph g = sample();
    // Several links into one input, as a document may hold them.
    g.links = {{2, 0, 1, 0}, {3, 0, 4, 0}, {3, 0, 1, 0}, {2, 0, 4, 1}};
    g.disconnectInput(1, 0);
    EXPECT_EQ(g.links, (std::vector<ParticleGraphLink>{{3, 0, 4, 0}, {2, 0, 4, 1}}));
    g.disconnectInput(1, 3);
    EXPECT_EQ(g.links.size(), 2u);
}

TEST(ParticleGraphTests, RemoveNodeDropsItsLinksButNeverTheEmitterOutput)
{
    ParticleGraph g = sample();
    ASSERT_TRUE(g.connect(2, 0, 1, 0));
    ASSERT_TRUE(g.connect(3, 0, 4, 0));
    ASSERT_TRUE(g.connect(3, 0, 1, 5));
    ASSERT_TRUE(g.connect(4, 0, 1, 6));
    const ParticleGraph linked = g;

    g.removeNode(1);
    expectSame(g, linked);
    g.removeNode(42);
    expectSame(g, linked);

    // Node 3 feeds two inputs: both links go, the others keep their order.
    g.removeNode(3);
    EXPECT_EQ(g.findNode(3), nullptr);
    EXPECT_EQ(g.nodes.size(), 3u);
    EXPECT_EQ(g.links, (std::vector<ParticleGraphLink>{{2, 0, 1, 0}, {4, 0, 1, 6}}));
    // Ids are not reused.
    EXPECT_EQ(g.nextId, 5);
    EXPECT_EQ(g.addNode(T::ConstFloat, 0, 0), 5);
}
