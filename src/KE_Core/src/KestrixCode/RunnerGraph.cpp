// Node lookup and the Runner's wiring cache. A graph node's pin layout, the
// source of each data input and the successor of each exec output are worked
// out the first time the node is touched and kept for the Runner's life, so
// the hot paths neither rebuild signatures nor search the link list. The
// answers are those of a fresh search: the first node with an id, the first
// matching link. A node that is not an element of the graph (a caller's copy)
// is worked out again on every use.

#include <algorithm>
#include <cstdint>

#include "KestrixCode/NodeSignature.h"
#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode {

int32_t Runner::indexOf(int32_t id) const
{
    const std::vector<Node>& nodes = graph_.nodes;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

const Node* Runner::findNode(int32_t id) const
{
    const int32_t index = indexOf(id);
    return index < 0 ? nullptr : &graph_.nodes[static_cast<size_t>(index)];
}

const Node* Runner::findFunction(const std::string& name) const
{
    for (const Node& node : graph_.nodes)
        if (node.type == NodeType::Function && node.s == name)
            return &node;
    return nullptr;
}

Runner::Layout Runner::computeLayout(const Node& node)
{
    const NodeSigCounts counts = signatureCountsOf(node);
    Layout out;
    out.execOutStart = counts.execIn;
    out.dataInStart = out.execOutStart + counts.execOut;
    out.dataOutStart = out.dataInStart + counts.dataIn;
    out.end = out.dataOutStart + counts.dataOut;
    return out;
}

void Runner::fillInfo(const Node& node, NodeInfo& out)
{
    // One signature gives the layout and every input's description.
    thread_local NodeSig sig;
    signatureInto(node, sig);
    Layout& layout = out.layout;
    layout.execOutStart = static_cast<int32_t>(sig.execIn.size());
    layout.dataInStart = layout.execOutStart + static_cast<int32_t>(sig.execOut.size());
    layout.dataOutStart = layout.dataInStart + static_cast<int32_t>(sig.dataIn.size());
    layout.end = layout.dataOutStart + static_cast<int32_t>(sig.dataOut.size());
    out.layoutReady = true;
    const int32_t inputCount = layout.dataOutStart - layout.dataInStart;
    out.inputs.assign(static_cast<size_t>(inputCount), InputInfo());
    for (int32_t k = 0; k < inputCount; ++k) {
        InputInfo& in = out.inputs[static_cast<size_t>(k)];
        in.desc = sig.dataIn[static_cast<size_t>(k)];
        if (!node.pinDefaults.empty())
            if (auto it = node.pinDefaults.find(k); it != node.pinDefaults.end())
                in.pinDefault = &it->second;
    }
    // -2 marks an output or input no link has reached yet: the first link
    // decides, even when it names a node that does not exist (-1).
    constexpr int32_t kUnseen = -2;
    const int32_t execOutCount = layout.dataInStart - layout.execOutStart;
    out.execTargets.assign(static_cast<size_t>(execOutCount), kUnseen);
    for (InputInfo& in : out.inputs)
        in.source = kUnseen;
    for (const Link& link : graph_.links) {
        if (link.srcNode == node.id) {
            const int32_t k = link.srcPin - layout.execOutStart;
            if (k >= 0 && k < execOutCount && out.execTargets[static_cast<size_t>(k)] == kUnseen)
                out.execTargets[static_cast<size_t>(k)] = indexOf(link.dstNode);
        }
        if (link.dstNode == node.id) {
            const int32_t k = link.dstPin - layout.dataInStart;
            if (k < 0 || k >= inputCount)
                continue;
            InputInfo& in = out.inputs[static_cast<size_t>(k)];
            const int32_t source = indexOf(link.srcNode);
            if (in.source == kUnseen) {
                in.source = source;
                if (source >= 0)
                    in.sourceOutput =
                        link.srcPin - layoutOf(graph_.nodes[static_cast<size_t>(source)]).dataOutStart;
            }
            in.linked = in.linked || source >= 0;
        }
    }
    for (int32_t& target : out.execTargets)
        target = std::max(target, -1);
    for (InputInfo& in : out.inputs)
        in.source = std::max(in.source, -1);
    if (node.type == NodeType::GetVariable || node.type == NodeType::SetVariable)
        out.variable = graph_.findVariable(node.s);
    out.ready = true;
}

const Variable* Runner::ownVariable(const Node& node)
{
    const NodeInfo* ni = wiring(node);
    return ni ? ni->variable : graph_.findVariable(node.s);
}

const Node* Runner::execSuccessor(const Node& node, int32_t pin)
{
    if (const NodeInfo* ni = wiring(node)) {
        const int32_t k = pin - ni->layout.execOutStart;
        if (k >= 0 && k < static_cast<int32_t>(ni->execTargets.size())) {
            const int32_t target = ni->execTargets[static_cast<size_t>(k)];
            return target < 0 ? nullptr : &graph_.nodes[static_cast<size_t>(target)];
        }
    }
    // A node outside the graph, or a pin outside the node's exec outputs (a damaged link).
    const Link* link = execLinkFrom(node.id, pin);
    return link ? findNode(link->dstNode) : nullptr;
}

} // namespace KestrixCode
