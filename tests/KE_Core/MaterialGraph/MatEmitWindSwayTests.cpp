// Wind Sway: the fragment and vertex-stage statements, which scopes count as
// the vertex stage, the noise request and the order of the input requests.

#include "MatEmitTestSupport.h"

#include <algorithm>

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

namespace {

constexpr const char* kHead =
    "vec3 n7_d = vec3(keLight.sunColor.w, 0.0, keLight.ambient.w); float n7_s = keLight.camPos.w; float n7_t "
    "= "
    "keLight.sunDir.w; float n7_ph = keValueNoise(vWorldPos.xz * 0.35) * 6.2831853; float n7_g = "
    "keValueNoise(vWorldPos.xz * 0.08 - n7_d.xz * (n7_t * (0.4 + 0.3 * n7_s))); float n7_b = (0.55 + 0.45 * "
    "sin(n7_t * 0.800000 * 6.2831853 + n7_ph)) * (0.35 + 0.65 * n7_g);";

constexpr const char* kOffset = " vec3 n7 = n7_d * (n7_s * 0.100000 * 1.000000 * n7_b * n7_h);";

} // namespace

TEST(MatEmitWindSwayTests, FragmentAndVertexStatements)
{
    std::string fragment = kHead;
    fragment += " float n7_h = 1.0;";
    fragment += kOffset;
    std::string vertex = kHead;
    vertex += " float n7_hb = 1.000000; float n7_h = n7_hb > 0.0 ? clamp(pos.y / n7_hb, 0.0, 1.0) : 1.0; "
              "n7_h *= n7_h;";
    vertex += kOffset;
    const struct {
        const char* key;
        bool vertex;
    } cases[] = {{"", false},    {"ds", false}, {"ds/3", false}, {"/4", false},
                 {"vsx", false}, {"vs", true},  {"vs/7", true},  {"vs/", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EmitFixture f;
        f.scope.key = c.key;
        const auto r = f.run(emitWindSwayNode, f.add(T::WindSway));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, c.vertex ? vertex : fragment);
        EXPECT_EQ(std::count(r.code.begin(), r.code.end(), ';'), c.vertex ? 10 : 8);
        EXPECT_TRUE(r.outs.empty());
        // The vertex program brings its own value noise.
        EXPECT_EQ(f.ctx.needsNoise2, !c.vertex);
    }
}

// Amount, Frequency, Bend Height, Mask, in both stages: the sources are
// numbered by the order of the requests, and Bend Height's is emitted in the
// fragment too although only the vertex stage uses it.
TEST(MatEmitWindSwayTests, InputsAreRequestedInPinOrder)
{
    for (const char* key : {"", "vs"}) {
        EmitFixture f;
        f.scope.key = key;
        const int sway = f.add(T::WindSway);
        for (int pin = 3; pin >= 0; --pin)
            f.link(f.add(T::ConstFloat, {static_cast<float>(pin)}), 0, sway, pin);
        const std::string code = f.run(emitWindSwayNode, sway).code;
        EXPECT_NE(code.find("sin(n7_t * n2 * 6.2831853"), std::string::npos) << code;
        EXPECT_NE(code.find("vec3 n7 = n7_d * (n7_s * n1 * n4 * n7_b * n7_h);"), std::string::npos) << code;
        EXPECT_NE(f.ctx.body.find("float n3 = 2.000000;"), std::string::npos) << f.ctx.body;
        EXPECT_EQ(code.find("n7_hb = n3;") != std::string::npos, std::string(key) == "vs") << code;
    }
}

TEST(MatEmitWindSwayTests, OtherKindsAreDeclinedUntouched)
{
    EmitFixture f;
    std::string code = "kept";
    std::vector<std::string> outs;
    EXPECT_FALSE(emitWindSwayNode(f.ctx, f.scope, f.node(f.add(T::Wind)), "n7", code, outs));
    EXPECT_EQ(code, "kept");
    EXPECT_FALSE(f.ctx.needsNoise2);
}
