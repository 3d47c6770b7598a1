#include "MaterialGraph/MatEmitters.h"

namespace KE {
namespace {

// Truth values are floats: comparisons yield 1.0 or 0.0, And/Or/Not read an
// input as true above 0.5, equality allows a difference below 1e-4.
const char* logicStatement(MatNodeType type)
{
    using T = MatNodeType;
    switch (type) {
    case T::SplitRGBA:
        return "vec4 {v} = {RGBA};";
    case T::CombineRGBA:
        return "vec4 {v} = vec4({R}, {G}, {B}, {A});";
    case T::Greater:
        return "float {v} = float({A} > {B});";
    case T::Less:
        return "float {v} = float({A} < {B});";
    case T::GreaterEqual:
        return "float {v} = float({A} >= {B});";
    case T::LessEqual:
        return "float {v} = float({A} <= {B});";
    case T::Equal:
        return "float {v} = float(abs({A} - {B}) < 1e-4);";
    case T::NotEqual:
        return "float {v} = float(abs({A} - {B}) >= 1e-4);";
    case T::And:
        return "float {v} = float({A} > 0.5 && {B} > 0.5);";
    case T::Or:
        return "float {v} = float({A} > 0.5 || {B} > 0.5);";
    case T::Not:
        return "float {v} = float({X} <= 0.5);";
    default:
        return nullptr;
    }
}

// The guard key of an If node whose branches may go into an if/else block:
// only at the top level of the fragment, for an If that is not itself inside
// a guarded branch, whose condition the generator found worth a block.
std::string guardableKey(const EmitCtx& ctx, const Scope& scope, const MatGraphNode& node)
{
    if (!scope.key.empty() || !scope.graph || ctx.nodeGuards.count(node.id))
        return {};
    std::string key = conditionKey(*scope.graph, node.id);
    return ctx.guardConditions.count(key) ? key : std::string();
}

// The If node: a blend of both branches, or, when its condition is guardable,
// one assignment per branch in the condition's shared if/else block so that
// nodes feeding only one branch run only when it is taken. The inputs are
// requested Cond, True, False in both forms; the condition is registered
// before the branches so that their guarded sources land in the block.
void emitIf(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
            std::string& code)
{
    const std::string cond = inputExpr(ctx, scope, node, 0, MatPinType::Float);
    const std::string key = guardableKey(ctx, scope, node);
    if (key.empty()) {
        const std::string whenTrue = inputExpr(ctx, scope, node, 1, MatPinType::Vec3);
        const std::string whenFalse = inputExpr(ctx, scope, node, 2, MatPinType::Vec3);
        code = "vec3 " + var + " = mix(" + whenFalse + ", " + whenTrue + ", step(0.5, " + cond + "));";
        return;
    }
    if (refsPending(ctx, cond))
        flushGuards(ctx);
    ctx.conditionExprs.emplace(key, cond);
    const std::string whenTrue = inputExpr(ctx, scope, node, 1, MatPinType::Vec3);
    const std::string whenFalse = inputExpr(ctx, scope, node, 2, MatPinType::Vec3);
    if (refsPending(ctx, whenTrue) || refsPending(ctx, whenFalse))
        flushGuards(ctx);
    EmitCtx::GuardBlock& block = guardBlock(ctx, key, ctx.conditionExprs[key]);
    block.declarations += "    vec3 " + var + " = vec3(0.0);\n";
    block.whenTrue += "        " + var + " = " + whenTrue + ";\n";
    block.whenFalse += "        " + var + " = " + whenFalse + ";\n";
    ctx.pendingNames.insert(var);
}

} // namespace

bool emitLogicNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                   std::string& code, std::vector<std::string>& outs)
{
    if (node.type == MatNodeType::If) {
        emitIf(ctx, scope, node, var, code);
        return true;
    }
    const char* statement = logicStatement(node.type);
    if (!statement)
        return false;
    code = emitTemplateStatement(ctx, scope, node, var, statement);
    if (node.type == MatNodeType::SplitRGBA)
        for (const char* channel : {".x", ".y", ".z", ".w"})
            outs.push_back(var + channel);
    return true;
}

KE_REGISTER_MAT_EMITTER(Logic, emitLogicNode)

} // namespace KE
