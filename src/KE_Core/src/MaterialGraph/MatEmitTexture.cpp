// Texture Sample, Normal Map, Texture Array Sample and Normal Map Array.

#include "MaterialGraph/MatEmit.h"

namespace KE {
namespace {

// The normal strength: params[0] when positive, else 1 (NaN included).
std::string strength(const MatGraphNode& node)
{
    return fmtF(node.params[0] > 0.0f ? node.params[0] : 1.0f);
}

bool linked(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, int pin)
{
    return scopeInputLink(ctx, scope, node.id, pin) != nullptr;
}

// The UV of the normal-map and array kinds: the linked input, else the mesh UV.
std::string uvOrMesh(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node)
{
    return linked(ctx, scope, node, 0) ? inputExpr(ctx, scope, node, 0, MatPinType::Vec2)
                                       : std::string("vUV");
}

// Outside the fragment stage there are no derivatives: explicit level 0.
std::string sample(bool fragment, const std::string& sampler, const std::string& coord)
{
    return fragment ? "texture(" + sampler + ", " + coord + ")"
                    : "textureLod(" + sampler + ", " + coord + ", 0.0)";
}

std::string perturb(const std::string& v, const std::string& sampler, const std::string& coord,
                    const MatGraphNode& node)
{
    return "vec3 " + v + "_t = texture(" + sampler + ", " + coord + ").xyz * 2.0 - 1.0; " + v +
           "_t.xy *= " + strength(node) + "; vec3 " + v +
           " = kePerturbNormal(normalize(vNormal), normalize(" + v + "_t), vWorldPos, " + v + "_uv);";
}

std::string noNormalMap(const std::string& v)
{
    return "vec3 " + v + " = normalize(vNormal); // Normal Map: fragment stage only";
}

bool emitTextureNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                     std::string& code, std::vector<std::string>& outs)
{
    using T = MatNodeType;
    const std::string& v = var;
    const bool fragment = scopeStage(scope) == MatStage::Fragment;
    switch (node.type) {
    case T::TextureSample: {
        const std::string sampler = textureSampler(ctx, node, false);
        const std::string uv = inputExpr(ctx, scope, node, 0, MatPinType::Vec2);
        code = "vec4 " + v + " = " + sample(fragment, sampler, uv) + ";";
        outs = {v + ".xyz", v + ".w"};
        return true;
    }
    case T::NormalMapSample: {
        if (!fragment) {
            code = noNormalMap(v);
            return true;
        }
        const std::string sampler = textureSampler(ctx, node, false);
        ctx.needsPerturbNormal = true;
        const std::string uv = uvOrMesh(ctx, scope, node);
        code = "vec2 " + v + "_uv = " + uv + "; " + perturb(v, sampler, v + "_uv", node);
        return true;
    }
    case T::TextureArraySample:
    case T::NormalMapArraySample: {
        const bool normal = node.type == T::NormalMapArraySample;
        if (normal && !fragment) {
            code = noNormalMap(v);
            return true;
        }
        bool isArray = false;
        const std::string sampler = textureSampler(ctx, node, true, &isArray);
        code = "vec2 " + v + "_uv = " + uvOrMesh(ctx, scope, node) + ";";
        std::string coord = v + "_uv";
        if (isArray) {
            const std::string slice = inputExpr(ctx, scope, node, 1, MatPinType::Float);
            const std::string last = "float(textureSize(" + sampler + ", 0).z - 1)";
            if (!linked(ctx, scope, node, 2)) {
                coord = "vec3(" + v + "_uv, clamp(floor(" + slice + " + 0.5), 0.0, " + last + "))";
            } else {
                const std::string groups = inputExpr(ctx, scope, node, 2, MatPinType::Float);
                code += " int " + v + "_V = " + variantCount(sampler, groups) + ";";
                coord = "vec3(" + v + "_uv, min(clamp(floor(" + slice + " + 0.5), 0.0, " + last +
                        ") * float(" + v + "_V), " + last + "))";
            }
        }
        if (normal) {
            ctx.needsPerturbNormal = true;
            code += " " + perturb(v, sampler, coord, node);
        } else {
            code += " vec4 " + v + " = " + sample(fragment, sampler, coord) + ";";
            outs = {v + ".xyz", v + ".w"};
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

KE_REGISTER_MAT_EMITTER(Texture, emitTextureNode)

} // namespace KE
