// Water Ripple: the call of the ripple function with the fragment's or the
// linked position, and the zeros of the vertex stage.

#include "MatEmitTestSupport.h"

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

TEST(MatEmitWaterTests, RippleCallPerStage)
{
    const struct {
        const char* key;
        bool linked;
        const char* code;
    } cases[] = {
        {"", false, "float n7_h; vec2 n7_g; float n7_f; keWaterRipple(vWorldPos.xz, n7_h, n7_g, n7_f);"},
        {"", true, "float n7_h; vec2 n7_g; float n7_f; keWaterRipple(n1, n7_h, n7_g, n7_f);"},
        {"ds", false, "float n7_h; vec2 n7_g; float n7_f; keWaterRipple(vWorldPos.xz, n7_h, n7_g, n7_f);"},
        {"ds/2", true, "float n7_h; vec2 n7_g; float n7_f; keWaterRipple(n1, n7_h, n7_g, n7_f);"},
        {"vs", true, "float n7_h = 0.0; vec2 n7_g = vec2(0.0); float n7_f = 0.0;"},
        {"vs/7", false, "float n7_h = 0.0; vec2 n7_g = vec2(0.0); float n7_f = 0.0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.linked ? " linked" : ""));
        EmitFixture f;
        f.scope.key = c.key;
        const int ripple = f.add(T::WaterRipple);
        if (c.linked)
            f.link(f.add(T::ConstVec2, {3, 4}), 0, ripple, 0);
        const auto r = f.run(emitWaterNode, ripple);
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.outs, (std::vector<std::string>{"n7_h", "n7_g", "n7_f"}));
        const bool vertex = std::string(c.key).rfind("vs", 0) == 0;
        EXPECT_EQ(f.ctx.needsWaterRipple, !vertex);
        // The vertex stage never reads the position, so its source is not emitted.
        EXPECT_EQ(f.ctx.body.empty(), vertex || !c.linked) << f.ctx.body;
    }
}

TEST(MatEmitWaterTests, OtherKindsAreDeclinedUntouched)
{
    EmitFixture f;
    std::string code = "kept";
    std::vector<std::string> outs{"x"};
    EXPECT_FALSE(emitWaterNode(f.ctx, f.scope, f.node(f.add(T::Sun)), "n7", code, outs));
    EXPECT_EQ(code, "kept");
    EXPECT_EQ(outs, std::vector<std::string>{"x"});
    EXPECT_FALSE(f.ctx.needsWaterRipple);
}
