// The arithmetic node emitter: one statement per kind, inputs requested last
// pin first, conversions left to the input expressions, and a divisor that
// keeps its sign.

#include "MatEmitTestSupport.h"

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

TEST(MatEmitMathTests, EachKindWithNothingLinked)
{
    const struct {
        T type;
        const char* code;
    } cases[] = {
        {T::Add, "vec3 n7 = vec3(0.000000) + vec3(0.000000);"},
        {T::Multiply, "vec3 n7 = vec3(1.000000) * vec3(1.000000);"},
        {T::Lerp, "vec3 n7 = mix(vec3(0.000000), vec3(1.000000), 0.500000);"},
        {T::OneMinus, "vec3 n7 = vec3(1.0) - vec3(0.000000);"},
        {T::Power, "float n7 = pow(max(1.000000, 0.0), 2.000000);"},
        {T::Saturate, "vec3 n7 = clamp(vec3(0.000000), 0.0, 1.0);"},
        {T::DotProduct, "float n7 = dot(vec3(0.000000), vec3(0.000000));"},
        {T::Sine, "float n7 = sin(0.000000);"},
        {T::Combine3, "vec3 n7 = vec3(0.000000, 0.000000, 0.000000);"},
        {T::Subtract, "vec3 n7 = vec3(0.000000) - vec3(0.000000);"},
        {T::Divide, "vec3 n7 = vec3(1.000000) / mix(max(vec3(1.000000), vec3(1e-5)), min(vec3(1.000000), "
                    "vec3(-1e-5)), lessThan(vec3(1.000000), vec3(0.0)));"},
        {T::Absolute, "vec3 n7 = abs(vec3(0.000000));"},
        {T::Fract, "vec3 n7 = fract(vec3(0.000000));"},
        {T::Smoothstep, "float n7 = smoothstep(0.000000, 1.000000, 0.000000);"},
        {T::Step, "float n7 = step(0.500000, 0.000000);"},
        {T::Normalize3, "vec3 n7 = normalize(vec3(0.000000));"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(matNodeDesc(c.type).name);
        EmitFixture f;
        const auto r = f.run(emitMathNode, f.add(c.type));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.outs.empty());
        EXPECT_TRUE(f.ctx.body.empty());
    }
}

TEST(MatEmitMathTests, OtherKindsAreDeclinedUntouched)
{
    for (T type : {T::Fresnel, T::WorldPos, T::ViewDir, T::ParamFloat, T::ParamColor, T::If, T::Output}) {
        EmitFixture f;
        std::string code = "kept";
        std::vector<std::string> outs;
        EXPECT_FALSE(emitMathNode(f.ctx, f.scope, f.node(f.add(type)), "n7", code, outs));
        EXPECT_EQ(code, "kept");
        EXPECT_EQ(f.ctx.tempCounter, 0);
    }
}

TEST(MatEmitMathTests, TheStatementReplacesWhatTheCodeHeld)
{
    EmitFixture f;
    std::string code = "stale text";
    std::vector<std::string> outs;
    ASSERT_TRUE(emitMathNode(f.ctx, f.scope, f.node(f.add(T::Sine)), "n7", code, outs));
    EXPECT_EQ(code, "float n7 = sin(0.000000);");
}

// Requesting an input emits its source, so the source of the last pin is
// written first: for a Lerp T, then B, then A.
TEST(MatEmitMathTests, LaterPinsSourcesComeFirst)
{
    EmitFixture f;
    const int lerp = f.add(T::Lerp);
    const int a = f.add(T::ConstFloat, {1});
    const int b = f.add(T::ConstFloat, {2});
    const int t = f.add(T::ConstFloat, {3});
    f.link(a, 0, lerp, 0);
    f.link(b, 0, lerp, 1);
    f.link(t, 0, lerp, 2);
    const auto r = f.run(emitMathNode, lerp);
    EXPECT_EQ(f.ctx.body, "    float n1 = 3.000000;\n    float n2 = 2.000000;\n    float n3 = 1.000000;\n");
    EXPECT_EQ(r.code, "vec3 n7 = mix(vec3(n3), vec3(n2), n1);");
}

TEST(MatEmitMathTests, InputsAreConvertedToTheRequestedType)
{
    EmitFixture f;
    const int sine = f.add(T::Sine);
    const int color = f.add(T::ConstColor, {0.1f, 0.2f, 0.3f});
    f.link(color, 0, sine, 0);
    EXPECT_EQ(f.run(emitMathNode, sine).code, "float n7 = sin((n1).x);");

    EmitFixture g;
    const int add = g.add(T::Add);
    g.link(g.add(T::ConstVec2, {1, 2}), 0, add, 0);
    g.link(g.add(T::ConstVec4, {1, 2, 3, 4}), 0, add, 1);
    EXPECT_EQ(g.run(emitMathNode, add).code, "vec3 n7 = vec3(n2, 0.0) + (n1).xyz;");
}
