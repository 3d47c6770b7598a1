#include "MaterialGraph/MatEmit.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace KE {
namespace {

// Deeper chains of nodes than any hand-made material has are cut off here, so
// that a damaged or hostile graph cannot exhaust the stack.
constexpr size_t kMaxEmitDepth = 512;

// The called function's graph, or null when there is no resolver or it knows
// no such function.
const MaterialGraph* resolveFunction(const EmitCtx& ctx, const MatGraphNode& call)
{
    if (!ctx.functionResolver || !*ctx.functionResolver)
        return nullptr;
    return (*ctx.functionResolver)(call.payload);
}

bool onFunctionStack(const EmitCtx& ctx, const std::string& path)
{
    for (const std::string& open : ctx.functionStack) {
        if (open == path)
            return true;
    }
    return false;
}

uint64_t linkKey(int32_t nodeId, int32_t pin)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(nodeId)) << 32) | static_cast<uint32_t>(pin);
}

std::string pinDefault(MatPinType type, float value)
{
    const std::string v = fmtF(value);
    switch (type) {
    case MatPinType::Float:
        return v;
    case MatPinType::Vec2:
        return "vec2(" + v + ")";
    case MatPinType::Vec3:
        return "vec3(" + v + ")";
    case MatPinType::Vec4:
        return "vec4(vec3(" + v + "), 1.0)";
    }
    return v;
}

} // namespace

std::string fmtF(float value)
{
    // A literal GLSL accepts: "nan" and "inf" would break the shader.
    if (std::isnan(value))
        value = 0.0f;
    else if (std::isinf(value))
        value = value > 0.0f ? FLT_MAX : -FLT_MAX;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(value));
    return buf;
}

const char* matGlslType(MatPinType type)
{
    static const char* const names[] = {"float", "vec2", "vec3", "vec4"};
    const auto index = static_cast<size_t>(type);
    return index < 4 ? names[index] : "vec3";
}

std::string coerce(const std::string& expr, MatPinType from, MatPinType to)
{
    using P = MatPinType;
    if (from == to)
        return expr;
    if (from == P::Float)
        return std::string(matGlslType(to)) + "(" + expr + ")";
    switch (to) {
    case P::Float:
        return "(" + expr + ").x";
    case P::Vec2:
        return "(" + expr + ").xy";
    case P::Vec3:
        return from == P::Vec2 ? "vec3(" + expr + ", 0.0)" : "(" + expr + ").xyz";
    case P::Vec4:
        return from == P::Vec2 ? "vec4(" + expr + ", 0.0, 1.0)" : "vec4(" + expr + ", 1.0)";
    }
    return expr;
}

MatPinType outputPinType(const EmitCtx& ctx, const MatGraphNode& node, int pin)
{
    if (node.type == MatNodeType::FunctionCall) {
        // A function already being inlined is refused as recursive and yields
        // magenta, a vec3, whatever its output pins say.
        if (onFunctionStack(ctx, node.payload))
            return MatPinType::Vec3;
        const MaterialGraph* function = resolveFunction(ctx, node);
        if (!function)
            return MatPinType::Vec3;
        std::vector<MatPinDesc> inputs;
        std::vector<MatPinDesc> outputs;
        matFunctionPins(*function, inputs, outputs);
        return pin >= 0 && static_cast<size_t>(pin) < outputs.size() ? outputs[static_cast<size_t>(pin)].type
                                                                     : MatPinType::Vec3;
    }
    if (node.type == MatNodeType::FnInput) {
        const float v = node.params[0];
        return v > -1.0f && v < 4.0f ? static_cast<MatPinType>(static_cast<int>(v)) : MatPinType::Vec3;
    }
    const auto& outputs = matNodeDesc(node.type).outputs;
    return pin >= 0 && static_cast<size_t>(pin) < outputs.size() ? outputs[static_cast<size_t>(pin)].type
                                                                 : MatPinType::Vec3;
}

const MatGraphLink* inputLink(const MaterialGraph& graph, int nodeId, int pin)
{
    for (const MatGraphLink& link : graph.links) {
        if (link.dstNode == nodeId && link.dstPin == pin)
            return &link;
    }
    return nullptr;
}

const MatGraphLookup& lookupOf(EmitCtx& ctx, const MaterialGraph& graph)
{
    MatGraphLookup& lookup = ctx.lookups[&graph];
    if (lookup.nodeData != graph.nodes.data() || lookup.nodeCount != graph.nodes.size() ||
        lookup.linkData != graph.links.data() || lookup.linkCount != graph.links.size()) {
        lookup = MatGraphLookup();
        lookup.nodeData = graph.nodes.data();
        lookup.nodeCount = graph.nodes.size();
        lookup.linkData = graph.links.data();
        lookup.linkCount = graph.links.size();
        for (const MatGraphNode& n : graph.nodes)
            lookup.nodes.emplace(n.id, &n);
        for (const MatGraphLink& link : graph.links)
            lookup.inputs.emplace(linkKey(link.dstNode, link.dstPin), &link);
    }
    return lookup;
}

const MatGraphLink* scopeInputLink(EmitCtx& ctx, const Scope& scope, int nodeId, int pin)
{
    if (!scope.graph)
        return nullptr;
    const MatGraphLookup& lookup = lookupOf(ctx, *scope.graph);
    const auto in = lookup.inputs.find(linkKey(nodeId, pin));
    return in == lookup.inputs.end() ? nullptr : in->second;
}

std::string inputExpr(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, int pin, MatPinType want)
{
    const MatGraphLink* link = scopeInputLink(ctx, scope, node.id, pin);
    const MatGraphNode* source = nullptr;
    if (link) {
        const MatGraphLookup& lookup = lookupOf(ctx, *scope.graph);
        const auto src = lookup.nodes.find(link->srcNode);
        source = src == lookup.nodes.end() ? nullptr : src->second;
    }
    if (source) {
        // A loop back into a node still being emitted, a chain too deep to
        // follow, or an output the source does not have, yields magenta in the
        // type the consumer asked for.
        if (ctx.inProgress.count(scope.key + ":" + std::to_string(source->id)) ||
            ctx.inProgress.size() >= kMaxEmitDepth)
            return coerce(kMatMagenta, MatPinType::Vec3, want);
        const std::string expr = emitNode(ctx, scope, *source, link->srcPin);
        if (expr.empty())
            return coerce(kMatMagenta, MatPinType::Vec3, want);
        return coerce(expr, outputPinType(ctx, *source, link->srcPin), want);
    }
    if (node.type == MatNodeType::FunctionCall) {
        float value = 0.5f;
        if (const MaterialGraph* function = resolveFunction(ctx, node)) {
            std::vector<MatPinDesc> inputs;
            std::vector<MatPinDesc> outputs;
            matFunctionPins(*function, inputs, outputs);
            if (pin >= 0 && static_cast<size_t>(pin) < inputs.size())
                value = inputs[static_cast<size_t>(pin)].defaultValue;
        }
        return coerce(fmtF(value), MatPinType::Float, want);
    }
    const auto& inputs = matNodeDesc(node.type).inputs;
    if (pin < 0 || static_cast<size_t>(pin) >= inputs.size())
        return coerce("0.0", MatPinType::Float, want);
    const MatPinDesc& desc = inputs[static_cast<size_t>(pin)];
    return coerce(pinDefault(desc.type, desc.defaultValue), desc.type, want);
}

std::string conditionKey(const MaterialGraph& graph, int ifNodeId)
{
    const MatGraphLink* link = inputLink(graph, ifNodeId, 0);
    return link ? std::to_string(link->srcNode) + ":" + std::to_string(link->srcPin) : std::string();
}

std::string staticSwitchName(const MatGraphNode& node)
{
    return node.payload.empty() ? "switch_" + std::to_string(node.id) : node.payload;
}

bool staticSwitchValue(const EmitCtx& ctx, const MatGraphNode& node)
{
    if (ctx.switchValues) {
        const auto it = ctx.switchValues->find(staticSwitchName(node));
        if (it != ctx.switchValues->end())
            return it->second;
    }
    return node.params[0] > 0.5f;
}

bool connectedThroughSwitches(const EmitCtx& ctx, const MaterialGraph& graph, int nodeId, int pin, int depth)
{
    const MatGraphLink* link = inputLink(graph, nodeId, pin);
    if (!link)
        return false;
    const MatGraphNode* source = graph.findNode(link->srcNode);
    if (!source)
        return true;
    if (depth <= 15 && source->type == MatNodeType::StaticSwitch)
        return connectedThroughSwitches(ctx, graph, source->id, staticSwitchValue(ctx, *source) ? 0 : 1,
                                        depth + 1);
    return true;
}

MatStage scopeStage(const Scope& scope)
{
    auto under = [&scope](const char* stage) {
        return scope.key == stage || scope.key.rfind(std::string(stage) + "/", 0) == 0;
    };
    if (under("ds"))
        return MatStage::Domain;
    if (under("vs"))
        return MatStage::Vertex;
    return MatStage::Fragment;
}

} // namespace KE
