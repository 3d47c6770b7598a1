// Wind Sway: a world-space offset along the scene's wind, for World Position
// Offset. A sine over time whose phase varies over the world, scaled by a
// scrolling gust noise and, in the vertex stage, by a bend weight that grows
// from the mesh origin's height to "Bend Height" above it.

#include "MaterialGraph/MatEmitters.h"

namespace KE {

bool emitWindSwayNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                      std::string& code, std::vector<std::string>& /*outs*/)
{
    if (node.type != MatNodeType::WindSway)
        return false;
    // The vertex program brings its own value noise; other stages ask for it.
    const bool vertex = scopeStage(scope) == MatStage::Vertex;
    if (!vertex)
        ctx.needsNoise2 = true;
    const std::string amount = inputExpr(ctx, scope, node, 0, MatPinType::Float);
    const std::string frequency = inputExpr(ctx, scope, node, 1, MatPinType::Float);
    const std::string bendHeight = inputExpr(ctx, scope, node, 2, MatPinType::Float);
    const std::string mask = inputExpr(ctx, scope, node, 3, MatPinType::Float);

    const std::string& v = var;
    // keLight: sunColor.w and ambient.w the wind direction's X and Z,
    // camPos.w its strength, sunDir.w the time in seconds.
    std::string text = "vec3 " + v + "_d = vec3(keLight.sunColor.w, 0.0, keLight.ambient.w); float " + v +
                       "_s = keLight.camPos.w; float " + v + "_t = keLight.sunDir.w; float " + v +
                       "_ph = keValueNoise(vWorldPos.xz * 0.35) * 6.2831853; float " + v +
                       "_g = keValueNoise(vWorldPos.xz * 0.08 - " + v + "_d.xz * (" + v +
                       "_t * (0.4 + 0.3 * " + v + "_s))); float " + v + "_b = (0.55 + 0.45 * sin(" + v +
                       "_t * " + frequency + " * 6.2831853 + " + v + "_ph)) * (0.35 + 0.65 * " + v + "_g);";
    // A bend height of zero or below turns the bend weight off.
    if (vertex) {
        text += " float " + v + "_hb = " + bendHeight + "; float " + v + "_h = " + v +
                "_hb > 0.0 ? clamp(pos.y / " + v + "_hb, 0.0, 1.0) : 1.0; " + v + "_h *= " + v + "_h;";
    } else {
        text += " float " + v + "_h = 1.0;";
    }
    text += " vec3 " + v + " = " + v + "_d * (" + v + "_s * " + amount + " * " + mask + " * " + v + "_b * " +
            v + "_h);";
    code = std::move(text);
    return true;
}

KE_REGISTER_MAT_EMITTER(WindSway, emitWindSwayNode)

} // namespace KE
