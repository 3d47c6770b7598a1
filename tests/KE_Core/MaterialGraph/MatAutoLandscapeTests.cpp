// The auto-landscape graph: its size per view, layout and parameters, the
// texture reads with their bombing switches, the gating, the wiring of its
// outputs, the order of the links that are made late, and the shaders it
// generates.

#include "GlslCompile.h"
#include "MaterialGraph/MatAutoLandscape.h"
#include "MaterialGraph/MatWeatherFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace KE;
using T = MatNodeType;

namespace {

const MatGraphLink* linkInto(const MaterialGraph& g, int node, int pin)
{
    const auto it = std::find_if(g.links.begin(), g.links.end(),
                                 [&](const MatGraphLink& l) { return l.dstNode == node && l.dstPin == pin; });
    return it == g.links.end() ? nullptr : &*it;
}

const MatGraphNode& sourceOf(const MaterialGraph& g, int node, int pin)
{
    const MatGraphLink* link = linkInto(g, node, pin);
    EXPECT_NE(link, nullptr) << node << ":" << pin;
    return *g.findNode(link ? link->srcNode : node);
}

bool feedsSomething(const MaterialGraph& g, int node)
{
    return std::any_of(g.links.begin(), g.links.end(),
                       [&](const MatGraphLink& l) { return l.srcNode == node; });
}

const MatGraphNode& outputNode(const MaterialGraph& g)
{
    return *std::find_if(g.nodes.begin(), g.nodes.end(),
                         [](const MatGraphNode& n) { return n.type == T::Output; });
}

std::vector<const MatGraphNode*> ofKind(const MaterialGraph& g, T type)
{
    std::vector<const MatGraphNode*> found;
    for (const MatGraphNode& n : g.nodes)
        if (n.type == type)
            found.push_back(&n);
    return found;
}

bool sameGraph(const MaterialGraph& a, const MaterialGraph& b)
{
    if (a.links != b.links || a.nodes.size() != b.nodes.size())
        return false;
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const MatGraphNode& x = a.nodes[i];
        const MatGraphNode& y = b.nodes[i];
        if (x.id != y.id || x.type != y.type || x.payload != y.payload || x.x != y.x || x.y != y.y ||
            !std::equal(x.params, x.params + 4, y.params))
            return false;
    }
    return true;
}

} // namespace

TEST(MatAutoLandscapeTests, SizeOfEachView)
{
    const struct {
        int view;
        size_t nodes, links;
    } cases[] = {{0, 236, 439}, {1, 221, 408}, {2, 221, 408}, {3, 237, 439}, {4, 236, 438}};
    for (const auto& c : cases) {
        const MaterialGraph g = buildAutoLandscapeGraph(static_cast<AutoLandscapeView>(c.view));
        EXPECT_EQ(g.nodes.size(), c.nodes) << "view " << c.view;
        EXPECT_EQ(g.links.size(), c.links) << "view " << c.view;
        EXPECT_EQ(g.nextId, static_cast<int>(c.nodes) + 1);
        EXPECT_TRUE(g.comments.empty());
    }
    const MaterialGraph dirtView = buildAutoLandscapeGraph(AutoLandscapeView::MaskDirtDampFlat);
    for (int beyond : {5, 7, 255})
        EXPECT_TRUE(sameGraph(buildAutoLandscapeGraph(static_cast<AutoLandscapeView>(beyond)), dirtView))
            << beyond;
    EXPECT_TRUE(sameGraph(buildAutoLandscapeGraph(AutoLandscapeView::Shaded),
                          buildAutoLandscapeGraph(AutoLandscapeView::Shaded)));
}

TEST(MatAutoLandscapeTests, LayoutAndParameters)
{
    const MaterialGraph g = buildAutoLandscapeGraph(AutoLandscapeView::Shaded);
    // Ten columns 260 apart, rows 110 apart, one node per place.
    std::set<std::pair<float, float>> places;
    for (const MatGraphNode& n : g.nodes) {
        EXPECT_EQ(std::fmod(n.x, 260.0f), 0.0f) << n.id;
        EXPECT_EQ(std::fmod(n.y, 110.0f), 0.0f) << n.id;
        EXPECT_LE(n.x, 2340.0f) << n.id;
        EXPECT_TRUE(places.insert({n.x, n.y}).second) << "two nodes at " << n.x << ", " << n.y;
    }
    EXPECT_EQ(g.findNode(14)->type, T::WorldPos);
    EXPECT_EQ(std::make_pair(g.findNode(14)->x, g.findNode(14)->y), std::make_pair(260.0f, 0.0f));
    const MatGraphNode& out = outputNode(g);
    EXPECT_EQ(std::make_pair(out.x, out.y), std::make_pair(2340.0f, 0.0f));
    EXPECT_TRUE(std::equal(out.params, out.params + 4, std::vector<float>{1, 0, 0.5f, 0}.begin()));
    EXPECT_EQ(outputNode(buildAutoLandscapeGraph(AutoLandscapeView::Normals)).params[0], 0.0f);

    const struct {
        const char* name;
        float value, min, max;
        const char* group;
    } params[] = {
        {kAutoLandscapeParamGroundTile, 2, 0.25f, 16, "Tiling"},
        {kAutoLandscapeParamRockTile, 4, 0.25f, 32, "Tiling"},
        {kAutoLandscapeParamBombCell, 0.5f, 0.1f, 2, "Tiling"},
        {kAutoLandscapeParamRockSlope, 0.12f, 0, 1, "Rock"},
        {kAutoLandscapeParamRockBlend, 0.12f, 0.01f, 0.5f, "Rock"},
        {kAutoLandscapeParamHeightBlend, 1, 0, 4, "Rock"},
        {kAutoLandscapeParamDirtAmount, 0.35f, 0, 1, "Ground"},
        {kAutoLandscapeParamDirtSize, 24, 1, 200, "Ground"},
        {kAutoLandscapeParamSnowHeight, 60, -500, 3000, "Snow"},
        {kAutoLandscapeParamSnowBlend, 6, 0.1f, 100, "Snow"},
        {kAutoLandscapeParamSnowMaxSlope, 0.45f, 0, 1, "Snow"},
        {kAutoLandscapeParamPuddleAmount, 0.5f, 0, 1, "Puddles"},
        {kAutoLandscapeParamPuddleMaxSlope, 0.08f, 0.002f, 0.4f, "Puddles"},
    };
    EXPECT_EQ(ofKind(g, T::ParamFloat).size(), std::size(params));
    for (size_t i = 0; i < std::size(params); ++i) {
        const MatGraphNode& n = *g.findNode(static_cast<int>(i) + 1);
        SCOPED_TRACE(params[i].name);
        EXPECT_EQ(n.type, T::ParamFloat);
        EXPECT_EQ(n.payload, params[i].name);
        EXPECT_EQ(std::make_pair(n.x, n.y), std::make_pair(0.0f, 110.0f * static_cast<float>(i)));
        EXPECT_FLOAT_EQ(n.params[0], params[i].value);
        EXPECT_FLOAT_EQ(n.params[1], params[i].min);
        EXPECT_FLOAT_EQ(n.params[2], params[i].max);
        EXPECT_EQ(n.params[3], 0.0f);
        EXPECT_EQ(n.group, params[i].group);
        EXPECT_FALSE(n.tooltip.empty());
    }
    EXPECT_EQ(g.findNode(2)->tooltip, "Metres one Rock / Snow texture covers (world space).");
}

// Each layer reads three arrays through a plain and a bombed sample, chosen
// by a switch that every read shares by name.
TEST(MatAutoLandscapeTests, TextureReadsAndTheirBombingSwitches)
{
    const MaterialGraph g = buildAutoLandscapeGraph(AutoLandscapeView::Shaded);
    const auto switches = ofKind(g, T::StaticSwitch);
    ASSERT_EQ(switches.size(), 12u);
    std::map<std::string, int> perTexture;
    std::vector<int> seeds;
    for (const MatGraphNode* sw : switches) {
        EXPECT_EQ(sw->payload, kAutoLandscapeSwitchBombing);
        EXPECT_EQ(sw->params[0], 1.0f);
        const MatGraphNode& bombed = sourceOf(g, sw->id, 0);
        const MatGraphNode& plain = sourceOf(g, sw->id, 1);
        const bool normal = plain.type == T::NormalMapArraySample;
        EXPECT_EQ(bombed.type, normal ? T::NormalMapArrayBombSample : T::TextureArrayBombSample);
        EXPECT_EQ(bombed.payload, plain.payload);
        ++perTexture[plain.payload];
        EXPECT_EQ(bombed.params[0], 1.0f);
        EXPECT_EQ(bombed.params[1], 7.0f);
        EXPECT_EQ(bombed.params[3], normal ? 1.0f : 0.0f);
        // The same UV, Slice and Groups; the bombed sample adds the cell size.
        EXPECT_EQ(linkInto(g, bombed.id, 0)->srcNode, linkInto(g, plain.id, 0)->srcNode);
        EXPECT_EQ(linkInto(g, bombed.id, 1)->srcNode, linkInto(g, plain.id, 1)->srcNode);
        EXPECT_EQ(linkInto(g, bombed.id, 3)->srcNode, linkInto(g, plain.id, 2)->srcNode);
        EXPECT_EQ(sourceOf(g, bombed.id, 2).payload, kAutoLandscapeParamBombCell);
        EXPECT_EQ(sourceOf(g, plain.id, 2).params[0], 4.0f);
        const float slice = sourceOf(g, plain.id, 1).params[0];
        const int layerSeeds[] = {11, 23, 37, 53};
        EXPECT_EQ(bombed.params[2], static_cast<float>(layerSeeds[static_cast<int>(slice)])) << slice;
        // Grass and dirt on the ground tiling, rock and snow on the rock tiling.
        EXPECT_EQ(sourceOf(g, linkInto(g, plain.id, 0)->srcNode, 1).payload,
                  slice < 2 ? kAutoLandscapeParamGroundTile : kAutoLandscapeParamRockTile);
    }
    EXPECT_EQ(perTexture, (std::map<std::string, int>{{kAutoLandscapeAlbedoArray, 4},
                                                      {kAutoLandscapeNormalArray, 4},
                                                      {kAutoLandscapeMaskArray, 4}}));
}

// The gated views hide each layer's reads where it can have no weight.
TEST(MatAutoLandscapeTests, GatingAndOutputs)
{
    const MaterialGraph shaded = buildAutoLandscapeGraph(AutoLandscapeView::Shaded);
    const auto ifs = ofKind(shaded, T::If);
    ASSERT_EQ(ifs.size(), 9u);
    for (const MatGraphNode* n : ifs) {
        EXPECT_EQ(sourceOf(shaded, n->id, 0).type, T::Or);
        EXPECT_EQ(sourceOf(shaded, n->id, 1).type, T::StaticSwitch);
        const MatGraphNode& black = sourceOf(shaded, n->id, 2);
        EXPECT_EQ(black.type, T::ConstColor);
        EXPECT_TRUE(std::all_of(black.params, black.params + 3, [](float v) { return v == 0.0f; }));
    }

    const MatGraphNode& out = outputNode(shaded);
    const struct {
        int pin;
        T kind;
        int srcPin;
    } wires[] = {
        {0, T::Lerp, 0}, {1, T::ConstFloat, 0}, {3, T::Lerp, 0}, {6, T::Normalize3, 0}, {7, T::SplitRGBA, 0}};
    for (const auto& w : wires) {
        EXPECT_EQ(sourceOf(shaded, out.id, w.pin).type, w.kind) << w.pin;
        EXPECT_EQ(linkInto(shaded, out.id, w.pin)->srcPin, w.srcPin) << w.pin;
    }
    EXPECT_EQ(std::count_if(shaded.links.begin(), shaded.links.end(),
                            [&](const MatGraphLink& l) { return l.dstNode == out.id; }),
              5);
    // Only the superseded mask splits of dirt, rock and snow and the
    // puddle-allowed mask (shown by view 2) feed nothing.
    std::vector<T> unused;
    for (const MatGraphNode& n : shaded.nodes)
        if (n.type != T::Output && !feedsSomething(shaded, n.id)) {
            unused.push_back(n.type);
            if (n.type == T::SplitRGBA) {
                EXPECT_EQ(sourceOf(shaded, n.id, 0).type, T::StaticSwitch);
            }
        }
    EXPECT_EQ(unused, (std::vector<T>{T::SplitRGBA, T::SplitRGBA, T::SplitRGBA, T::Multiply}));

    for (auto view : {AutoLandscapeView::MaskRockSnowWater, AutoLandscapeView::MaskDirtDampFlat}) {
        const MaterialGraph g = buildAutoLandscapeGraph(view);
        EXPECT_TRUE(ofKind(g, T::If).empty());
        // The gate conditions are built but feed nothing.
        int idleGates = 0;
        for (const MatGraphNode* n : ofKind(g, T::Or))
            idleGates += feedsSomething(g, n->id) ? 0 : 1;
        EXPECT_EQ(idleGates, 3);
        const MatGraphNode& shown = sourceOf(g, outputNode(g).id, 0);
        EXPECT_EQ(shown.type, T::Combine3);
        EXPECT_EQ(shown.id, g.nextId - 1);
    }

    // View 3 shows normal * 0.5 + 0.5 with the dirt stage's 0.5 constant.
    const MaterialGraph normals = buildAutoLandscapeGraph(AutoLandscapeView::Normals);
    const MatGraphNode& shown = sourceOf(normals, outputNode(normals).id, 0);
    ASSERT_EQ(shown.type, T::Add);
    const MatGraphNode& scaled = sourceOf(normals, shown.id, 0);
    EXPECT_EQ(scaled.type, T::Multiply);
    EXPECT_EQ(sourceOf(normals, scaled.id, 0).type, T::Normalize3);
    const MatGraphNode& half = sourceOf(normals, shown.id, 1);
    EXPECT_EQ(&sourceOf(normals, scaled.id, 1), &half);
    EXPECT_EQ(half.params[0], 0.5f);
    EXPECT_EQ(half.x, 260.0f * 3);
}

// The snow function's "Height Bias" is linked after the three nodes that
// compute it, its other inputs at once.
TEST(MatAutoLandscapeTests, SnowFunctionIsLinkedInTwoSteps)
{
    for (auto view : {AutoLandscapeView::Shaded, AutoLandscapeView::MaskRockSnowWater}) {
        const MaterialGraph g = buildAutoLandscapeGraph(view);
        const auto calls = ofKind(g, T::FunctionCall);
        ASSERT_EQ(calls.size(), 2u);
        const MatGraphNode& snow = *calls[0];
        EXPECT_EQ(snow.payload, kWeatherSnowFunctionPath);
        EXPECT_EQ(calls[1]->payload, kWeatherPuddlesFunctionPath);
        auto index = [&g](int node, int pin) { return linkInto(g, node, pin) - g.links.data(); };
        EXPECT_EQ(index(snow.id, 1), index(snow.id, 0) + 1);
        EXPECT_EQ(index(snow.id + 1, 0), index(snow.id, 1) + 1);
        const int bias = snow.id + 3;
        EXPECT_EQ(linkInto(g, snow.id, 2)->srcNode, bias);
        EXPECT_EQ(index(snow.id, 2), index(bias, 1) + 1);
        EXPECT_EQ(sourceOf(g, bias, 1).params[0], 1.0f); // times One
    }
}

// One test per view, so that each stays short under the sanitizers.
class MatAutoLandscapeViews : public ::testing::TestWithParam<int> {};

TEST_P(MatAutoLandscapeViews, GeneratedShadersCompile)
{
    const int view = GetParam();
    const MaterialGraph g = buildAutoLandscapeGraph(static_cast<AutoLandscapeView>(view));
    const MatShaderGen gen = generateFragment(g, weatherFunctionLoader(), nullptr);
    EXPECT_EQ(test::compileGenerated(gen), "");
    EXPECT_EQ(gen.fragment.find("// missing function"), std::string::npos);
    EXPECT_NE(gen.fragment.find("keBombGridV("), std::string::npos);
    EXPECT_EQ(gen.staticSwitches,
              (std::vector<std::pair<std::string, bool>>{{kAutoLandscapeSwitchBombing, true}}));
    // The debug views show masks that need only some of the reads.
    if (view != 0)
        return;
    EXPECT_EQ(gen.landscapeLayers,
              (std::vector<std::string>{"Auto", "Grass", "Dirt", "Rock", "Snow", "Puddles"}));
    EXPECT_EQ(gen.textureArrayMask, 7u);
    std::set<std::string> names;
    for (const MatParamSlot& slot : gen.params)
        names.insert(slot.name);
    EXPECT_EQ(names.size(), 13u);
    for (const char* read :
         {kAutoLandscapeParamRockSlope, kAutoLandscapeParamRockBlend, kAutoLandscapeParamDirtAmount,
          kAutoLandscapeParamSnowHeight, kAutoLandscapeParamSnowBlend, kAutoLandscapeParamSnowMaxSlope,
          kAutoLandscapeParamPuddleAmount, kAutoLandscapeParamPuddleMaxSlope})
        EXPECT_TRUE(names.count(read)) << read;
    EXPECT_EQ(std::set<std::string>(gen.textures.begin(), gen.textures.end()),
              (std::set<std::string>{kAutoLandscapeAlbedoArray, kAutoLandscapeNormalArray,
                                     kAutoLandscapeMaskArray}));
}

INSTANTIATE_TEST_SUITE_P(Views, MatAutoLandscapeViews, ::testing::Range(0, 5));

// One switch value turns bombing off everywhere.
TEST(MatAutoLandscapeTests, OneSwitchTurnsBombingOff)
{
    const std::map<std::string, bool> off{{kAutoLandscapeSwitchBombing, false}};
    const MatShaderGen plain =
        generateFragment(buildAutoLandscapeGraph(AutoLandscapeView::Shaded), weatherFunctionLoader(), &off);
    EXPECT_EQ(plain.fragment.find("keBombGrid"), std::string::npos);
    EXPECT_EQ(plain.fragment.find("textureGrad("), std::string::npos);
    EXPECT_EQ(test::compileGenerated(plain), "");
}
