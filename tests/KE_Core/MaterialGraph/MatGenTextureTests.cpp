// Texture Sample, Normal Map and their array forms.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"

#include <algorithm>

namespace KE {
namespace {

using test::MatGraphBuilder;
using test::runEmitter;
using T = MatNodeType;

struct TextureCase {
    T type;
    const char* key;       // scope key
    const char* reference; // texture payload
    bool linkUv;
    float strength;
    const char* code;
};

TEST(MatGenTexture, CodePerKindAndStage)
{
    const TextureCase cases[] = {
        {T::TextureSample, "", "a", false, 0, "vec4 n7 = texture(keTexP0, vec2(0.000000));"},
        {T::TextureSample, "", "a", true, 0, "vec4 n7 = texture(keTexP0, n1);"},
        {T::TextureSample, "ds", "a", true, 0, "vec4 n7 = textureLod(keTexP0, n1, 0.0);"},
        {T::TextureSample, "vs", "", true, 0, "vec4 n7 = textureLod(keTex0, n1, 0.0);"},
        {T::NormalMapSample, "", "a", false, 0,
         "vec2 n7_uv = vUV; vec3 n7_t = texture(keTexP0, n7_uv).xyz * 2.0 - 1.0; n7_t.xy *= 1.000000; vec3 "
         "n7 = "
         "kePerturbNormal(normalize(vNormal), normalize(n7_t), vWorldPos, n7_uv);"},
        {T::NormalMapSample, "", "a", true, 2.5f,
         "vec2 n7_uv = n1; vec3 n7_t = texture(keTexP0, n7_uv).xyz * 2.0 - 1.0; n7_t.xy *= 2.500000; vec3 n7 "
         "= "
         "kePerturbNormal(normalize(vNormal), normalize(n7_t), vWorldPos, n7_uv);"},
        {T::NormalMapSample, "ds/4", "a", true, 1,
         "vec3 n7 = normalize(vNormal); // Normal Map: fragment stage only"},
        {T::TextureArraySample, "", "", true, 0, "vec2 n7_uv = n1; vec4 n7 = texture(keTex0, n7_uv);"},
        {T::TextureArraySample, "", "arr", false, 0,
         "vec2 n7_uv = vUV; vec4 n7 = texture(keTexP0, vec3(n7_uv, clamp(floor(0.000000 + 0.5), 0.0, "
         "float(textureSize(keTexP0, 0).z - 1))));"},
        {T::TextureArraySample, "ds", "arr", false, 0,
         "vec2 n7_uv = vUV; vec4 n7 = textureLod(keTexP0, vec3(n7_uv, clamp(floor(0.000000 + 0.5), 0.0, "
         "float(textureSize(keTexP0, 0).z - 1))), 0.0);"},
        {T::NormalMapArraySample, "", "arr", false, -1,
         "vec2 n7_uv = vUV; vec3 n7_t = texture(keTexP0, vec3(n7_uv, clamp(floor(0.000000 + 0.5), 0.0, "
         "float(textureSize(keTexP0, 0).z - 1)))).xyz * 2.0 - 1.0; n7_t.xy *= 1.000000; vec3 n7 = "
         "kePerturbNormal(normalize(vNormal), normalize(n7_t), vWorldPos, n7_uv);"},
        {T::NormalMapArraySample, "ds", "arr", false, 1,
         "vec3 n7 = normalize(vNormal); // Normal Map: fragment stage only"},
    };
    for (const TextureCase& c : cases) {
        MatGraphBuilder b;
        const int uv = b.add(T::UV);
        const int id = b.add(c.type, {c.strength}, c.reference);
        if (c.linkUv)
            b.link(uv, 0, id, 0);
        EmitCtx ctx;
        ctx.tempCounter = 0;
        const auto run =
            runEmitter(MatEmitterSlot::Texture, ctx, Scope{&b.graph, c.key, nullptr, nullptr}, b.node(id));
        EXPECT_TRUE(run.handled);
        EXPECT_EQ(run.code, c.code) << c.key << " " << int(c.type);
        const bool samples = run.code.find("texture") != std::string::npos;
        EXPECT_EQ(ctx.textureSlots.empty(), !samples || std::string(c.reference).empty()) << c.code;
        EXPECT_EQ(ctx.needsPerturbNormal, run.code.find("kePerturbNormal") != std::string::npos);
        const bool hasOuts = c.type == T::TextureSample || c.type == T::TextureArraySample;
        const std::vector<std::string> outs =
            hasOuts ? std::vector<std::string>{"n7.xyz", "n7.w"} : std::vector<std::string>{};
        EXPECT_EQ(run.outs, outs);
    }
}

TEST(MatGenTexture, ArrayGroupsSelectTheFirstLayerOfAGroup)
{
    MatGraphBuilder b;
    const int slice = b.add(T::ConstFloat, {2});
    const int groups = b.add(T::ConstFloat, {4});
    const int id = b.add(T::TextureArraySample, {}, "arr");
    b.link(slice, 0, id, 1);
    b.link(groups, 0, id, 2);
    b.link(id, 0, b.output, 0);
    EmitCtx ctx;
    ctx.tempCounter = 6;
    const Scope top{&b.graph, "", nullptr, nullptr};
    const auto run = runEmitter(MatEmitterSlot::Texture, ctx, top, b.node(id));
    EXPECT_EQ(run.code,
              "vec2 n7_uv = vUV; int n7_V = int(floor(n8 + 0.5)) > 0 ? max(textureSize(keTexP0, 0).z / "
              "int(floor(n8 + 0.5)), 1) : 1; vec4 n7 = texture(keTexP0, vec3(n7_uv, "
              "min(clamp(floor(n7 + 0.5), 0.0, float(textureSize(keTexP0, 0).z - 1)) * float(n7_V), "
              "float(textureSize(keTexP0, 0).z - 1))));");
    EXPECT_EQ(ctx.body, "    float n7 = 2.000000;\n    float n8 = 4.000000;\n");
    EXPECT_EQ(test::compileGenerated(generateFragment(b.graph, MatFunctionResolver{}, nullptr)), "");
}

TEST(MatGenTexture, SlotsFallbackAndArraysAcrossAMaterial)
{
    MatGraphBuilder b;
    const char* refs[] = {"a", "b", "c", "d", "e"};
    const int pins[] = {0, 1, 2, 3, 7};
    for (int i = 0; i < 5; ++i)
        b.link(b.add(T::TextureSample, {}, refs[i]), 0, b.output, pins[i]);
    const MatShaderGen five = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    EXPECT_EQ(five.textures, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_NE(five.fragment.find("layout(set = 0, binding = 2) uniform sampler2D keTex0;\n"
                                 "layout(set = 0, binding = 4) uniform sampler2D keTexP0;\n"
                                 "layout(set = 0, binding = 5) uniform sampler2D keTexP1;\n"
                                 "layout(set = 0, binding = 6) uniform sampler2D keTexP2;\n"
                                 "layout(set = 0, binding = 7) uniform sampler2D keTexP3;\n"),
              std::string::npos);
    EXPECT_NE(five.fragment.find("texture(keTex0, vec2(0.000000))"), std::string::npos);
    EXPECT_EQ(test::compileGenerated(five), "");

    // One reference sampled plain, as an array and as a normal map: two slots.
    MatGraphBuilder mixed;
    const int plain = mixed.add(T::TextureSample, {}, "rock");
    const int array = mixed.add(T::TextureArraySample, {}, "rock");
    const int normal = mixed.add(T::NormalMapSample, {2}, "rock");
    mixed.link(plain, 0, mixed.output, 0);
    mixed.link(array, 0, mixed.output, 4);
    mixed.link(normal, 0, mixed.output, 6);
    const MatShaderGen gen = generateFragment(mixed.graph, MatFunctionResolver{}, nullptr);
    EXPECT_EQ(gen.textures, (std::vector<std::string>{"rock", "rock"}));
    EXPECT_EQ(gen.textureArrayMask, 2u);
    EXPECT_NE(gen.fragment.find("layout(set = 0, binding = 5) uniform sampler2DArray keTexP1;\n"),
              std::string::npos);
    EXPECT_NE(gen.fragment.find("vec3 kePerturbNormal(vec3 N, vec3 mapN, vec3 pos, vec2 uv)"),
              std::string::npos);
    EXPECT_EQ(test::compileGenerated(gen), "");
}

// Texture nodes in the World Position Offset and the displacement: explicit
// level-0 sampling, no derivative-based normals, and every sampler declared
// in the stage that samples it.
TEST(MatGenTexture, SamplingOutsideTheFragmentStageCompiles)
{
    MatGraphBuilder b;
    const int height = b.add(T::TextureSample, {}, "height");
    const int layers = b.add(T::TextureArraySample, {}, "layers");
    const int normal = b.add(T::NormalMapSample, {1}, "normal");
    const int normals = b.add(T::NormalMapArraySample, {1}, "normals");
    const int mesh = b.add(T::TextureSample);
    b.link(height, 1, b.output, 9);
    b.link(layers, 0, b.output, 8);
    b.link(normal, 0, b.output, 0);
    b.link(normals, 0, b.output, 4);
    b.link(mesh, 0, b.output, 6);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    EXPECT_NE(gen.displacement.find("vec4 n"), std::string::npos);
    EXPECT_NE(gen.displacement.find("textureLod(keTexP"), std::string::npos);
    std::string declarations;
    std::string code;
    matSplitWpo(gen.wpo, declarations, code);
    const auto layersSlot =
        std::find(gen.textures.begin(), gen.textures.end(), "layers") - gen.textures.begin();
    const std::string layersSampler = "uniform sampler2DArray keTexP" + std::to_string(layersSlot) + ";";
    EXPECT_NE(declarations.find(layersSampler), std::string::npos) << gen.wpo;
    EXPECT_EQ(declarations.find("sampler2D keTexP"), std::string::npos); // only what the vertex stage samples
    EXPECT_NE(code.find("textureLod("), std::string::npos);
    EXPECT_EQ(test::compileGenerated(gen), "");
}

TEST(MatGenTexture, OtherKindsAreLeftAlone)
{
    MatGraphBuilder b;
    EmitCtx ctx;
    for (T type : {T::TextureBombSample, T::LandscapeLayerBlend, T::ConstFloat}) {
        std::string code = "keep";
        std::vector<std::string> outs;
        EXPECT_FALSE(matEmitter(MatEmitterSlot::Texture)(ctx, Scope{&b.graph, "", nullptr, nullptr},
                                                         b.node(b.add(type)), "n7", code, outs));
        EXPECT_EQ(code, "keep");
    }
    EXPECT_TRUE(ctx.textureSlots.empty());
    EXPECT_FALSE(ctx.usesDefaultTexture);
}

} // namespace
} // namespace KE
