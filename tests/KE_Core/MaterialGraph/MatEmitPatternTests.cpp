// The pattern emitter: panner, value noise, FBM (float and integer hash),
// checker and FBM gradient statements, their support-function requests and
// the order in which their inputs' statements are written.

#include "MatEmitTestSupport.h"

#include <cmath>

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

TEST(MatEmitPatternTests, EachKindWithNothingLinked)
{
    const struct {
        T type;
        float p0;
        const char* code;
        bool noise2, noiseI, noiseIGrad;
    } cases[] = {
        {T::Panner, 0, "vec2 n7 = vec2(0.000000) + vec2(0.100000, 0.000000) * keLight.sunDir.w;", false,
         false, false},
        {T::ValueNoise, 0, "float n7 = keValueNoise(vUV * 8.000000);", true, false, false},
        {T::Fbm, 0.5f, "float n7 = keFbm(vUV * 8.000000);", true, false, false},
        {T::Fbm, 0.51f, "float n7 = keFbmI(vUV * 8.000000);", false, true, false},
        {T::Fbm, std::nanf(""), "float n7 = keFbm(vUV * 8.000000);", true, false, false},
        {T::Checker, 0, "float n7 = mod(floor(vUV.x * 8.000000) + floor(vUV.y * 8.000000), 2.0);", false,
         false, false},
        {T::FbmGrad, 0, "vec3 n7 = keFbmIGrad(vUV * 8.000000);", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EmitFixture f;
        const auto r = f.run(emitPatternNode, f.add(c.type, {c.p0}));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(f.ctx.needsNoise2, c.noise2);
        EXPECT_EQ(f.ctx.needsNoiseI, c.noiseI);
        EXPECT_EQ(f.ctx.needsNoiseIGrad, c.noiseIGrad);
        if (c.type == T::FbmGrad)
            EXPECT_EQ(r.outs, (std::vector<std::string>{"n7.x", "n7.y", "n7.z"}));
        else
            EXPECT_TRUE(r.outs.empty());
    }
}

TEST(MatEmitPatternTests, OtherKindsAreDeclinedUntouched)
{
    EmitFixture f;
    std::string code = "kept";
    std::vector<std::string> outs{"x"};
    EXPECT_FALSE(emitPatternNode(f.ctx, f.scope, f.node(f.add(T::Add)), "n7", code, outs));
    EXPECT_EQ(code, "kept");
    EXPECT_EQ(outs, std::vector<std::string>{"x"});
    EXPECT_FALSE(f.ctx.needsNoise2 || f.ctx.needsNoiseI || f.ctx.needsNoiseIGrad);
}

// Each input is fed by its own constant, numbered by the order of request.
TEST(MatEmitPatternTests, LinkedInputsAndTheirOrder)
{
    const struct {
        T type;
        const char* code;
    } cases[] = {
        // SpeedY, SpeedX, UV
        {T::Panner, "vec2 n7 = n3 + vec2(n2, n1) * keLight.sunDir.w;"},
        // Scale, UV
        {T::ValueNoise, "float n7 = keValueNoise(n2 * n1);"},
        {T::Fbm, "float n7 = keFbm(n2 * n1);"},
        {T::FbmGrad, "vec3 n7 = keFbmIGrad(n2 * n1);"},
        // UV, Scale; the coordinate appears twice
        {T::Checker, "float n7 = mod(floor(n1.x * n2) + floor(n1.y * n2), 2.0);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EmitFixture f;
        const int id = f.add(c.type);
        f.link(f.add(T::ConstVec2, {0.25f, 0.5f}), 0, id, 0);
        for (int pin = 1; pin < static_cast<int>(matNodeDesc(c.type).inputs.size()); ++pin)
            f.link(f.add(T::ConstFloat, {static_cast<float>(pin)}), 0, id, pin);
        EXPECT_EQ(f.run(emitPatternNode, id).code, c.code);
    }
}
