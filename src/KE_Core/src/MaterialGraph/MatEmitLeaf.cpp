// Nodes without inputs: constants, parameters, scene inputs, UI element values,
// weather, wind, sun, the 3D noise texture and the Output node.

#include "MaterialGraph/MatEmit.h"

#include <cmath>

namespace KE {
namespace {

// "vec3(p0, p1, p2)" and friends from the node's first `count` values.
std::string constVec(const MatGraphNode& node, int count)
{
    std::string text = "vec" + std::to_string(count) + "(";
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + fmtF(node.params[i]);
    return text + ")";
}

std::string boolConst(const MatGraphNode& node)
{
    return node.params[0] > 0.5f ? "1.0" : "0.0";
}

// A parameter read from keParams, or the node's constant when no slot is left.
std::string paramLine(EmitCtx& ctx, const MatGraphNode& node, const std::string& var, MatParamKind kind)
{
    const int slot = paramSlot(ctx, node, kind);
    const std::string v = "keParams.v[" + std::to_string(slot) + "]";
    const char* type = "float";
    std::string expr;
    switch (kind) {
    case MatParamKind::Float:
        expr = slot >= 0 ? v + ".x" : fmtF(node.params[0]);
        break;
    case MatParamKind::Color:
        type = "vec3";
        expr = slot >= 0 ? v + ".xyz" : constVec(node, 3);
        break;
    case MatParamKind::Vec2:
        type = "vec2";
        expr = slot >= 0 ? v + ".xy" : constVec(node, 2);
        break;
    case MatParamKind::Vec4:
        type = "vec4";
        expr = slot >= 0 ? v : constVec(node, 4);
        break;
    case MatParamKind::Bool:
        expr = slot >= 0 ? "step(0.5, " + v + ".x)" : boolConst(node);
        break;
    }
    return std::string(type) + " " + var + " = " + expr +
           "; // param: " + (node.payload.empty() ? "?" : node.payload);
}

bool isPlainUv(const MatGraphNode& node)
{
    const float* p = node.params;
    return p[0] == 1.0f && p[1] == 1.0f && p[2] == 0.0f && p[3] == 0.0f;
}

// At least `floor`; NaN gives `floor`.
float atLeast(float value, float floor)
{
    return value >= floor ? value : floor;
}

bool emitLeafNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& outs)
{
    using T = MatNodeType;
    const std::string& v = var;
    switch (node.type) {
    case T::Output:
        code.clear();
        return true;
    case T::ConstFloat:
        code = "float " + v + " = " + fmtF(node.params[0]) + ";";
        return true;
    case T::ConstColor:
        code = "vec3 " + v + " = " + constVec(node, 3) + ";";
        return true;
    case T::VertexColor:
        code = "vec3 " + v + " = vColor;";
        return true;
    case T::NormalWS:
        code = "vec3 " + v + " = normalize(vNormal);";
        return true;
    case T::UV:
        code = isPlainUv(node)
                   ? "vec2 " + v + " = vUV;"
                   : "vec2 " + v + " = vUV * vec2(" + fmtF(node.params[0]) + ", " + fmtF(node.params[1]) +
                         ") + vec2(" + fmtF(node.params[2]) + ", " + fmtF(node.params[3]) + ");";
        return true;
    case T::Time:
        code = "float " + v + " = keLight.sunDir.w;";
        return true;
    case T::Fresnel:
        code = "float " + v +
               " = pow(1.0 - max(dot(normalize(vNormal), normalize(keLight.camPos.xyz - vWorldPos)), 0.0), " +
               fmtF(atLeast(node.params[0], 0.01f)) + ");";
        return true;
    case T::WorldPos:
        code = "vec3 " + v + " = vWorldPos;";
        return true;
    case T::ViewDir:
        code = "vec3 " + v + " = normalize(keLight.camPos.xyz - vWorldPos);";
        return true;
    case T::ParamFloat:
        code = paramLine(ctx, node, v, MatParamKind::Float);
        return true;
    case T::ParamColor:
        code = paramLine(ctx, node, v, MatParamKind::Color);
        return true;
    case T::ConstVec2:
        code = "vec2 " + v + " = " + constVec(node, 2) + ";";
        return true;
    case T::ConstVec4:
        code = "vec4 " + v + " = " + constVec(node, 4) + ";";
        return true;
    case T::CameraPos:
        code = "vec3 " + v + " = keLight.camPos.xyz;";
        return true;
    case T::CameraDistance:
        code = "float " + v + " = length(keLight.camPos.xyz - vWorldPos);";
        return true;
    case T::ScreenPos:
        // Only the fragment stage has a pixel; the other stages get zero.
        switch (scopeStage(scope)) {
        case MatStage::Domain:
            code = "vec2 " + v + " = vec2(0.0); // Screen Position: no pixel in the domain stage";
            break;
        case MatStage::Vertex:
            code = "vec2 " + v + " = vec2(0.0); // Screen Position: no pixel in the vertex stage";
            break;
        case MatStage::Fragment:
            code = "vec2 " + v + " = gl_FragCoord.xy;";
            break;
        }
        return true;
    case T::Weather:
        code = "vec4 " + v + " = clamp(keLight.weather, 0.0, 1.0);";
        outs = {v + ".x", v + ".y", v + ".z", v + ".w", "max(keLight.weather2.x, 0.5)"};
        return true;
    case T::ConstBool:
        code = "float " + v + " = " + boolConst(node) + ";";
        return true;
    case T::ParamVec2:
        code = paramLine(ctx, node, v, MatParamKind::Vec2);
        return true;
    case T::ParamVec4:
        code = paramLine(ctx, node, v, MatParamKind::Vec4);
        return true;
    case T::ParamBool:
        code = paramLine(ctx, node, v, MatParamKind::Bool);
        return true;
    case T::NoiseTexture:
        ctx.needsNoise3 = true;
        code = "float " + v + " = keFbm3(vWorldPos * " + fmtF(atLeast(node.params[0], 0.01f)) + ");";
        outs = {"vec3(" + v + ")", v};
        return true;
    case T::ElementSize:
        ctx.usesUiBlock = true;
        code = "vec2 " + v + " = keUI.rect.xy;";
        outs = {v, v + ".x", v + ".y"};
        return true;
    case T::ElementUV:
        code = "vec2 " + v + " = vUV;";
        return true;
    case T::BorderDistance:
        ctx.usesUiBlock = true;
        ctx.needsUiBoxSdf = true;
        code = "float " + v + " = -keUIBoxSDF((vUV - 0.5) * keUI.rect.xy, keUI.rect.xy * 0.5, keUI.radius);";
        return true;
    case T::ElementState:
        ctx.usesUiBlock = true;
        code = "vec4 " + v + " = keUI.state;";
        outs = {v + ".x", v + ".y", v + ".z", v + ".w"};
        return true;
    case T::Wind:
        code = "vec3 " + v + " = vec3(keLight.sunColor.w, 0.0, keLight.ambient.w); float " + v +
               "_s = keLight.camPos.w;";
        outs = {v, v + "_s", "(" + v + " * " + v + "_s)"};
        return true;
    case T::Sun:
        code = "vec3 " + v + " = keLight.sunDir.xyz; vec3 " + v + "_c = keLight.sunColor.rgb;";
        outs = {v, v + "_c"};
        return true;
    default:
        return false;
    }
}

} // namespace

KE_REGISTER_MAT_EMITTER(Leaf, emitLeafNode)

} // namespace KE
