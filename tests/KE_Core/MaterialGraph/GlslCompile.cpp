#include "GlslCompile.h"

#include "MaterialGraph/MatEmit.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <initializer_list>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

namespace KE::test {
namespace {

// The lighting block every material shader sees (set 0, binding 0).
constexpr const char* kLighting = R"(layout(std140, set = 0, binding = 0) uniform KeLighting {
    vec4 sunDir;
    vec4 sunColor;
    vec4 ambient;
    vec4 camPos;
    vec4 weather;
    vec4 weather2;
    vec4 waterRipples;
    vec4 waterRippleA[16];
    vec4 waterRippleB[16];
} keLight;
)";

constexpr const char* kLightingHelpers =
    R"(vec3 keLitP(vec3 base, vec3 n, float metallic, float roughness, vec3 pos, float specular, float ao) {
    return base * max(dot(n, keLight.sunDir.xyz), 0.0) * ao + vec3(metallic + roughness + specular) * 0.0 + pos * 0.0;
}
vec3 keApplyFog(vec3 c, vec3 pos) { return c + pos * 0.0; }
vec2 keOctEncode(vec3 n) { return n.xy / (abs(n.x) + abs(n.y) + abs(n.z)); }
)";

// The value noise the vertex wrapper brings, in the generator's own text.
std::string wrapperNoise()
{
    EmitCtx ctx;
    ctx.needsNoise2 = true;
    ctx.needsNoise3 = true;
    uint32_t mask = 0;
    return emitDeclarations(ctx, false, false, mask);
}

// The text with `insert` placed after its first line (the version line).
std::string afterVersion(const std::string& text, const std::string& insert)
{
    const size_t eol = text.find('\n');
    if (eol == std::string::npos)
        return text + "\n" + insert;
    return text.substr(0, eol + 1) + insert + text.substr(eol + 1);
}

std::string numbered(const std::string& source)
{
    std::istringstream in(source);
    std::ostringstream out;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        out << n << ": " << line << "\n";
    return out.str();
}

// Concatenation without operator+ chains (which GCC 12 misreads as overflows).
std::string join(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

EShLanguage language(GlslStage stage)
{
    switch (stage) {
    case GlslStage::Vertex:
        return EShLangVertex;
    case GlslStage::TessEvaluation:
        return EShLangTessEvaluation;
    case GlslStage::Fragment:
        return EShLangFragment;
    }
    return EShLangFragment;
}

} // namespace

std::string compileGlsl(const std::string& source, GlslStage stage)
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });

    const EShLanguage lang = language(stage);
    glslang::TShader shader(lang);
    const char* text = source.c_str();
    shader.setStrings(&text, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, lang, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    if (!shader.parse(GetDefaultResources(), 450, false, messages))
        return std::string(shader.getInfoLog()) + numbered(source);
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages))
        return std::string(program.getInfoLog()) + numbered(source);
    std::vector<unsigned int> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(lang), spirv);
    return spirv.empty() ? "no SPIR-V produced\n" + numbered(source) : std::string();
}

std::string fragmentShader(const std::string& fragmentText)
{
    return afterVersion(fragmentText, join({kLighting, kLightingHelpers}));
}

std::string vertexShader(const std::string& wpoText)
{
    std::string declarations;
    std::string code;
    matSplitWpo(wpoText, declarations, code);
    const std::string noise = wrapperNoise();
    return join({"#version 450\n", kLighting,
                 "layout(std140, set = 0, binding = 9) uniform KeParams { vec4 v[16]; } keParams;\n", noise,
                 "layout(location = 0) in vec3 inPos;\n"
                 "layout(location = 1) in vec3 inNormal;\n"
                 "layout(location = 2) in vec2 inUV;\n"
                 "layout(location = 0) out vec3 vNormal;\n"
                 "layout(location = 1) out vec3 vColor;\n"
                 "layout(location = 2) out vec2 vUV;\n"
                 "layout(location = 3) out vec3 vWorldPos;\n",
                 declarations,
                 "void main() {\n"
                 "    vec3 pos = inPos;\n"
                 "    vNormal = inNormal;\n"
                 "    vColor = vec3(1.0);\n"
                 "    vUV = inUV;\n"
                 "    vWorldPos = pos;\n",
                 code,
                 "    gl_Position = vec4(vWorldPos + keWpo, 1.0);\n"
                 "}\n"});
}

std::string domainShader(const std::string& displacementText)
{
    MatTessSettings tess;
    std::string declarations;
    std::string code;
    if (!matSplitDisplacement(displacementText, tess, declarations, code))
        return std::string(); // not a displacement text: nothing that compiles
    return join({"#version 450\n", kLighting,
                 "layout(triangles, equal_spacing, ccw) in;\n"
                 "layout(location = 0) in vec3 tcNormal[];\n"
                 "layout(location = 1) in vec3 tcColor[];\n"
                 "layout(location = 2) in vec2 tcUV[];\n"
                 "layout(location = 3) in vec3 tcWorldPos[];\n"
                 "layout(location = 0) out vec3 vNormal;\n"
                 "layout(location = 1) out vec3 vColor;\n"
                 "layout(location = 2) out vec2 vUV;\n"
                 "layout(location = 3) out vec3 vWorldPos;\n",
                 declarations,
                 "void main() {\n"
                 "    vec3 b = gl_TessCoord;\n"
                 "    vNormal = normalize(b.x * tcNormal[0] + b.y * tcNormal[1] + b.z * tcNormal[2]);\n"
                 "    vColor = b.x * tcColor[0] + b.y * tcColor[1] + b.z * tcColor[2];\n"
                 "    vUV = b.x * tcUV[0] + b.y * tcUV[1] + b.z * tcUV[2];\n"
                 "    vWorldPos = b.x * tcWorldPos[0] + b.y * tcWorldPos[1] + b.z * tcWorldPos[2];\n",
                 code,
                 "    vWorldPos += vNormal * keDisp;\n"
                 "    gl_Position = vec4(vWorldPos, 1.0);\n"
                 "}\n"});
}

std::string compileGenerated(const MatShaderGen& gen)
{
    std::string failures;
    auto check = [&failures](const char* what, const std::string& source, GlslStage stage) {
        const std::string log =
            source.empty() ? std::string("no shader could be built\n") : compileGlsl(source, stage);
        if (!log.empty())
            failures += std::string("--- ") + what + " ---\n" + log;
    };
    check("forward fragment", fragmentShader(gen.fragment), GlslStage::Fragment);
    if (!gen.gbufferFragment.empty())
        check("G-buffer fragment", fragmentShader(gen.gbufferFragment), GlslStage::Fragment);
    if (!gen.wpo.empty())
        check("world position offset", vertexShader(gen.wpo), GlslStage::Vertex);
    if (!gen.displacement.empty())
        check("displacement", domainShader(gen.displacement), GlslStage::TessEvaluation);
    return failures;
}

} // namespace KE::test
