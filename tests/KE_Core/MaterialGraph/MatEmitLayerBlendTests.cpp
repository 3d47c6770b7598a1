// Landscape Layer Blend: the weight-map statements, the weighted sum over the
// node's own layers, the order of its input requests and the layer names it
// hands on.

#include "MatEmitTestSupport.h"

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

namespace {

// Statements 1 to 11 for the variable n7.
constexpr const char* kWeightMap = "vec2 n7_ts = vec2(textureSize(keLandscapeWeights, 0)); bool n7_p2 = "
                                   "n7_ts.x > 1.5 * n7_ts.y; vec2 n7_wsz = "
                                   "vec2(n7_p2 ? n7_ts.x * 0.5 : n7_ts.x, n7_ts.y); vec2 n7_wt = vUV * "
                                   "n7_wsz - 0.5; vec2 n7_wi = floor(n7_wt); "
                                   "vec2 n7_wq = n7_wt - n7_wi; vec2 n7_wuv = clamp((n7_wi + 0.5 + n7_wq * "
                                   "n7_wq * (3.0 - 2.0 * n7_wq)) / n7_wsz, "
                                   "0.5 / n7_wsz, 1.0 - 0.5 / n7_wsz); float n7_wu = clamp(n7_wuv.x * 0.5, "
                                   "0.5 / n7_ts.x, 0.5 - 0.5 / n7_ts.x); "
                                   "vec4 n7_wf = texture(keLandscapeWeights, n7_wuv); vec4 n7_wl = "
                                   "textureLod(keLandscapeWeights, vec2(n7_wu, "
                                   "n7_wuv.y), 0.0); vec4 n7_w = n7_p2 ? n7_wl : n7_wf;";

constexpr const char* kSecondPage =
    " vec4 n7_wr = textureLod(keLandscapeWeights, vec2(n7_wu + 0.5, n7_wuv.y), "
    "0.0); vec4 n7_w2 = n7_p2 ? n7_wr : vec4(0.0);";

} // namespace

// The inputs are requested in pin order and layer 0 once more for the
// fallback: the sources, added in reverse, are numbered by that order.
TEST(MatEmitLayerBlendTests, ThreeLayersWorkedExample)
{
    EmitFixture f;
    const int blend = f.add(T::LandscapeLayerBlend, {}, "Grass\nRock\nSnow");
    for (int pin = 2; pin >= 0; --pin)
        f.link(f.add(T::ConstColor), 0, blend, pin);
    std::string code = "replaced";
    std::vector<std::string> outs;
    EXPECT_TRUE(emitLayerBlendNode(f.ctx, f.scope, f.node(blend), "n7", code, outs));
    std::string expected = kWeightMap;
    expected +=
        " float n7_s = n7_w.x + n7_w.y + n7_w.z; vec3 n7 = n7_s > 1e-4 ? (n1 * n7_w.x + n2 * n7_w.y + n3 * "
        "n7_w.z) / n7_s : n1;";
    EXPECT_EQ(code, expected);
    EXPECT_TRUE(outs.empty());
    EXPECT_TRUE(f.ctx.usesLandscapeWeights);
    EXPECT_EQ(f.ctx.landscapeLayers, (std::vector<std::string>{"Grass", "Rock", "Snow"}));
}

TEST(MatEmitLayerBlendTests, LayerCountsAndNames)
{
    const struct {
        const char* payload;
        std::vector<std::string> layers;
        bool secondPage;
        const char* weightSum;
    } cases[] = {
        {"", {"Layer 1"}, false, "n7_w.x"},
        {" \n\t\n", {"Layer 1"}, false, "n7_w.x"},
        {"  X  \n\n Y\t\r", {"X", "Y"}, false, "n7_w.x + n7_w.y"},
        {"a\nb\nc\nd", {"a", "b", "c", "d"}, false, "n7_w.x + n7_w.y + n7_w.z + n7_w.w"},
        {"a\nb\nc\nd\ne", {"a", "b", "c", "d", "e"}, true, "n7_w.x + n7_w.y + n7_w.z + n7_w.w + n7_w2.x"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10",
         {"1", "2", "3", "4", "5", "6", "7", "8"},
         true,
         "n7_w.x + n7_w.y + n7_w.z + n7_w.w + n7_w2.x + n7_w2.y + n7_w2.z + n7_w2.w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EmitFixture f;
        const int blend = f.add(T::LandscapeLayerBlend);
        f.node(blend).payload = c.payload;
        const auto r = f.run(emitLayerBlendNode, blend);
        EXPECT_EQ(f.ctx.landscapeLayers, c.layers);
        EXPECT_EQ(r.code.find(kSecondPage) != std::string::npos, c.secondPage) << r.code;
        EXPECT_NE(r.code.find(std::string(" float n7_s = ") + c.weightSum + ";"), std::string::npos)
            << r.code;
        // Unlinked layers read black; the last term is the last layer's weight.
        const std::string sum = c.weightSum;
        const size_t space = sum.rfind(' ');
        const std::string last = space == std::string::npos ? sum : sum.substr(space + 1);
        EXPECT_NE(r.code.find("vec3(0.0) * " + last + ") / n7_s : vec3(0.0);"), std::string::npos) << r.code;
    }
}

TEST(MatEmitLayerBlendTests, TheFirstBlendNamesTheLayers)
{
    EmitFixture f;
    const auto first = f.run(emitLayerBlendNode, f.add(T::LandscapeLayerBlend, {}, "Grass\nRock"));
    const auto second = f.run(emitLayerBlendNode, f.add(T::LandscapeLayerBlend, {}, "Sand\nMud\nClay"), "n8");
    EXPECT_EQ(f.ctx.landscapeLayers, (std::vector<std::string>{"Grass", "Rock"}));
    EXPECT_NE(second.code.find("float n8_s = n8_w.x + n8_w.y + n8_w.z;"), std::string::npos);
    EXPECT_NE(first.code.find("float n7_s = n7_w.x + n7_w.y;"), std::string::npos);
}

TEST(MatEmitLayerBlendTests, OtherKindsAreDeclinedUntouched)
{
    EmitFixture f;
    std::string code = "kept";
    std::vector<std::string> outs;
    EXPECT_FALSE(emitLayerBlendNode(f.ctx, f.scope, f.node(f.add(T::WindSway)), "n7", code, outs));
    EXPECT_EQ(code, "kept");
    EXPECT_FALSE(f.ctx.usesLandscapeWeights);
    EXPECT_TRUE(f.ctx.landscapeLayers.empty());
}
