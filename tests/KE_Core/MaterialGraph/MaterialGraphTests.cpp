// The material graph model: new graphs, connecting, disconnecting, removing
// nodes and the interface of a material function.

#include "MaterialGraph/MaterialGraph.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KE;

namespace {

MatGraphLink link(int sn, int sp, int dn, int dp)
{
    return {sn, sp, dn, dp};
}

} // namespace

TEST(MaterialGraphTests, NewMaterialAndFunctionGraphs)
{
    const MaterialGraph material = MaterialGraph::makeDefault();
    ASSERT_EQ(material.nodes.size(), 2u);
    EXPECT_EQ(material.nodes[0].type, MatNodeType::Output);
    EXPECT_EQ(material.nodes[0].id, 1);
    EXPECT_EQ(material.nodes[0].x, 380.0f);
    EXPECT_EQ(material.nodes[1].type, MatNodeType::ConstColor);
    EXPECT_EQ(material.nodes[1].params[0], 0.8f);
    EXPECT_EQ(material.links, std::vector<MatGraphLink>{link(2, 0, 1, 0)});
    EXPECT_EQ(material.nextId, 3);

    const MaterialGraph function = MaterialGraph::makeDefaultFunction();
    EXPECT_EQ(function.nodes[0].type, MatNodeType::FnInput);
    EXPECT_EQ(function.nodes[0].payload, "In");
    EXPECT_EQ(function.nodes[1].type, MatNodeType::FnOutput);
    EXPECT_EQ(function.links, std::vector<MatGraphLink>{link(1, 0, 2, 0)});
    EXPECT_EQ(function.nextId, 3);
}

TEST(MaterialGraphTests, TheIdCounterStopsAtTheTopOfItsRange)
{
    MaterialGraph g;
    g.nextId = std::numeric_limits<int32_t>::max() - 1;
    EXPECT_EQ(g.addNode(MatNodeType::Add, 0, 0), std::numeric_limits<int32_t>::max() - 1);
    EXPECT_EQ(g.addNode(MatNodeType::Add, 0, 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g.addNode(MatNodeType::Add, 0, 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g.nextId, std::numeric_limits<int32_t>::max());
}

TEST(MaterialGraphTests, ConnectChecksNodesAndPins)
{
    MaterialGraph g = MaterialGraph::makeDefault(); // 1 Output, 2 Color
    const int add = g.addNode(MatNodeType::Add, 0, 0);
    const int blend = g.addNode(MatNodeType::LandscapeLayerBlend, 0, 0);
    g.findNode(blend)->payload = "A\nB\nC";
    const int call = g.addNode(MatNodeType::FunctionCall, 0, 0);

    struct Case {
        int sn, sp, dn, dp;
        bool accepted;
    };
    const Case cases[] = {
        {add, 0, add, 0, false},                         // a node may not feed itself
        {99, 0, 1, 0, false},                            // no such source
        {2, 1, 1, 0, false},                             // Color has one output
        {1, 0, add, 0, false},                           // Output has no outputs
        {2, 0, 1, 9, true},                              // Displacement
        {2, 0, 1, 10, false},    {2, 0, blend, 2, true}, // three layers
        {2, 0, blend, 3, false}, {2, 0, call, 17, true}, // function pins are not checked
        {call, 5, add, 1, true}, {add, 0, 2, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.connect(c.sn, c.sp, c.dn, c.dp), c.accepted)
            << c.sn << ":" << c.sp << " -> " << c.dn << ":" << c.dp;

    MaterialGraph empty;
    EXPECT_FALSE(empty.connect(1, 0, 2, 0));
    MaterialGraph oneLayer;
    const int lone = oneLayer.addNode(MatNodeType::LandscapeLayerBlend, 0, 0);
    oneLayer.findNode(lone)->payload.clear();
    const int c = oneLayer.addNode(MatNodeType::ConstColor, 0, 0);
    EXPECT_TRUE(oneLayer.connect(c, 0, lone, 0));
    EXPECT_FALSE(oneLayer.connect(c, 0, lone, 1));
}

TEST(MaterialGraphTests, ConnectingAFedInputReplacesItsLinkAndCyclesAreAccepted)
{
    MaterialGraph g = MaterialGraph::makeDefault();
    const int a = g.addNode(MatNodeType::Add, 0, 0);
    const int b = g.addNode(MatNodeType::Add, 0, 0);
    EXPECT_TRUE(g.connect(a, 0, 1, 0)); // replaces 2 -> 1:0
    EXPECT_EQ(g.links, std::vector<MatGraphLink>{link(a, 0, 1, 0)});
    EXPECT_TRUE(g.connect(a, 0, b, 0));
    EXPECT_TRUE(g.connect(b, 0, a, 0)); // closes a cycle
    EXPECT_TRUE(g.connect(a, 0, 1, 0)); // the same link again moves to the end
    EXPECT_EQ(g.links, (std::vector<MatGraphLink>{link(a, 0, b, 0), link(b, 0, a, 0), link(a, 0, 1, 0)}));

    g.disconnectInput(b, 0);
    g.disconnectInput(b, 1); // nothing to remove
    EXPECT_EQ(g.links, (std::vector<MatGraphLink>{link(b, 0, a, 0), link(a, 0, 1, 0)}));
}

TEST(MaterialGraphTests, RemoveNodeSparesTheOutputAndDropsLinksOnBothSides)
{
    MaterialGraph g = MaterialGraph::makeDefault();
    const int mul = g.addNode(MatNodeType::Multiply, 0, 0);
    g.connect(2, 0, mul, 0);
    g.connect(mul, 0, 1, 3);

    g.removeNode(1);
    g.removeNode(42);
    EXPECT_EQ(g.nodes.size(), 3u);
    EXPECT_EQ(g.links.size(), 3u);

    g.removeNode(mul);
    EXPECT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.links, std::vector<MatGraphLink>{link(2, 0, 1, 0)});
    EXPECT_EQ(g.addNode(MatNodeType::Time, 0, 0), mul + 1); // ids are never reused
}

TEST(MaterialGraphTests, FunctionInterfaceIsOrderedByNodeId)
{
    MaterialGraph f;
    f.nodes.resize(4);
    f.nodes[0] = {4, MatNodeType::FnInput, {7, 2, 1, 0}, "Late", 0, 0, "", "", {}};
    f.nodes[1] = {2, MatNodeType::FnInput, {0, 3, 0, 0}, "Early", 0, 0, "", "", {}};
    f.nodes[2] = {9, MatNodeType::FnOutput, {-1, 0, 0, 0}, "Result", 0, 0, "", "", {}};
    f.nodes[3] = {5, MatNodeType::FnOutput, {1, 0, 0, 0}, "UV", 0, 0, "", "", {}};
    std::vector<MatPinDesc> inputs, outputs;
    matFunctionPins(f, inputs, outputs);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_STREQ(inputs[0].name, "Early");
    EXPECT_EQ(inputs[0].type, MatPinType::Float);
    EXPECT_EQ(inputs[0].defaultValue, 0.5f); // no default flag
    EXPECT_STREQ(inputs[1].name, "Late");
    EXPECT_EQ(inputs[1].type, MatPinType::Vec3); // 7 is no pin type
    EXPECT_EQ(inputs[1].defaultValue, 2.0f);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_STREQ(outputs[0].name, "UV");
    EXPECT_EQ(outputs[0].type, MatPinType::Vec2);
    EXPECT_EQ(outputs[1].type, MatPinType::Vec3); // -1 is no pin type
}
