// The particle colour and alpha functions: their exact text in both forms,
// and that they compile in a particle vertex shader whatever the settings.

#include "GlslCompile.h"
#include "MaterialGraph/ParticleShaderSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace KE;

namespace {

// A camera-facing particle quad around the two functions, in the renderers'
// layout (centre, size and normalised age per instance).
std::string particleVertexShader(const ParticleShaderGen& gen)
{
    return "#version 450\n"
           "layout(location = 0) in vec3 iPosition;\n"
           "layout(location = 1) in float iSize;\n"
           "layout(location = 2) in float iT01;\n"
           "layout(std140, set = 0, binding = 0) uniform KeParticleView {\n"
           "    mat4 uViewProj;\n"
           "    vec4 uCamRight;\n"
           "    vec4 uCamUp;\n"
           "};\n"
           "layout(location = 0) out vec2 vUV;\n"
           "layout(location = 1) out vec4 vColorAlpha;\n"
           "const vec2 kCorners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.5, 0.5),\n"
           "                                 vec2(-0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));\n" +
           gen.colorFunction + "\n" + gen.alphaFunction +
           "\n"
           "void main() {\n"
           "    vec2 corner = kCorners[gl_VertexIndex % 6];\n"
           "    vec3 world = iPosition + (uCamRight.xyz * corner.x + uCamUp.xyz * corner.y) * iSize;\n"
           "    gl_Position = uViewProj * vec4(world, 1.0);\n"
           "    vUV = corner + 0.5;\n"
           "    vColorAlpha = vec4(keParticleColor(iT01), keParticleAlpha(iT01));\n"
           "}\n";
}

} // namespace

TEST(ParticleShaderSourceTests, WritesBothFunctionsWithSixDecimals)
{
    const ParticleShaderGen glsl = generateParticleShaderSource(ParticleEmitterConfig{}, false);
    EXPECT_EQ(glsl.colorFunction,
              "vec3 keParticleColor(float t01) { return mix(vec3(1.000000, 1.000000, 1.000000), "
              "vec3(1.000000, 1.000000, 1.000000), clamp(t01, 0.0, 1.0)); }");
    EXPECT_EQ(glsl.alphaFunction,
              "float keParticleAlpha(float t01) { return mix(1.000000, 0.000000, clamp(t01, 0.0, 1.0)); }");

    ParticleEmitterConfig c;
    c.startColor = {0.3f, -2.0f, 1234.5f};
    c.endColor = {0.0f, 0.125f, 1e-7f};
    c.startAlpha = 0.25f;
    c.endAlpha = 0.3f;
    const ParticleShaderGen msl = generateParticleShaderSource(c, true);
    EXPECT_EQ(msl.colorFunction,
              "float3 keParticleColor(float t01) { return mix(float3(0.300000, -2.000000, 1234.500000), "
              "float3(0.000000, 0.125000, 0.000000), clamp(t01, 0.0, 1.0)); }");
    EXPECT_EQ(msl.alphaFunction,
              "float keParticleAlpha(float t01) { return mix(0.250000, 0.300000, clamp(t01, 0.0, 1.0)); }");
}

TEST(ParticleShaderSourceTests, GlslFunctionsCompileForAnySettings)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Row {
        const char* what;
        glm::vec3 start, end;
        float startAlpha, endAlpha;
    };
    const Row rows[] = {
        {"defaults", {1, 1, 1}, {1, 1, 1}, 1, 0},
        {"ordinary", {0.9f, 0.4f, 0.1f}, {0.0f, 0.0f, 0.5f}, 0.8f, 0.0f},
        {"negative and large", {-1.5f, 3e38f, -3e38f}, {1e-30f, 0, 65504}, -2.0f, 1e20f},
        {"non-finite", {inf, -inf, nan}, {nan, 0, 1}, nan, -inf},
    };
    for (const Row& row : rows) {
        ParticleEmitterConfig c;
        c.startColor = row.start;
        c.endColor = row.end;
        c.startAlpha = row.startAlpha;
        c.endAlpha = row.endAlpha;
        const ParticleShaderGen gen = generateParticleShaderSource(c, false);
        EXPECT_EQ(test::compileGlsl(particleVertexShader(gen), test::GlslStage::Vertex), "") << row.what;
    }
}
