// Texture bombing: Texture Bombing, Normal Map Bombing, their array forms and
// Bombing Cells. Each pixel reads three randomly turned and shifted copies of
// the texture, one per corner of the triangle-lattice cell around its UV, and
// blends them by weights that fall off toward the cell's borders. The lattice
// statement is shared by every node of a generation that asks for the same one.

#include "MaterialGraph/MatEmitters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KE {
namespace {

using T = MatNodeType;

std::string rotationText(const MatGraphNode& node)
{
    return fmtF(std::clamp(node.params[0], 0.0f, 1.0f));
}

// Not positive (NaN included) means the default 7; at most 32.
std::string sharpnessText(const MatGraphNode& node)
{
    const float sharp = node.params[1];
    return fmtF(sharp > 0.0f ? std::min(sharp, 32.0f) : 7.0f);
}

// The UV of a bombing node: its linked "UV" input, else the mesh UV.
std::string uvOrMesh(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node)
{
    return scopeInputLink(ctx, scope, node.id, 0) ? inputExpr(ctx, scope, node, 0, MatPinType::Vec2)
                                                  : std::string("vUV");
}

// The text pieces of one sampling node: its variable, sampler and grid prefix.
struct BombTaps {
    const std::string& v;
    std::string sampler;
    std::string grid;
    bool array = false;

    // One tap, read with the UV derivatives turned like the tap's copy, so
    // that its mip level and anisotropy match what the pixel covers.
    std::string tap(int i, bool selected) const
    {
        const std::string k = std::to_string(i);
        std::string coord = grid + "t" + k;
        if (selected)
            coord = "vec3(" + coord + ", float(" + v + "_s" + k + "))";
        else if (array)
            coord = "vec3(" + coord + ", " + v + "_l)";
        return "textureGrad(" + sampler + ", " + coord + ", " + grid + "r" + k + " * " + grid + "dx, " +
               grid + "r" + k + " * " + grid + "dy)";
    }

    std::string colourSum(bool selected) const
    {
        return grid + "w.x * " + tap(0, selected) + " + " + grid + "w.y * " + tap(1, selected) + " + " +
               grid + "w.z * " + tap(2, selected) + ";";
    }

    // Each texel unpacked to -1..1 and its xy turned back by the inverse of
    // the tap's rotation, so the normal of a turned copy points the right way.
    std::string normalTaps(bool selected, bool declare) const
    {
        std::string text;
        for (int i = 0; i < 3; ++i) {
            const std::string n = v + "_" + std::to_string(i);
            text += (declare ? "vec3 " : "") + n + " = " + tap(i, selected) + ".xyz * 2.0 - 1.0; " + n +
                    ".xy = transpose(" + grid + "r" + std::to_string(i) + ") * " + n + ".xy; ";
        }
        return text;
    }

    // The "Slice" input picks a group of V_V consecutive layers; each tap takes
    // one layer of it by its random byte, clamped to the layers that exist.
    std::string selection() const
    {
        static const char* const component[] = {"x", "y", "z"};
        std::string text;
        for (int i = 0; i < 3; ++i) {
            text += "int " + v + "_s" + std::to_string(i) + " = clamp(int(" + v + "_l) * " + v +
                    "_V + int(((" + grid + "s." + component[i] + " & 255u) * uint(" + v +
                    "_V)) >> 8u), 0, textureSize(" + sampler + ", 0).z - 1); ";
        }
        return text;
    }
};

void emitCells(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& v,
               std::string& code, std::vector<std::string>& outs)
{
    ctx.needsBombCells = true;
    const std::string uv = uvOrMesh(ctx, scope, node);
    const std::string cell = inputExpr(ctx, scope, node, 1, MatPinType::Float);
    const std::string blend = inputExpr(ctx, scope, node, 2, MatPinType::Float);
    code = "vec3 " + v + "w, " + v + "a, " + v + "b, " + v + "c; keBombCells(" + uv + ", " + cell + ", " +
           blend + ", " + bombSeedText(node.params[0]) + ", " + v + "w, " + v + "a, " + v + "b, " + v + "c);";
    outs = {v + "w", v + "a", v + "b", v + "c"};
}

} // namespace

std::string bombSeedText(float value)
{
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), -2e9, 2e9);
    const auto whole = static_cast<int64_t>(std::round(clamped));
    return std::to_string(static_cast<uint32_t>(whole)) + "u";
}

std::string bombGrid(EmitCtx& ctx, const Scope& scope, const std::string& uv, const std::string& cell,
                     const MatGraphNode& node, std::string& code, bool variants)
{
    const std::string rotation = rotationText(node);
    const std::string sharpness = sharpnessText(node);
    const std::string seed = bombSeedText(node.params[2]);
    (variants ? ctx.needsBombGridV : ctx.needsBombGrid) = true;

    std::string key = scope.key + "|" + uv + "|" + cell + "|" + rotation + "|" + sharpness + "|" + seed;
    if (variants)
        key += "|V";
    if (const auto cached = ctx.bombGridCache.find(key); cached != ctx.bombGridCache.end())
        return cached->second;

    const std::string p = "n" + std::to_string(++ctx.tempCounter) + "_g";
    ctx.bombGridCache.emplace(key, p);
    code += "vec2 " + p + "t0, " + p + "t1, " + p + "t2; mat2 " + p + "r0, " + p + "r1, " + p + "r2; vec3 " +
            p + "w; ";
    if (variants)
        code += "uvec3 " + p + "s; ";
    code += (variants ? "keBombGridV(" : "keBombGrid(") + uv + ", " + cell + ", " + rotation + ", " +
            sharpness + ", " + seed + ", " + p + "t0, " + p + "t1, " + p + "t2, " + p + "r0, " + p + "r1, " +
            p + "r2, " + p + "w" + (variants ? ", " + p + "s" : std::string()) + "); ";
    // Only the fragment stage has screen-space derivatives; elsewhere the taps
    // read the full-resolution level.
    if (scopeStage(scope) == MatStage::Fragment)
        code += "vec2 " + p + "dx = dFdx(" + uv + "); vec2 " + p + "dy = dFdy(" + uv + "); ";
    else
        code += "vec2 " + p + "dx = vec2(0.0); vec2 " + p + "dy = vec2(0.0); ";
    return p;
}

bool emitBombNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& outs)
{
    const T type = node.type;
    if (type < T::TextureBombSample || type > T::BombCells)
        return false;
    if (type == T::BombCells) {
        emitCells(ctx, scope, node, var, code, outs);
        return true;
    }
    const bool normal = type == T::NormalMapBombSample || type == T::NormalMapArrayBombSample;
    if (normal && scopeStage(scope) != MatStage::Fragment) {
        // The tangent frame comes from screen-space derivatives.
        code = "vec3 " + var + " = normalize(vNormal); // Normal Map: fragment stage only";
        return true;
    }

    const bool arrayKind = type == T::TextureArrayBombSample || type == T::NormalMapArrayBombSample;
    BombTaps taps{var, std::string(), std::string(), false};
    taps.sampler = textureSampler(ctx, node, arrayKind, &taps.array);
    const std::string uv = uvOrMesh(ctx, scope, node);
    const std::string slice = taps.array ? inputExpr(ctx, scope, node, 1, MatPinType::Float) : std::string();
    const std::string cell = inputExpr(ctx, scope, node, arrayKind ? 2 : 1, MatPinType::Float);
    // An unlinked "Groups" pin is never read: one layer per slice.
    const bool variants = taps.array && scopeInputLink(ctx, scope, node.id, 3);
    const std::string groups = variants ? inputExpr(ctx, scope, node, 3, MatPinType::Float) : std::string();

    std::string text;
    if (taps.array)
        text += "float " + var + "_l = clamp(floor(" + slice + " + 0.5), 0.0, float(textureSize(" +
                taps.sampler + ", 0).z - 1)); ";
    if (variants)
        text += "int " + var + "_V = " + variantCount(taps.sampler, groups) + "; ";
    taps.grid = bombGrid(ctx, scope, uv, cell, node, text, variants);

    // Inside an If branch derivatives are undefined: everything that takes
    // them stays before the byte 1, which the generator writes ahead of the
    // guard block.
    const bool guarded = scope.key.empty() && ctx.nodeGuards.count(node.id) != 0;
    if (guarded) {
        if (normal)
            text += "vec3 " + var + "_dp1 = dFdx(vWorldPos); vec3 " + var + "_dp2 = dFdy(vWorldPos); ";
        text += '\x01';
    }

    if (!normal) {
        if (!variants) {
            text += "vec4 " + var + " = " + taps.colourSum(false);
        } else {
            text += "vec4 " + var + "; if (" + var + "_V == 1) { " + var + " = " + taps.colourSum(false) +
                    " } else { " + taps.selection() + var + " = " + taps.colourSum(true) + " }";
        }
        outs = {var + ".xyz", var + ".w"};
        code = std::move(text);
        return true;
    }

    ctx.needsPerturbNormal = true;
    if (!variants) {
        text += taps.normalTaps(false, true);
    } else {
        text += "vec3 " + var + "_0, " + var + "_1, " + var + "_2; if (" + var + "_V == 1) { " +
                taps.normalTaps(false, false) + "} else { " + taps.selection() +
                taps.normalTaps(true, false) + "} ";
    }
    const std::string& g = taps.grid;
    text += "vec3 " + var + "_t = " + g + "w.x * " + var + "_0 + " + g + "w.y * " + var + "_1 + " + g +
            "w.z * " + var + "_2; " + var +
            "_t.xy *= " + fmtF(node.params[3] > 0.0f ? node.params[3] : 1.0f) + "; ";
    if (!guarded) {
        text += "vec3 " + var + " = kePerturbNormal(normalize(vNormal), normalize(" + var +
                "_t), vWorldPos, " + uv + ");";
    } else {
        ctx.needsPerturbNormalD = true;
        text += "vec3 " + var + " = kePerturbNormalD(normalize(vNormal), normalize(" + var + "_t), " + var +
                "_dp1, " + var + "_dp2, " + g + "dx, " + g + "dy);";
    }
    code = std::move(text);
    return true;
}

KE_REGISTER_MAT_EMITTER(Bomb, emitBombNode)

} // namespace KE
