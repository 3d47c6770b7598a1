#include "MaterialGraph/MatEmit.h"

#include <algorithm>

namespace KE {
namespace {

void appendLine(std::string& text, const std::string& indent, const std::string& line)
{
    text += indent;
    text += line;
    text += '\n';
}

// Puts a guarded statement into its condition's block; false when the node
// stays in the body (no guard, not a plain declaration, or no block owner yet).
bool writeGuarded(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  const std::string& prefix, const std::string& main)
{
    if (!scope.key.empty())
        return false;
    const auto guard = ctx.nodeGuards.find(node.id);
    if (guard == ctx.nodeGuards.end() || guard->second.size() < 2)
        return false;
    const size_t at = main.find(" " + var + " = ");
    if (at == std::string::npos || main.empty() || main.back() != ';')
        return false;
    if (prefix.empty() && std::count(main.begin(), main.end(), ';') != 1)
        return false;
    const size_t space = at == 0 ? std::string::npos : main.rfind(' ', at - 1);
    const size_t typeStart = space == std::string::npos ? 0 : space + 1;
    const std::string type = main.substr(typeStart, at - typeStart);

    const std::string key = guard->second.substr(0, guard->second.size() - 1);
    const auto condition = ctx.conditionExprs.find(key);
    if (condition == ctx.conditionExprs.end())
        return false;
    EmitCtx::GuardBlock& block = guardBlock(ctx, key, condition->second);
    block.declarations += "    " + type + " " + var + " = " + type + "(0.0);\n";
    const std::string assignment = main.substr(0, typeStart) + var + main.substr(at + 1 + var.size());
    appendLine(guard->second.back() == '+' ? block.whenTrue : block.whenFalse, "        ", assignment);
    return true;
}

void writeCode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
               const std::string& code)
{
    // The byte 0x01 separates statements that must run unguarded (derivatives)
    // from the guardable rest; it never reaches the text.
    const size_t split = code.find('\x01');
    const std::string prefix = split == std::string::npos ? std::string() : code.substr(0, split);
    const std::string main = split == std::string::npos ? code : code.substr(split + 1);
    if (ctx.nodeGuards.empty()) {
        if (!prefix.empty())
            appendLine(ctx.body, "    ", prefix);
        appendLine(ctx.body, "    ", main);
        return;
    }
    if (refsPending(ctx, code))
        flushGuards(ctx);
    if (!prefix.empty())
        appendLine(ctx.body, "    ", prefix);
    if (!writeGuarded(ctx, scope, node, var, prefix, main))
        appendLine(ctx.body, "    ", main);
}

} // namespace

std::string emitNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, int outputPin)
{
    const std::string nodeKey = scope.key + ":" + std::to_string(node.id);
    const std::string cacheKey = nodeKey + ":" + std::to_string(outputPin);
    if (const auto hit = ctx.exprCache.find(cacheKey); hit != ctx.exprCache.end())
        return hit->second;
    // Emitted already, but it has no such output: never emit a node twice.
    if (ctx.exprCache.count(nodeKey))
        return std::string();
    if (ctx.inProgress.count(nodeKey))
        return kMatMagenta;
    ctx.inProgress.insert(nodeKey);
    const MatNodeDesc& desc = matNodeDesc(node.type);
    const std::string var = "n" + std::to_string(++ctx.tempCounter);

    std::string code;
    std::vector<std::string> outs;
    bool handled = false;
    for (size_t slot = 0; slot < static_cast<size_t>(MatEmitterSlot::Count) && !handled; ++slot) {
        const MatNodeEmitter emitter = matEmitter(static_cast<MatEmitterSlot>(slot));
        handled = emitter && emitter(ctx, scope, node, var, code, outs);
    }
    if (!handled) {
        // A kind nobody emits: magenta in each output's own type, never an
        // undeclared name, so the shader still compiles.
        code = "// no code for node kind " + std::to_string(static_cast<int>(node.type));
        for (size_t i = 0; i < desc.outputs.size(); ++i)
            outs.push_back(
                coerce(kMatMagenta, MatPinType::Vec3, outputPinType(ctx, node, static_cast<int>(i))));
    }
    if (!code.empty())
        writeCode(ctx, scope, node, var, code);
    ctx.inProgress.erase(nodeKey);

    ctx.exprCache[nodeKey]; // marks the node as emitted in this scope
    const size_t count = std::max(desc.outputs.size(), outs.size());
    for (size_t i = 0; i < count; ++i) {
        const bool own = i < outs.size() && !outs[i].empty();
        ctx.exprCache[nodeKey + ":" + std::to_string(i)] = own ? outs[i] : var;
    }
    const auto own = ctx.exprCache.find(cacheKey);
    return own == ctx.exprCache.end() ? std::string() : own->second;
}

} // namespace KE
