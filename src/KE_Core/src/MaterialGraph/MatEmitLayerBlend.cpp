// Landscape Layer Blend: up to eight layer inputs mixed by the painted weights
// of the landscape the material is drawn on. The weight map holds layers 1-4
// in the RGBA of its first page and layers 5-8 in a second page of the same
// size beside it; a texture more than 1.5 times as wide as high has two pages.

#include "MaterialGraph/MatEmitters.h"

namespace KE {
namespace {

std::string layerWeight(const std::string& v, size_t layer)
{
    static const char* const component[] = {"x", "y", "z", "w"};
    return v + (layer < 4 ? "_w." : "_w2.") + component[layer % 4];
}

} // namespace

bool emitLayerBlendNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                        std::string& code, std::vector<std::string>& /*outs*/)
{
    if (node.type != MatNodeType::LandscapeLayerBlend)
        return false;
    const std::vector<std::string> layers = matLandscapeLayerNames(node.payload);
    ctx.usesLandscapeWeights = true;
    // The first blend of a generation names the material's layers.
    if (ctx.landscapeLayers.empty())
        ctx.landscapeLayers = layers;

    std::string weighted;
    std::string weightSum;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string input = inputExpr(ctx, scope, node, static_cast<int>(i), MatPinType::Vec3);
        const std::string sep = i ? " + " : "";
        weighted += sep + input + " * " + layerWeight(var, i);
        weightSum += sep + layerWeight(var, i);
    }
    const std::string fallback = inputExpr(ctx, scope, node, 0, MatPinType::Vec3);

    const std::string& v = var;
    // The fractional texel position is replaced by its smooth step before the
    // hardware filter reads the map, so weights vary without texel seams.
    std::string text =
        "vec2 " + v + "_ts = vec2(textureSize(keLandscapeWeights, 0)); bool " + v + "_p2 = " + v +
        "_ts.x > 1.5 * " + v + "_ts.y; vec2 " + v + "_wsz = vec2(" + v + "_p2 ? " + v + "_ts.x * 0.5 : " + v +
        "_ts.x, " + v + "_ts.y); vec2 " + v + "_wt = vUV * " + v + "_wsz - 0.5; vec2 " + v + "_wi = floor(" +
        v + "_wt); vec2 " + v + "_wq = " + v + "_wt - " + v + "_wi; vec2 " + v + "_wuv = clamp((" + v +
        "_wi + 0.5 + " + v + "_wq * " + v + "_wq * (3.0 - 2.0 * " + v + "_wq)) / " + v + "_wsz, 0.5 / " + v +
        "_wsz, 1.0 - 0.5 / " + v + "_wsz); float " + v + "_wu = clamp(" + v + "_wuv.x * 0.5, 0.5 / " + v +
        "_ts.x, 0.5 - 0.5 / " + v + "_ts.x); vec4 " + v + "_wf = texture(keLandscapeWeights, " + v +
        "_wuv); vec4 " + v + "_wl = textureLod(keLandscapeWeights, vec2(" + v + "_wu, " + v +
        "_wuv.y), 0.0); vec4 " + v + "_w = " + v + "_p2 ? " + v + "_wl : " + v + "_wf;";
    if (layers.size() > 4) {
        text += " vec4 " + v + "_wr = textureLod(keLandscapeWeights, vec2(" + v + "_wu + 0.5, " + v +
                "_wuv.y), 0.0); vec4 " + v + "_w2 = " + v + "_p2 ? " + v + "_wr : vec4(0.0);";
    }
    // Only the node's own layers count; where they have no weight, layer 0 shows.
    text += " float " + v + "_s = " + weightSum + "; vec3 " + v + " = " + v + "_s > 1e-4 ? (" + weighted +
            ") / " + v + "_s : " + fallback + ";";
    code = std::move(text);
    return true;
}

KE_REGISTER_MAT_EMITTER(LayerBlend, emitLayerBlendNode)

} // namespace KE
