// Constant approximation of material graphs: which inputs fold, what the
// folds compute, parameter names, switches, landscape layers and limits.

#include "MaterialGraph/MatApproxSurface.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace KE;

namespace {

// A graph with one Output node (id 1) and helpers to feed it.
struct Builder {
    MaterialGraph g;
    Builder() { g.addNode(MatNodeType::Output, 0, 0); }

    int node(MatNodeType type, std::initializer_list<float> params = {}, const std::string& payload = "\x01")
    {
        const int id = g.addNode(type, 0, 0);
        MatGraphNode* n = g.findNode(id);
        int i = 0;
        for (float p : params)
            n->params[i++] = p;
        if (payload != "\x01")
            n->payload = payload;
        return id;
    }
    int color(float r, float gr, float b) { return node(MatNodeType::ConstColor, {r, gr, b}); }
    void link(int src, int dst, int pin) { ASSERT_TRUE(g.connect(src, 0, dst, pin)); }

    std::array<float, 4> fold(int id, const MatSwitchOverrides* switches = nullptr) const
    {
        std::array<float, 4> out{-9, -9, -9, -9};
        EXPECT_TRUE(approxFoldNode(g, id, 0, out.data(), switches));
        return out;
    }
    bool folds(int id) const
    {
        float out[4];
        return approxFoldNode(g, id, 0, out, nullptr);
    }
};

using V = std::array<float, 4>;

} // namespace

TEST(MatApproxSurfaceTests, GraphsWithoutFoldableInputsGiveTheDefaults)
{
    const MatApproxSurface none = matGraphApproxSurface(MaterialGraph{}, nullptr);
    EXPECT_EQ(none.baseColor[0], 1.0f);
    EXPECT_EQ(none.roughness, 0.5f);
    EXPECT_EQ(none.layerCount, 0);

    const MatApproxSurface fresh = matGraphApproxSurface(MaterialGraph::makeDefault(), nullptr);
    EXPECT_EQ(fresh.baseColor[1], 0.8f);

    Builder unconnected;
    const MatApproxSurface grey = matGraphApproxSurface(unconnected.g, nullptr);
    EXPECT_EQ(grey.baseColor[2], 0.8f);
    EXPECT_EQ(grey.emissive[0], 0.0f);
    EXPECT_EQ(grey.metallic, 0.0f);
    EXPECT_EQ(grey.roughness, 0.5f);

    Builder textured;
    textured.link(textured.node(MatNodeType::TextureSample), 1, 0);
    const MatApproxSurface white = matGraphApproxSurface(textured.g, nullptr);
    EXPECT_EQ(white.baseColor[0], 1.0f);
    EXPECT_TRUE(white.baseColorParam.empty());
}

TEST(MatApproxSurfaceTests, ArithmeticFolds)
{
    Builder b;
    const int mul = b.node(MatNodeType::Multiply);
    const int add = b.node(MatNodeType::Add);
    EXPECT_EQ(b.fold(mul), (V{1, 1, 1, 1}));
    EXPECT_EQ(b.fold(add), (V{0, 0, 0, 0}));

    const int div = b.node(MatNodeType::Divide);
    b.link(b.node(MatNodeType::ConstVec4, {2, 0, 4, 1e-9f}), div, 1);
    EXPECT_EQ(b.fold(div), (V{0.5f, 0, 0.25f, 0}));

    const int same = b.node(MatNodeType::Smoothstep);
    b.link(b.node(MatNodeType::ConstFloat, {1}), same, 0); // Edge0 = Edge1 = 1
    EXPECT_EQ(b.fold(same), (V{0, 0, 0, 0}));
    const int half = b.node(MatNodeType::Smoothstep);
    b.link(b.node(MatNodeType::ConstFloat, {0.5f}), half, 2);
    EXPECT_EQ(b.fold(half), (V{0.5f, 0.5f, 0.5f, 0.5f}));

    const int pow = b.node(MatNodeType::Power);
    b.link(b.node(MatNodeType::ConstFloat, {-2}), pow, 0);
    EXPECT_EQ(b.fold(pow), (V{0, 0, 0, 0}));

    const int lerp = b.node(MatNodeType::Lerp); // A 0, B 1, T 0.5
    EXPECT_EQ(b.fold(lerp), (V{0.5f, 0.5f, 0.5f, 0.5f}));
    const int combine = b.node(MatNodeType::Combine3);
    EXPECT_EQ(b.fold(combine), (V{0, 0, 0, 1}));

    const int split = b.node(MatNodeType::SplitRGBA);
    b.link(b.color(1, 0, 0), split, 0);
    const int fed = b.node(MatNodeType::OneMinus);
    b.link(split, fed, 0);
    EXPECT_FALSE(b.folds(fed));
}

TEST(MatApproxSurfaceTests, ParameterNamesFollowReroutesAndSwitches)
{
    Builder b;
    const int tint = b.node(MatNodeType::ParamColor, {0.2f, 0.4f, 0.6f}, "Tint");
    const int r1 = b.node(MatNodeType::Reroute);
    const int r2 = b.node(MatNodeType::Reroute);
    b.link(tint, r1, 0);
    b.link(r1, r2, 0);
    b.link(r2, 1, 0);
    MatApproxSurface s = matGraphApproxSurface(b.g, nullptr);
    EXPECT_EQ(s.baseColorParam, "Tint");
    EXPECT_EQ(s.baseColor[2], 0.6f);

    Builder sw;
    const int glow = sw.node(MatNodeType::ParamVec4, {3, 2, 1, 0}, "Glow");
    const int toggle = sw.node(MatNodeType::StaticSwitch, {1}, "");
    sw.link(glow, toggle, 0);
    sw.link(toggle, 1, 4);
    s = matGraphApproxSurface(sw.g, nullptr);
    EXPECT_EQ(s.emissiveParam, "Glow");
    EXPECT_EQ(s.emissive[0], 3.0f);

    const MatSwitchOverrides off{{"switch_" + std::to_string(toggle), false}};
    s = matGraphApproxSurface(sw.g, &off);
    EXPECT_TRUE(s.emissiveParam.empty());
    EXPECT_EQ(s.emissive[0], 0.0f); // the unlinked False input
}

TEST(MatApproxSurfaceTests, LandscapeLayersFoldOneByOne)
{
    Builder b;
    const int blend = b.node(MatNodeType::LandscapeLayerBlend, {}, "A\nB\nC");
    b.link(b.color(1, 0, 0), blend, 0);
    b.link(b.color(0, 0, 1), blend, 1);
    EXPECT_EQ(b.fold(blend), (V{0.5f, 0, 0.5f, 1}));

    Builder one;
    const int layers = one.node(MatNodeType::LandscapeLayerBlend, {}, "A\nB\nC");
    one.link(one.color(0, 1, 0), layers, 1);
    one.link(layers, 1, 0);
    const MatApproxSurface s = matGraphApproxSurface(one.g, nullptr);
    ASSERT_EQ(s.layerCount, 3);
    EXPECT_EQ(s.layerColors[1][1], 1.0f);
    EXPECT_EQ(s.layerColors[0][1], s.baseColor[1]); // unfolded layers take the base colour
    EXPECT_EQ(s.layerColors[2][0], s.baseColor[0]);

    Builder unfoldable;
    const int dark = unfoldable.node(MatNodeType::LandscapeLayerBlend, {}, "A\nB");
    unfoldable.link(unfoldable.node(MatNodeType::TextureSample), dark, 0);
    unfoldable.link(dark, 1, 0);
    EXPECT_EQ(matGraphApproxSurface(unfoldable.g, nullptr).layerCount, 0);
}

TEST(MatApproxSurfaceTests, RerouteChainsStopAtTheStepAndDepthLimits)
{
    struct Case {
        int reroutes;
        bool named;
        bool folded;
    };
    for (const Case& c : {Case{31, true, true}, Case{32, false, true}, Case{33, false, false}}) {
        SCOPED_TRACE(c.reroutes);
        Builder b;
        int prev = b.node(MatNodeType::ParamColor, {0.1f, 0.2f, 0.3f}, "Tint");
        for (int i = 0; i < c.reroutes; ++i) {
            const int r = b.node(MatNodeType::Reroute);
            b.link(prev, r, 0);
            prev = r;
        }
        b.link(prev, 1, 0);
        const MatApproxSurface s = matGraphApproxSurface(b.g, nullptr);
        EXPECT_EQ(s.baseColorParam, c.named ? "Tint" : "");
        EXPECT_EQ(s.baseColor[0], c.folded ? 0.1f : 1.0f);
    }

    Builder cycle;
    const int a = cycle.node(MatNodeType::Add);
    const int bb = cycle.node(MatNodeType::Add);
    cycle.link(a, bb, 0);
    cycle.link(bb, a, 0);
    EXPECT_FALSE(cycle.folds(a));
}

// Every level feeds both inputs of the next: 2^30 paths, 31 distinct nodes.
TEST(MatApproxSurfaceTests, SharedUpstreamNodesAreFoldedOnce)
{
    Builder b;
    int prev = b.node(MatNodeType::ConstFloat, {1});
    for (int i = 0; i < 30; ++i) {
        const int add = b.node(MatNodeType::Add);
        b.link(prev, add, 0);
        b.link(prev, add, 1);
        prev = add;
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.fold(prev)[0], 1073741824.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(MatApproxSurfaceTests, ConstantsParametersAndNoiseFold)
{
    const struct {
        MatNodeType type;
        V value;
    } cases[] = {
        {MatNodeType::ConstFloat, {0.7f, 0.7f, 0.7f, 0.7f}},
        {MatNodeType::ParamBool, {0.7f, 0.7f, 0.7f, 0.7f}},
        {MatNodeType::ParamColor, {0.7f, 0.2f, 0.3f, 1}},
        {MatNodeType::ConstVec2, {0.7f, 0.2f, 0, 0}},
        {MatNodeType::ParamVec4, {0.7f, 0.2f, 0.3f, 0.4f}},
        {MatNodeType::ValueNoise, {0.5f, 0.5f, 0.5f, 0.5f}},
        {MatNodeType::Checker, {0.5f, 0.5f, 0.5f, 0.5f}},
        {MatNodeType::Fbm, {0.46875f, 0.46875f, 0.46875f, 0.46875f}},
        {MatNodeType::NoiseTexture, {0.46875f, 0.46875f, 0.46875f, 0.46875f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(matNodeDesc(c.type).name);
        Builder b;
        EXPECT_EQ(b.fold(b.node(c.type, {0.7f, 0.2f, 0.3f, 0.4f})), c.value);
    }

    Builder b;
    const int step = b.node(MatNodeType::Step); // Edge 0.5
    const int x = b.node(MatNodeType::ConstFloat, {0.5f});
    b.link(x, step, 1);
    EXPECT_EQ(b.fold(step), (V{1, 1, 1, 1})); // X equal to the edge is 1
    b.g.findNode(x)->params[0] = 0.4f;
    EXPECT_EQ(b.fold(step), (V{0, 0, 0, 0}));
    const int fract = b.node(MatNodeType::Fract);
    b.link(b.node(MatNodeType::ConstFloat, {-0.25f}), fract, 0);
    EXPECT_EQ(b.fold(fract), (V{0.75f, 0.75f, 0.75f, 0.75f}));
    EXPECT_FALSE(b.folds(b.node(MatNodeType::Time)));
    EXPECT_FALSE(b.folds(999));
}

TEST(MatApproxSurfaceTests, FoldingOneInput)
{
    Builder b;
    const int lerp = b.node(MatNodeType::Lerp);
    V out{-9, -9, -9, -9};
    ASSERT_TRUE(approxFoldInput(b.g, lerp, MatNodeType::Lerp, 2, 0, out.data(), nullptr));
    EXPECT_EQ(out, (V{0.5f, 0.5f, 0.5f, 0.5f})); // the pin default
    for (int pin : {-1, 3}) {
        ASSERT_TRUE(approxFoldInput(b.g, lerp, MatNodeType::Lerp, pin, 0, out.data(), nullptr));
        EXPECT_EQ(out, (V{0, 0, 0, 0}));
    }
    // The source folds to one value whichever of its outputs is linked.
    const int color = b.color(0.1f, 0.2f, 0.3f);
    b.g.links.push_back({color, 5, lerp, 1});
    ASSERT_TRUE(approxFoldInput(b.g, lerp, MatNodeType::Lerp, 1, 0, out.data(), nullptr));
    EXPECT_EQ(out, (V{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(approxFoldInput(b.g, lerp, MatNodeType::Lerp, 1, 33, out.data(), nullptr));
    EXPECT_EQ(out, (V{0.1f, 0.2f, 0.3f, 1})); // untouched on failure
}

TEST(MatApproxSurfaceTests, LayerBlendIsThePlainAverageOfFoldedLayers)
{
    Builder b;
    const int blend = b.node(MatNodeType::LandscapeLayerBlend, {}, "Grass\nRock\nSnow");
    b.link(b.color(1, 0, 0), blend, 0);
    b.link(b.node(MatNodeType::TextureSample), blend, 1);
    b.link(b.color(0, 0, 1), blend, 2);
    V out{-9, -9, -9, -9};
    ASSERT_TRUE(approxFoldLayerBlend(b.g, *b.g.findNode(blend), 0, out.data(), nullptr));
    EXPECT_EQ(out, (V{0.5f, 0, 0.5f, 1}));
    // Layers fold one level deeper than the blend: at 31 they still do, at 32 not.
    EXPECT_TRUE(approxFoldLayerBlend(b.g, *b.g.findNode(blend), 31, out.data(), nullptr));
    EXPECT_FALSE(approxFoldLayerBlend(b.g, *b.g.findNode(blend), 32, out.data(), nullptr));

    Builder none;
    const int empty = none.node(MatNodeType::LandscapeLayerBlend, {}, "A\nB");
    EXPECT_FALSE(approxFoldLayerBlend(none.g, *none.g.findNode(empty), 0, out.data(), nullptr));
}
