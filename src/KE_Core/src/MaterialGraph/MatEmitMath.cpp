#include "MaterialGraph/MatEmitters.h"

namespace KE {
namespace {

const char* mathStatement(MatNodeType type)
{
    using T = MatNodeType;
    switch (type) {
    case T::Add:
        return "vec3 {v} = {A} + {B};";
    case T::Multiply:
        return "vec3 {v} = {A} * {B};";
    case T::Lerp:
        return "vec3 {v} = mix({A}, {B}, {T});";
    case T::OneMinus:
        return "vec3 {v} = vec3(1.0) - {X};";
    case T::Power:
        return "float {v} = pow(max({Base}, 0.0), {Exp});";
    case T::Saturate:
        return "vec3 {v} = clamp({X}, 0.0, 1.0);";
    case T::DotProduct:
        return "float {v} = dot({A}, {B});";
    case T::Sine:
        return "float {v} = sin({X});";
    case T::Combine3:
        return "vec3 {v} = vec3({X}, {Y}, {Z});";
    case T::Subtract:
        return "vec3 {v} = {A} - {B};";
    case T::Divide:
        // Each divisor component keeps its sign and is at least 1e-5 away from
        // zero, so 1 / -2 stays -0.5 and nothing divides by zero.
        return "vec3 {v} = {A} / mix(max({B}, vec3(1e-5)), min({B}, vec3(-1e-5)), lessThan({B}, vec3(0.0)));";
    case T::Absolute:
        return "vec3 {v} = abs({X});";
    case T::Fract:
        return "vec3 {v} = fract({X});";
    case T::Smoothstep:
        return "float {v} = smoothstep({Edge0}, {Edge1}, {X});";
    case T::Step:
        return "float {v} = step({Edge}, {X});";
    case T::Normalize3:
        return "vec3 {v} = normalize({V});";
    default:
        return nullptr;
    }
}

} // namespace

bool emitMathNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& /*outs*/)
{
    const char* statement = mathStatement(node.type);
    if (!statement)
        return false;
    code = emitTemplateStatement(ctx, scope, node, var, statement);
    return true;
}

KE_REGISTER_MAT_EMITTER(Math, emitMathNode)

} // namespace KE
