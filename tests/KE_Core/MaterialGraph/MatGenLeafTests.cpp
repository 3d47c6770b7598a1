// The code of input-less nodes: constants, parameters, scene and UI inputs.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"

namespace KE {
namespace {

using test::MatGraphBuilder;
using test::runEmitter;
using T = MatNodeType;

struct LeafCase {
    T type;
    std::vector<float> params;
    const char* code;
    std::vector<std::string> outs;
};

TEST(MatGenLeaf, CodeAndOutputsPerKind)
{
    const LeafCase cases[] = {
        {T::ConstFloat, {2}, "float n7 = 2.000000;", {}},
        {T::ConstFloat, {-0.25f}, "float n7 = -0.250000;", {}},
        {T::ConstColor, {0.5f, 1, 0}, "vec3 n7 = vec3(0.500000, 1.000000, 0.000000);", {}},
        {T::VertexColor, {}, "vec3 n7 = vColor;", {}},
        {T::NormalWS, {}, "vec3 n7 = normalize(vNormal);", {}},
        {T::UV, {1, 1, 0, 0}, "vec2 n7 = vUV;", {}},
        {T::UV, {2, 2, 0, 0}, "vec2 n7 = vUV * vec2(2.000000, 2.000000) + vec2(0.000000, 0.000000);", {}},
        {T::UV, {1, 1, 0, NAN}, "vec2 n7 = vUV * vec2(1.000000, 1.000000) + vec2(0.000000, 0.000000);", {}},
        {T::Time, {}, "float n7 = keLight.sunDir.w;", {}},
        {T::Fresnel,
         {0},
         "float n7 = pow(1.0 - max(dot(normalize(vNormal), normalize(keLight.camPos.xyz - vWorldPos)), 0.0), "
         "0.010000);",
         {}},
        {T::Fresnel,
         {5},
         "float n7 = pow(1.0 - max(dot(normalize(vNormal), normalize(keLight.camPos.xyz - vWorldPos)), 0.0), "
         "5.000000);",
         {}},
        {T::WorldPos, {}, "vec3 n7 = vWorldPos;", {}},
        {T::ViewDir, {}, "vec3 n7 = normalize(keLight.camPos.xyz - vWorldPos);", {}},
        {T::ConstVec2, {1, 2}, "vec2 n7 = vec2(1.000000, 2.000000);", {}},
        {T::ConstVec4, {1, 2, 3, 4}, "vec4 n7 = vec4(1.000000, 2.000000, 3.000000, 4.000000);", {}},
        {T::CameraPos, {}, "vec3 n7 = keLight.camPos.xyz;", {}},
        {T::CameraDistance, {}, "float n7 = length(keLight.camPos.xyz - vWorldPos);", {}},
        {T::ScreenPos, {}, "vec2 n7 = gl_FragCoord.xy;", {}},
        {T::Weather,
         {},
         "vec4 n7 = clamp(keLight.weather, 0.0, 1.0);",
         {"n7.x", "n7.y", "n7.z", "n7.w", "max(keLight.weather2.x, 0.5)"}},
        {T::ConstBool, {0.5f}, "float n7 = 0.0;", {}},
        {T::ConstBool, {0.51f}, "float n7 = 1.0;", {}},
        {T::NoiseTexture, {-3}, "float n7 = keFbm3(vWorldPos * 0.010000);", {"vec3(n7)", "n7"}},
        {T::NoiseTexture, {NAN}, "float n7 = keFbm3(vWorldPos * 0.010000);", {"vec3(n7)", "n7"}},
        {T::ElementSize, {}, "vec2 n7 = keUI.rect.xy;", {"n7", "n7.x", "n7.y"}},
        {T::ElementUV, {}, "vec2 n7 = vUV;", {}},
        {T::BorderDistance,
         {},
         "float n7 = -keUIBoxSDF((vUV - 0.5) * keUI.rect.xy, keUI.rect.xy * 0.5, keUI.radius);",
         {}},
        {T::ElementState, {}, "vec4 n7 = keUI.state;", {"n7.x", "n7.y", "n7.z", "n7.w"}},
        {T::Wind,
         {},
         "vec3 n7 = vec3(keLight.sunColor.w, 0.0, keLight.ambient.w); float n7_s = keLight.camPos.w;",
         {"n7", "n7_s", "(n7 * n7_s)"}},
        {T::Sun, {}, "vec3 n7 = keLight.sunDir.xyz; vec3 n7_c = keLight.sunColor.rgb;", {"n7", "n7_c"}},
    };
    for (const LeafCase& c : cases) {
        MatGraphBuilder b;
        const int id = b.add(c.type);
        for (size_t i = 0; i < c.params.size(); ++i)
            b.node(id).params[i] = c.params[i];
        EmitCtx ctx;
        const auto run =
            runEmitter(MatEmitterSlot::Leaf, ctx, Scope{&b.graph, "", nullptr, nullptr}, b.node(id));
        EXPECT_TRUE(run.handled) << c.code;
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.outs, c.outs) << c.code;
    }
}

TEST(MatGenLeaf, DeclarationFlags)
{
    const std::pair<T, bool EmitCtx::*> flagged[] = {{T::NoiseTexture, &EmitCtx::needsNoise3},
                                                     {T::ElementSize, &EmitCtx::usesUiBlock},
                                                     {T::BorderDistance, &EmitCtx::usesUiBlock},
                                                     {T::BorderDistance, &EmitCtx::needsUiBoxSdf},
                                                     {T::ElementState, &EmitCtx::usesUiBlock}};
    for (const auto& [type, flag] : flagged) {
        MatGraphBuilder b;
        EmitCtx ctx;
        runEmitter(MatEmitterSlot::Leaf, ctx, Scope{&b.graph, "", nullptr, nullptr}, b.node(b.add(type)));
        EXPECT_TRUE(ctx.*flag) << int(type);
    }
    MatGraphBuilder b;
    EmitCtx ctx;
    runEmitter(MatEmitterSlot::Leaf, ctx, Scope{&b.graph, "", nullptr, nullptr}, b.node(b.add(T::ElementUV)));
    EXPECT_FALSE(ctx.usesUiBlock);
}

TEST(MatGenLeaf, ParameterNodesReadSlotsOrFallBackToConstants)
{
    struct Case {
        T type;
        const char* slotCode;
        const char* constCode;
    };
    const Case cases[] = {
        {T::ParamFloat, "float n7 = keParams.v[0].x; // param: P", "float n7 = 0.250000; // param: P"},
        {T::ParamColor, "vec3 n7 = keParams.v[0].xyz; // param: P",
         "vec3 n7 = vec3(0.250000, 0.500000, 0.750000); // param: P"},
        {T::ParamVec2, "vec2 n7 = keParams.v[0].xy; // param: P",
         "vec2 n7 = vec2(0.250000, 0.500000); // param: P"},
        {T::ParamVec4, "vec4 n7 = keParams.v[0]; // param: P",
         "vec4 n7 = vec4(0.250000, 0.500000, 0.750000, 1.000000); // param: P"},
        {T::ParamBool, "float n7 = step(0.5, keParams.v[0].x); // param: P", "float n7 = 0.0; // param: P"},
    };
    for (const Case& c : cases) {
        MatGraphBuilder b;
        const int id = b.add(c.type, {0.25f, 0.5f, 0.75f, 1.0f}, "P");
        const Scope top{&b.graph, "", nullptr, nullptr};
        EmitCtx ctx;
        EXPECT_EQ(runEmitter(MatEmitterSlot::Leaf, ctx, top, b.node(id)).code, c.slotCode);
        EmitCtx full;
        full.paramSlots.resize(16);
        EXPECT_EQ(runEmitter(MatEmitterSlot::Leaf, full, top, b.node(id)).code, c.constCode);
    }
    MatGraphBuilder b;
    const int unnamed = b.add(T::ParamFloat);
    b.node(unnamed).payload.clear();
    EmitCtx ctx;
    EXPECT_EQ(
        runEmitter(MatEmitterSlot::Leaf, ctx, Scope{&b.graph, "", nullptr, nullptr}, b.node(unnamed)).code,
        "float n7 = keParams.v[0].x; // param: ?");
    EXPECT_EQ(ctx.paramSlots.at(0).name, "param_" + std::to_string(unnamed));
}

TEST(MatGenLeaf, SeventeenParametersStillCompile)
{
    MatGraphBuilder b;
    int previous = -1;
    for (int i = 0; i < 17; ++i) {
        const int p = b.add(T::ParamFloat, {0.1f * i}, "p" + std::to_string(i));
        if (previous < 0) {
            previous = p;
            continue;
        }
        const int add = b.add(T::Add);
        b.link(previous, 0, add, 0);
        b.link(p, 0, add, 1);
        previous = add;
    }
    b.link(previous, 0, b.output, 0);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    EXPECT_EQ(gen.params.size(), 16u);
    // Inputs are requested last pin first, so p0 is reached last and finds no slot.
    EXPECT_NE(gen.fragment.find(" = 0.000000; // param: p0\n"), std::string::npos) << gen.fragment;
    EXPECT_NE(gen.fragment.find(" = keParams.v[15].x; // param: p1\n"), std::string::npos);
    EXPECT_NE(gen.fragment.find("uniform KeParams { vec4 v[16]; } keParams;"), std::string::npos);
    EXPECT_EQ(test::compileGenerated(gen), "");
}

TEST(MatGenLeaf, ScreenPositionPerStage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "vec2 n7 = gl_FragCoord.xy;"},
        {"/17", "vec2 n7 = gl_FragCoord.xy;"},
        {"ds", "vec2 n7 = vec2(0.0); // Screen Position: no pixel in the domain stage"},
        {"ds/17", "vec2 n7 = vec2(0.0); // Screen Position: no pixel in the domain stage"},
        {"vs", "vec2 n7 = vec2(0.0); // Screen Position: no pixel in the vertex stage"},
    };
    for (const auto& [key, code] : cases) {
        MatGraphBuilder b;
        EmitCtx ctx;
        EXPECT_EQ(runEmitter(MatEmitterSlot::Leaf, ctx, Scope{&b.graph, key, nullptr, nullptr},
                             b.node(b.add(T::ScreenPos)))
                      .code,
                  code);
    }
}

TEST(MatGenLeaf, OutputIsHandledSilentlyAndOtherKindsAreLeftAlone)
{
    MatGraphBuilder b;
    EmitCtx ctx;
    const Scope top{&b.graph, "", nullptr, nullptr};
    const auto output = runEmitter(MatEmitterSlot::Leaf, ctx, top, b.out());
    EXPECT_TRUE(output.handled);
    EXPECT_TRUE(output.code.empty());
    for (T type : {T::TextureSample, T::Add, T::FbmGrad}) {
        MatGraphNode node = b.node(b.add(type));
        std::string code = "keep";
        std::vector<std::string> outs = {"keep"};
        EXPECT_FALSE(matEmitter(MatEmitterSlot::Leaf)(ctx, top, node, "n7", code, outs));
        EXPECT_EQ(code, "keep");
        EXPECT_EQ(outs, std::vector<std::string>{"keep"});
    }
}

// Every leaf kind, each output fed into the Output node, compiles in its stage.
TEST(MatGenLeaf, EveryLeafKindCompilesInEveryStage)
{
    const T kinds[] = {T::ConstFloat,   T::ConstColor,   T::VertexColor, T::NormalWS,  T::UV,
                       T::Time,         T::Fresnel,      T::WorldPos,    T::ViewDir,   T::ParamFloat,
                       T::ParamColor,   T::ConstVec2,    T::ConstVec4,   T::CameraPos, T::CameraDistance,
                       T::ScreenPos,    T::Weather,      T::ConstBool,   T::ParamVec2, T::ParamVec4,
                       T::ParamBool,    T::NoiseTexture, T::ElementSize, T::ElementUV, T::BorderDistance,
                       T::ElementState, T::Wind,         T::Sun};
    for (float domain : {0.0f, 1.0f}) {
        for (T kind : kinds) {
            MatGraphBuilder b;
            b.out().params[3] = domain;
            const int id = b.add(kind);
            const size_t outputs = matNodeDesc(kind).outputs.size();
            const int pins[] = {0, 1, 4, 3, 7};
            for (size_t i = 0; i < outputs; ++i)
                b.link(id, static_cast<int>(i), b.output, pins[i]);
            b.link(id, 0, b.output, 8);
            b.link(id, 0, b.output, 9);
            const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
            EXPECT_EQ(test::compileGenerated(gen), "") << matNodeDesc(kind).name << " domain " << domain;
        }
    }
}

} // namespace
} // namespace KE
