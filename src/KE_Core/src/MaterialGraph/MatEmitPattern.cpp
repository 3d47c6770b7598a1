#include "MaterialGraph/MatEmitters.h"

namespace KE {
namespace {

// The coordinate of a noise or checker node: its linked "UV" input, else the
// mesh UV itself (an unlinked pin would read its constant default instead).
std::string patternUv(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node)
{
    if (scopeInputLink(ctx, scope, node.id, 0))
        return inputExpr(ctx, scope, node, 0, MatPinType::Vec2);
    return "vUV";
}

// Scale first, then the coordinate: that order fixes the order of the
// sources' statements in the body.
std::string scaledUv(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node)
{
    const std::string scale = inputExpr(ctx, scope, node, 1, MatPinType::Float);
    return patternUv(ctx, scope, node) + " * " + scale;
}

} // namespace

bool emitPatternNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                     std::string& code, std::vector<std::string>& outs)
{
    switch (node.type) {
    case MatNodeType::Panner: {
        // keLight.sunDir.w is the engine time in seconds.
        const std::string speedY = inputExpr(ctx, scope, node, 2, MatPinType::Float);
        const std::string speedX = inputExpr(ctx, scope, node, 1, MatPinType::Float);
        const std::string uv = inputExpr(ctx, scope, node, 0, MatPinType::Vec2);
        code = "vec2 " + var + " = " + uv + " + vec2(" + speedX + ", " + speedY + ") * keLight.sunDir.w;";
        return true;
    }
    case MatNodeType::ValueNoise:
        ctx.needsNoise2 = true;
        code = "float " + var + " = keValueNoise(" + scaledUv(ctx, scope, node) + ");";
        return true;
    case MatNodeType::Fbm: {
        const bool integerHash = node.params[0] > 0.5f;
        (integerHash ? ctx.needsNoiseI : ctx.needsNoise2) = true;
        code =
            "float " + var + " = " + (integerHash ? "keFbmI(" : "keFbm(") + scaledUv(ctx, scope, node) + ");";
        return true;
    }
    case MatNodeType::Checker: {
        const std::string uv = patternUv(ctx, scope, node);
        const std::string scale = inputExpr(ctx, scope, node, 1, MatPinType::Float);
        code = "float " + var + " = mod(floor(" + uv + ".x * " + scale + ") + floor(" + uv + ".y * " + scale +
               "), 2.0);";
        return true;
    }
    case MatNodeType::FbmGrad:
        ctx.needsNoiseI = true;
        ctx.needsNoiseIGrad = true;
        code = "vec3 " + var + " = keFbmIGrad(" + scaledUv(ctx, scope, node) + ");";
        for (const char* component : {".x", ".y", ".z"})
            outs.push_back(var + component);
        return true;
    default:
        return false;
    }
}

KE_REGISTER_MAT_EMITTER(Pattern, emitPatternNode)

} // namespace KE
