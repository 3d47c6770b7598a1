#include "MaterialGraph/MatEmitters.h"

#include <algorithm>

namespace KE {
namespace {

int interfaceIndex(const MaterialGraph& graph, const MatGraphNode& node)
{
    const std::vector<const MatGraphNode*> inputs = fnInterfaceNodes(graph, node.type);
    for (size_t k = 0; k < inputs.size(); ++k)
        if (inputs[k]->id == node.id)
            return static_cast<int>(k);
    return 0;
}

// Inside an expansion a Function Input reads the call node's argument (or the
// function's default for it) in the caller's scope; a function graph emitted
// on its own reads a mid-grey stand-in.
void emitFunctionInput(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                       std::string& code)
{
    const MatPinType type = matFunctionPinType(node.params[0]);
    const std::string typeName = matGlslType(type);
    if (scope.parent && scope.callNode && scope.graph) {
        const int index = interfaceIndex(*scope.graph, node);
        code =
            typeName + " " + var + " = " + inputExpr(ctx, *scope.parent, *scope.callNode, index, type) + ";";
    } else {
        code = typeName + " " + var + " = " + typeName + "(0.5);";
    }
}

// A call is expanded inline: the function's nodes are emitted once per call in
// a child scope, and the call's outputs are its Function Outputs' variables.
// A missing or recursive function, or one without outputs, reads magenta.
void emitFunctionCall(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                      std::string& code, std::vector<std::string>& outs)
{
    const std::string& path = node.payload;
    const MaterialGraph* function = nullptr;
    if (ctx.functionResolver && *ctx.functionResolver)
        function = (*ctx.functionResolver)(path);
    const bool recursive =
        std::find(ctx.functionStack.begin(), ctx.functionStack.end(), path) != ctx.functionStack.end();
    const std::string magenta = "vec3 " + var + " = " + kMatMagenta + "; // ";
    if (!function || recursive) {
        code = magenta + (recursive ? "recursive" : "missing") + " function: " + path;
        return;
    }
    const std::vector<const MatGraphNode*> outputs = fnInterfaceNodes(*function, MatNodeType::FnOutput);
    if (outputs.empty()) {
        code = magenta + "function has no output: " + path;
        return;
    }
    ctx.functionStack.push_back(path);
    const Scope child{function, scope.key + "/" + std::to_string(node.id), &scope, &node};
    outs.resize(outputs.size());
    for (size_t k = 0; k < outputs.size(); ++k)
        outs[k] = emitNode(ctx, child, *outputs[k], 0);
    ctx.functionStack.pop_back();
    code.clear();
}

// The first value met for a switch name holds for the whole generation, so
// that one name never selects both sides.
bool takeSwitch(EmitCtx& ctx, const MatGraphNode& node)
{
    const std::string name = staticSwitchName(node);
    for (const auto& [taken, value] : ctx.switchesUsed)
        if (taken == name)
            return value;
    const bool value = staticSwitchValue(ctx, node);
    ctx.switchesUsed.emplace_back(name, value);
    return value;
}

} // namespace

bool emitFlowNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& outs)
{
    switch (node.type) {
    case MatNodeType::FnInput:
        emitFunctionInput(ctx, scope, node, var, code);
        return true;
    case MatNodeType::FnOutput: {
        const MatPinType type = matFunctionPinType(node.params[0]);
        code =
            std::string(matGlslType(type)) + " " + var + " = " + inputExpr(ctx, scope, node, 0, type) + ";";
        // The kind lists no output pin, yet its variable is what the calling
        // node's matching output reads.
        outs.push_back(var);
        return true;
    }
    case MatNodeType::FunctionCall:
        emitFunctionCall(ctx, scope, node, var, code, outs);
        return true;
    case MatNodeType::Reroute:
        code = "vec4 " + var + " = " + inputExpr(ctx, scope, node, 0, MatPinType::Vec4) + ";";
        return true;
    case MatNodeType::StaticSwitch: {
        // Only the chosen side is requested, so the other side's sources are
        // not emitted unless something else reaches them.
        const int pin = takeSwitch(ctx, node) ? 0 : 1;
        code = "vec3 " + var + " = " + inputExpr(ctx, scope, node, pin, MatPinType::Vec3) + ";";
        return true;
    }
    default:
        return false;
    }
}

KE_REGISTER_MAT_EMITTER(Flow, emitFlowNode)

} // namespace KE
