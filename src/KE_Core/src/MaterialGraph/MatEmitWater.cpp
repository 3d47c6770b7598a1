// Water Ripple: the height, slope and foam of the live ripple rings that the
// lighting block carries each frame, summed by keWaterRipple at a world XZ
// position. The vertex stage has no ripple function and reads zeros.

#include "MaterialGraph/MatEmitters.h"

namespace KE {

bool emitWaterNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                   std::string& code, std::vector<std::string>& outs)
{
    if (node.type != MatNodeType::WaterRipple)
        return false;
    const std::string& v = var;
    if (scopeStage(scope) == MatStage::Vertex) {
        code = "float " + v + "_h = 0.0; vec2 " + v + "_g = vec2(0.0); float " + v + "_f = 0.0;";
    } else {
        ctx.needsWaterRipple = true;
        // Unlinked, the node follows the fragment's own world position.
        const std::string position = scopeInputLink(ctx, scope, node.id, 0)
                                         ? inputExpr(ctx, scope, node, 0, MatPinType::Vec2)
                                         : std::string("vWorldPos.xz");
        code = "float " + v + "_h; vec2 " + v + "_g; float " + v + "_f; keWaterRipple(" + position + ", " +
               v + "_h, " + v + "_g, " + v + "_f);";
    }
    outs = {v + "_h", v + "_g", v + "_f"};
    return true;
}

KE_REGISTER_MAT_EMITTER(Water, emitWaterNode)

} // namespace KE
