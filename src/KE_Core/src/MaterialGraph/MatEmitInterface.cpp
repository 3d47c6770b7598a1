#include "MaterialGraph/MatEmitters.h"

namespace KE {

bool emitUiNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                std::string& code, std::vector<std::string>& outs)
{
    switch (node.type) {
    case MatNodeType::RoundedRectSDF: {
        // The fragment's pixel position relative to the element centre against
        // the element's half-size shrunk by the inset (never below 0), all
        // four corners rounded by the Radius input.
        ctx.usesUiBlock = true;
        ctx.needsUiBoxSdf = true;
        const std::string radius = inputExpr(ctx, scope, node, 0, MatPinType::Float);
        const std::string inset = inputExpr(ctx, scope, node, 1, MatPinType::Float);
        code = "float " + var + " = keUIBoxSDF((vUV - 0.5) * keUI.rect.xy, max(keUI.rect.xy * 0.5 - vec2(" +
               inset + "), vec2(0.0)), vec4(" + radius + "));";
        outs.push_back(var);
        outs.push_back("clamp(0.5 - " + var + ", 0.0, 1.0)"); // coverage, ramping over one pixel
        return true;
    }
    case MatNodeType::Backdrop: {
        const std::string radius = inputExpr(ctx, scope, node, 0, MatPinType::Float);
        const MatStage stage = scopeStage(scope);
        if (!ctx.uiDomain) {
            // Only interface materials have a backdrop to sample.
            code = "vec3 " + var + " = vec3(0.0) * " + radius + "; // Backdrop: UI domain only";
        } else if (stage != MatStage::Fragment) {
            // The backdrop is a screen image: only the fragment stage declares
            // and samples it (World Position Offset code would not compile).
            code = "vec3 " + var + " = vec3(0.0) * " + radius + "; // Backdrop: no backdrop in the " +
                   (stage == MatStage::Vertex ? "vertex" : "domain") + " stage";
        } else {
            ctx.usesUiBlock = true;
            ctx.needsBackdrop = true;
            code = "vec3 " + var + " = keBackdropBlur(" + radius + ");";
        }
        return true;
    }
    default:
        return false;
    }
}

KE_REGISTER_MAT_EMITTER(Ui, emitUiNode)

} // namespace KE
