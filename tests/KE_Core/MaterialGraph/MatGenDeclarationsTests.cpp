// The declaration block: samplers, uniform blocks and shader functions.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"

namespace KE {
namespace {

using T = MatNodeType;

constexpr bool EmitCtx::*kAllFlags[] = {
    &EmitCtx::usesDefaultTexture,  &EmitCtx::needsNoise2,      &EmitCtx::needsNoise3,
    &EmitCtx::needsNoiseI,         &EmitCtx::needsNoiseIGrad,  &EmitCtx::needsPerturbNormal,
    &EmitCtx::needsPerturbNormalD, &EmitCtx::needsBombGrid,    &EmitCtx::needsBombCells,
    &EmitCtx::needsBombGridV,      &EmitCtx::needsWaterRipple, &EmitCtx::usesLandscapeWeights,
    &EmitCtx::usesUiBlock,         &EmitCtx::needsUiBoxSdf,    &EmitCtx::needsBackdrop,
};

std::string fragmentDeclarations(const EmitCtx& ctx, bool ui = false)
{
    uint32_t mask = 0;
    return emitDeclarations(ctx, ui, false, mask);
}

TEST(MatGenDeclarations, NothingNeededDeclaresNothing)
{
    EmitCtx ctx;
    uint32_t mask = 99;
    EXPECT_EQ(emitDeclarations(ctx, false, false, mask), "");
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(emitVertexDeclarations(ctx), "");
}

TEST(MatGenDeclarations, SamplersAndParameterBlock)
{
    EmitCtx ctx;
    ctx.textureSlots = {"a", "b", "c"};
    ctx.textureSlotIsArray = {false, true, false};
    ctx.paramSlots.resize(1);
    ctx.usesLandscapeWeights = true;
    ctx.usesDefaultTexture = true;
    uint32_t mask = 0;
    EXPECT_EQ(emitDeclarations(ctx, false, false, mask),
              "layout(set = 0, binding = 2) uniform sampler2D keTex0;\n"
              "layout(set = 0, binding = 14) uniform sampler2D keLandscapeWeights;\n"
              "layout(set = 0, binding = 4) uniform sampler2D keTexP0;\n"
              "layout(set = 0, binding = 5) uniform sampler2DArray keTexP1;\n"
              "layout(set = 0, binding = 6) uniform sampler2D keTexP2;\n"
              "layout(std140, set = 0, binding = 3) uniform KeParams { vec4 v[16]; } keParams;\n");
    EXPECT_EQ(mask, 2u);
}

TEST(MatGenDeclarations, UserInterfaceBlockOrConstant)
{
    EmitCtx ctx;
    ctx.usesUiBlock = true;
    const std::string members =
        "    vec4 rect;   // xy = element size in px, zw = its top-left on screen\n"
        "    vec4 radius; // corner radii in px, CSS order (TL, TR, BR, BL)\n"
        "    vec4 state;  // hovered, pressed, focused, disabled (0..1)\n"
        "    vec4 screen; // xy = viewport in px, z = 1 when the backdrop is flipped\n";
    EXPECT_EQ(fragmentDeclarations(ctx, true),
              "layout(std140, set = 0, binding = 8) uniform KeUI {\n" + members + "} keUI;\n");
    EXPECT_EQ(fragmentDeclarations(ctx, false),
              "struct KeUIBlock {\n" + members +
                  "};\nconst KeUIBlock keUI = KeUIBlock(vec4(1.0, 1.0, 0.0, 0.0), vec4(0.0), vec4(0.0), "
                  "vec4(1.0, 1.0, 0.0, 0.0));\n");
    uint32_t mask = 0;
    EXPECT_EQ(emitDeclarations(ctx, true, true, mask), fragmentDeclarations(ctx, false)); // domain: constant
}

TEST(MatGenDeclarations, GroupsInOrderAndFragmentOnlyPartsLeftOutElsewhere)
{
    EmitCtx ctx;
    for (bool EmitCtx::*flag : kAllFlags)
        ctx.*flag = true;
    const std::string names[] = {
        "keTex0;",      "keLandscapeWeights;", "KeUIBlock keUI", "keUIBoxSDF(",      "keBackdrop;",
        "keBd(",        "keBackdropBlur(",     "keHash21(",      "keValueNoise(",    "keFbm(",
        "keHash31(",    "keValueNoise3(",      "keFbm3(",        "keHashI2(",        "keValueNoiseI(",
        "keFbmI(",      "keValueNoiseIGrad(",  "keFbmIGrad(",    "kePerturbNormal(", "kePerturbNormalD(",
        "keBombHash(",  "keBombCells(",        "keBombTap(",     "keBombGrid(",      "keBombTapV(",
        "keBombGridV(", "keWaterRipple("};
    const std::string fragment = fragmentDeclarations(ctx);
    size_t at = 0;
    for (const std::string& name : names) {
        const size_t found = fragment.find(name, at);
        EXPECT_NE(found, std::string::npos) << name;
        if (found != std::string::npos)
            at = found;
    }
    uint32_t mask = 0;
    const std::string domain = emitDeclarations(ctx, false, true, mask);
    const std::string vertex = emitVertexDeclarations(ctx);
    for (const char* fragmentOnly : {"keBackdrop", "kePerturbNormal"}) {
        EXPECT_EQ(domain.find(fragmentOnly), std::string::npos) << fragmentOnly;
        EXPECT_EQ(vertex.find(fragmentOnly), std::string::npos) << fragmentOnly;
    }
    // The vertex wrapper brings its own parameter block and 2D and 3D value noise.
    for (const char* wrapperOwn : {"KeParams", "keHash21(", "keFbm(", "keHash31(", "keFbm3("})
        EXPECT_EQ(vertex.find(wrapperOwn), std::string::npos) << wrapperOwn;
    EXPECT_NE(vertex.find("keWaterRipple("), std::string::npos);
    EXPECT_NE(vertex.find("keFbmI("), std::string::npos);
}

// A gradient noise request without the integer noise still declares the hash
// it calls; the backdrop brings the keUI it reads.
TEST(MatGenDeclarations, DependentGroupsBringWhatTheyCall)
{
    EmitCtx ctx;
    ctx.needsNoiseIGrad = true;
    ctx.needsBackdrop = true;
    const std::string text = fragmentDeclarations(ctx);
    EXPECT_NE(text.find("float keHashI2(ivec2 i)"), std::string::npos);
    EXPECT_NE(text.find("const KeUIBlock keUI"), std::string::npos);
}

// Every function group compiles, and each keeps the parameter list that the
// node emitters call it with.
TEST(MatGenDeclarations, EveryFunctionCompilesWithItsCallSignature)
{
    EmitCtx ctx;
    for (bool EmitCtx::*flag : kAllFlags)
        ctx.*flag = true;
    ctx.textureSlots = {"a", "b"};
    ctx.textureSlotIsArray = {false, true};
    ctx.paramSlots.resize(2);
    uint32_t mask = 0;
    const std::string frame = "#version 450\n"
                              "layout(location = 0) in vec3 vNormal;\n"
                              "layout(location = 1) in vec3 vColor;\n"
                              "layout(location = 2) in vec2 vUV;\n"
                              "layout(location = 3) in vec3 vWorldPos;\n"
                              "layout(location = 0) out vec4 oColor;\n";
    const std::string calls =
        "void main() {\n"
        "    vec3 c = texture(keTex0, vUV).rgb + texture(keTexP0, vUV).rgb + texture(keTexP1, vec3(vUV, "
        "0.0)).rgb;\n"
        "    c += texture(keLandscapeWeights, vUV).rgb + keParams.v[1].xyz + keUI.rect.xyz;\n"
        "    c += vec3(keUIBoxSDF(vUV, vec2(1.0), keUI.radius)) + keBackdropBlur(4.0) + keBd(vUV, 0.0);\n"
        "    c += vec3(keHash21(vUV) + keValueNoise(vUV) + keFbm(vUV));\n"
        "    c += vec3(keHash31(vWorldPos) + keValueNoise3(vWorldPos) + keFbm3(vWorldPos));\n"
        "    c += vec3(keHashI2(ivec2(3, 4)) + keValueNoiseI(vUV) + keFbmI(vUV));\n"
        "    c += keValueNoiseIGrad(vUV) + keFbmIGrad(vUV);\n"
        "    c += kePerturbNormal(vNormal, vec3(0.0, 0.0, 1.0), vWorldPos, vUV);\n"
        "    c += kePerturbNormalD(vNormal, vec3(0.0, 0.0, 1.0), dFdx(vWorldPos), dFdy(vWorldPos), "
        "dFdx(vUV), "
        "dFdy(vUV));\n"
        "    uvec3 h = keBombHash(ivec2(1, 2), 3u);\n"
        "    vec3 w; vec3 ra; vec3 rb; vec3 rc;\n"
        "    keBombCells(vUV, 0.5, 7.0, 1u, w, ra, rb, rc);\n"
        "    vec2 t0; vec2 t1; vec2 t2; mat2 r0; mat2 r1; mat2 r2; uvec3 sel; uint s1;\n"
        "    keBombTap(vUV, 0.5, ivec2(0), 1.0, 0u, t0, r0);\n"
        "    keBombTapV(vUV, 0.5, ivec2(0), 1.0, 0u, t0, r0, s1);\n"
        "    keBombGrid(vUV, 0.5, 1.0, 7.0, 0u, t0, t1, t2, r0, r1, r2, w);\n"
        "    keBombGridV(vUV, 0.5, 1.0, 7.0, 0u, t0, t1, t2, r0, r1, r2, w, sel);\n"
        "    float rh; vec2 rg; float rf;\n"
        "    keWaterRipple(vWorldPos.xz, rh, rg, rf);\n"
        "    oColor = vec4(c + w + ra + vec3(h) + vec3(rh, rg) + vec3(rf) + vec3(t0, sel.x), 1.0);\n"
        "}\n";
    for (bool ui : {false, true}) {
        const std::string shader =
            test::fragmentShader(frame + emitDeclarations(ctx, ui, false, mask) + calls);
        EXPECT_EQ(test::compileGlsl(shader, test::GlslStage::Fragment), "") << "ui " << ui;
    }
    EXPECT_EQ(mask, 2u);
}

TEST(MatGenDeclarations, CompileHelperReportsBrokenShaders)
{
    const std::string log =
        test::compileGlsl("#version 450\nvoid main() { float x = vec3(1.0); }\n", test::GlslStage::Fragment);
    EXPECT_NE(log, "");
    EXPECT_NE(log.find("1: #version 450"), std::string::npos);
}

// World Position Offset code that calls functions the vertex wrapper lacks
// carries their declarations; code that needs none stays plain statements.
TEST(MatGenDeclarations, WorldPositionOffsetDeclaresWhatTheVertexStageCalls)
{
    test::MatGraphBuilder plain;
    const int noise = plain.add(T::NoiseTexture, {2});
    const int param = plain.add(T::ParamFloat, {1}, "Sway");
    plain.link(noise, 0, plain.output, 8);
    plain.link(param, 0, plain.output, 1);
    const MatShaderGen p = generateFragment(plain.graph, MatFunctionResolver{}, nullptr);
    EXPECT_EQ(p.wpo, "    float n2 = keFbm3(vWorldPos * 2.000000);\n    vec3 keWpo = vec3(n2);\n");
    EXPECT_NE(p.fragment.find("float keFbm3("),
              std::string::npos); // the fragment declares what any stage used
    EXPECT_EQ(test::compileGenerated(p), "");

    test::MatGraphBuilder b;
    const int border = b.add(T::BorderDistance);
    const int tex = b.add(T::TextureSample, {}, "wind");
    const int combine = b.add(T::Combine3);
    b.link(border, 0, combine, 0);
    b.link(tex, 1, combine, 1);
    b.link(combine, 0, b.output, 8);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    ASSERT_EQ(gen.wpo.rfind("// keWpoDecls\n", 0), 0u) << gen.wpo;
    std::string declarations;
    std::string code;
    matSplitWpo(gen.wpo, declarations, code);
    EXPECT_NE(declarations.find("uniform sampler2D keTexP0;"), std::string::npos);
    EXPECT_NE(declarations.find("float keUIBoxSDF("), std::string::npos);
    EXPECT_NE(declarations.find("const KeUIBlock keUI"), std::string::npos);
    EXPECT_EQ(code.find("// keWpo"), std::string::npos);
    EXPECT_NE(code.find("    vec3 keWpo = "), std::string::npos);
    EXPECT_EQ(test::compileGenerated(gen), "");

    matSplitWpo(p.wpo, declarations, code);
    EXPECT_EQ(declarations, "");
    EXPECT_EQ(code, p.wpo);
}

} // namespace
} // namespace KE
