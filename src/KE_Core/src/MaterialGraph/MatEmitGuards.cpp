#include "MaterialGraph/MatEmit.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace KE {
namespace {

bool isBombing(MatNodeType type)
{
    const int k = static_cast<int>(type);
    return k >= 73 && k <= 76;
}

// guard(id) of the guard computation: the one branch of one If that every use
// of a pure node lies on, or empty.
class GuardSolver {
public:
    GuardSolver(const EmitCtx& ctx, const MaterialGraph& graph) : ctx_(ctx)
    {
        for (const MatGraphNode& node : graph.nodes)
            nodes_.emplace(node.id, &node); // the first node of an id, as findNode
        for (const MatGraphLink& link : graph.links)
            into_[link.dstNode].push_back(&link);
        std::vector<int32_t> open;
        for (const MatGraphNode& node : graph.nodes) {
            if (node.type == MatNodeType::Output && reachable_.insert(node.id).second)
                open.push_back(node.id);
        }
        while (!open.empty()) {
            const int32_t id = open.back();
            open.pop_back();
            for (const MatGraphLink* link : into_[id]) {
                if (reachable_.insert(link->srcNode).second)
                    open.push_back(link->srcNode);
            }
        }
        for (const MatGraphLink& link : graph.links) {
            if (reachable_.count(link.dstNode))
                consumers_[link.srcNode].push_back(&link);
        }
    }

    std::string guard(int32_t id)
    {
        const MatGraphNode* node = find(id);
        if (!node || !branchPure(node->type))
            return {};
        if (const auto hit = memo_.find(id); hit != memo_.end())
            return hit->second;
        // A cycle, or too long a chain of consumers: unguarded, not memoised.
        if (evaluating_.count(id) || evaluating_.size() >= kMaxDepth)
            return {};
        if (hasImpureSource(*node))
            return memo_[id] = std::string();

        evaluating_.insert(id);
        std::string result;
        bool first = true;
        for (const MatGraphLink* use : consumers_[id]) {
            const std::string candidate = candidateFor(*use);
            if (first)
                result = candidate;
            else if (candidate != result)
                result.clear();
            first = false;
            if (result.empty())
                break;
        }
        evaluating_.erase(id);
        return memo_[id] = result;
    }

private:
    static constexpr size_t kMaxDepth = 512;

    const MatGraphNode* find(int32_t id) const
    {
        const auto it = nodes_.find(id);
        return it == nodes_.end() ? nullptr : it->second;
    }

    bool hasImpureSource(const MatGraphNode& node)
    {
        const bool isSwitch = node.type == MatNodeType::StaticSwitch;
        const int selected = isSwitch && !staticSwitchValue(ctx_, node) ? 1 : 0;
        for (const MatGraphLink* link : into_[node.id]) {
            if (isSwitch && link->dstPin != selected)
                continue;
            const MatGraphNode* source = find(link->srcNode);
            if (source && !branchPure(source->type))
                return true;
        }
        return false;
    }

    std::string candidateFor(const MatGraphLink& use)
    {
        const MatGraphNode* consumer = find(use.dstNode);
        if (!consumer || isBombing(consumer->type))
            return {};
        std::string g = guard(consumer->id);
        if (g.empty() && consumer->type == MatNodeType::If && (use.dstPin == 1 || use.dstPin == 2)) {
            const auto& links = into_[consumer->id];
            const auto cond = std::find_if(links.begin(), links.end(),
                                           [](const MatGraphLink* l) { return l->dstPin == 0; });
            if (cond != links.end())
                g = std::to_string((*cond)->srcNode) + ":" + std::to_string((*cond)->srcPin) +
                    (use.dstPin == 1 ? "+" : "-");
        }
        return g;
    }

    const EmitCtx& ctx_;
    std::unordered_map<int32_t, const MatGraphNode*> nodes_;
    std::unordered_map<int32_t, std::vector<const MatGraphLink*>> into_; // links into a node, link order
    std::unordered_set<int32_t> reachable_;
    std::unordered_map<int32_t, std::vector<const MatGraphLink*>> consumers_;
    std::unordered_map<int32_t, std::string> memo_;
    std::unordered_set<int32_t> evaluating_;
};

bool isTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

bool branchPure(MatNodeType type)
{
    const int k = static_cast<int>(type);
    return (k >= 1 && k <= 6) || (k >= 8 && k <= 34) || (k >= 38 && k <= 41) || (k >= 43 && k <= 57) ||
           k == 59 || k == 60 || k == 69 || (k >= 73 && k <= 76) || k == 79 || k == 80;
}

void computeBranchGuards(EmitCtx& ctx, const MaterialGraph& graph)
{
    GuardSolver solver(ctx, graph);
    for (const MatGraphNode& node : graph.nodes) {
        const std::string g = solver.guard(node.id);
        if (g.empty())
            continue;
        ctx.nodeGuards[node.id] = g;
        if (!matNodeDesc(node.type).inputs.empty())
            ctx.guardConditions.insert(g.substr(0, g.size() - 1));
    }
}

void flushGuards(EmitCtx& ctx)
{
    for (const std::string& key : ctx.guardOrder) {
        const EmitCtx::GuardBlock& block = ctx.guardBlocks[key];
        ctx.body += block.declarations;
        ctx.body += "    if (" + block.condition + " >= 0.5) {\n";
        ctx.body += block.whenTrue;
        ctx.body += "    } else {\n";
        ctx.body += block.whenFalse;
        ctx.body += "    }\n";
    }
    ctx.guardOrder.clear();
    ctx.guardBlocks.clear();
    ctx.pendingNames.clear();
}

bool refsPending(const EmitCtx& ctx, const std::string& text)
{
    if (ctx.pendingNames.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 'n' || (i > 0 && isTokenChar(text[i - 1])))
            continue;
        size_t end = i + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == i + 1)
            continue;
        if (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            continue;
        if (ctx.pendingNames.count(text.substr(i, end - i)))
            return true;
    }
    return false;
}

EmitCtx::GuardBlock& guardBlock(EmitCtx& ctx, const std::string& key, const std::string& condition)
{
    const auto it = ctx.guardBlocks.find(key);
    if (it != ctx.guardBlocks.end())
        return it->second;
    ctx.guardOrder.push_back(key);
    EmitCtx::GuardBlock& block = ctx.guardBlocks[key];
    block.condition = condition;
    return block;
}

} // namespace KE
