#include "MaterialGraph/MatApproxSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace KE {
namespace {

using T = MatNodeType;
using Value = std::array<float, 4>;
constexpr int kMaxDepth = 32;
constexpr int kMaxSourceSteps = 32;
constexpr float kTiny = 1e-8f;

const MatGraphLink* firstLinkInto(const MaterialGraph& graph, int nodeId, int pin)
{
    for (const auto& link : graph.links)
        if (link.dstNode == nodeId && link.dstPin == pin)
            return &link;
    return nullptr;
}

// A switch is named by its payload, or "switch_<id>" without one.
bool switchIsOn(const MatGraphNode& node, const MatSwitchOverrides* switches)
{
    if (switches) {
        const std::string name = node.payload.empty() ? "switch_" + std::to_string(node.id) : node.payload;
        if (const auto it = switches->find(name); it != switches->end())
            return it->second;
    }
    return node.params[0] > 0.5f;
}

Value splat(float v)
{
    return {v, v, v, v};
}

// The value of an arithmetic node from its folded inputs (in pin order);
// false for every kind that is not arithmetic.
bool applyOperator(T type, const Value in[4], Value& out)
{
    auto each = [&](auto fn) {
        for (int c = 0; c < 4; ++c)
            out[c] = fn(c);
    };
    switch (type) {
    case T::Add:
        each([&](int c) { return in[0][c] + in[1][c]; });
        return true;
    case T::Subtract:
        each([&](int c) { return in[0][c] - in[1][c]; });
        return true;
    case T::Multiply:
        each([&](int c) { return in[0][c] * in[1][c]; });
        return true;
    case T::Divide:
        each([&](int c) { return std::fabs(in[1][c]) > kTiny ? in[0][c] / in[1][c] : 0.0f; });
        return true;
    case T::Lerp:
        each([&](int c) { return in[0][c] + (in[1][c] - in[0][c]) * in[2][0]; });
        return true;
    case T::OneMinus:
        each([&](int c) { return 1.0f - in[0][c]; });
        return true;
    case T::Saturate:
        each([&](int c) { return std::clamp(in[0][c], 0.0f, 1.0f); });
        return true;
    case T::Absolute:
        each([&](int c) { return std::fabs(in[0][c]); });
        return true;
    case T::Fract:
        each([&](int c) { return in[0][c] - std::floor(in[0][c]); });
        return true;
    case T::Power:
        out = splat(std::pow(std::max(in[0][0], 0.0f), in[1][0]));
        return true;
    case T::Sine:
        out = splat(std::sin(in[0][0]));
        return true;
    case T::Smoothstep: {
        const float e0 = in[0][0], e1 = in[1][0], x = in[2][0];
        const float t = std::fabs(e1 - e0) > kTiny ? std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f) : 0.0f;
        out = splat(t * t * (3.0f - 2.0f * t));
        return true;
    }
    case T::Step:
        out = splat(in[1][0] < in[0][0] ? 0.0f : 1.0f);
        return true;
    case T::Combine3:
        out = {in[0][0], in[1][0], in[2][0], 1.0f};
        return true;
    case T::CombineRGBA:
        out = {in[0][0], in[1][0], in[2][0], in[3][0]};
        return true;
    default:
        return false;
    }
}

bool isOperator(T type)
{
    const Value zeros[4] = {};
    Value ignored;
    return applyOperator(type, zeros, ignored);
}

// One folding pass over a graph. A node's value depends only on the node and
// the depth it is folded at, so results are remembered per (node, depth): a
// graph whose branches share upstream nodes is folded once per node instead of
// once per path (which grows exponentially with the depth).
class Folder {
public:
    Folder(const MaterialGraph& graph, const MatSwitchOverrides* switches)
        : graph_(graph), switches_(switches)
    {
    }

    bool node(int nodeId, int depth, Value& out)
    {
        if (depth > kMaxDepth)
            return false;
        const auto key = std::make_pair(nodeId, depth);
        if (const auto it = memo_.find(key); it != memo_.end()) {
            if (it->second)
                out = *it->second;
            return it->second.has_value();
        }
        Value value{};
        const bool ok = compute(nodeId, depth, value);
        memo_[key] = ok ? std::optional<Value>(value) : std::nullopt;
        if (ok)
            out = value;
        return ok;
    }

    // Folds the linked layers of a Landscape Layer Blend node at depth + 1;
    // returns the layer count and marks the folded layers in `folded`.
    int approxFoldLayers(const MatGraphNode& blend, int depth, Value colors[8], unsigned& folded)
    {
        const int n = static_cast<int>(matLandscapeLayerNames(blend.payload).size());
        folded = 0;
        for (int i = 0; i < n; ++i) {
            colors[i] = splat(0.0f);
            if (const MatGraphLink* link = firstLinkInto(graph_, blend.id, i))
                if (node(link->srcNode, depth + 1, colors[i]))
                    folded |= 1u << i;
        }
        return n;
    }

    // The linked source folded at `depth` (whichever of its outputs is
    // linked), else the pin's default from the kind's descriptor.
    bool input(int nodeId, T type, int pin, int depth, Value& out)
    {
        if (const MatGraphLink* link = firstLinkInto(graph_, nodeId, pin))
            return node(link->srcNode, depth, out);
        const auto& inputs = matNodeDesc(type).inputs;
        out = splat(pin >= 0 && static_cast<size_t>(pin) < inputs.size()
                        ? inputs[static_cast<size_t>(pin)].defaultValue
                        : 0.0f);
        return true;
    }

    // The plain average of the layers that fold; painted weights play no part.
    bool layerBlend(const MatGraphNode& blend, int depth, Value& out)
    {
        Value colors[8];
        unsigned folded = 0;
        const int n = approxFoldLayers(blend, depth, colors, folded);
        Value sum{};
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (!(folded & (1u << i)))
                continue;
            for (int c = 0; c < 4; ++c)
                sum[c] += colors[i][c];
            ++count;
        }
        if (count == 0)
            return false;
        for (int c = 0; c < 4; ++c)
            out[c] = sum[c] / static_cast<float>(count);
        return true;
    }

private:
    bool compute(int nodeId, int depth, Value& out)
    {
        const MatGraphNode* n = graph_.findNode(nodeId);
        if (!n)
            return false;
        const float* p = n->params;
        switch (n->type) {
        case T::ConstFloat:
        case T::ParamFloat:
        case T::ConstBool:
        case T::ParamBool:
            out = splat(p[0]);
            return true;
        case T::ConstColor:
        case T::ParamColor:
            out = {p[0], p[1], p[2], 1.0f};
            return true;
        case T::ConstVec2:
        case T::ParamVec2:
            out = {p[0], p[1], 0.0f, 0.0f};
            return true;
        case T::ConstVec4:
        case T::ParamVec4:
            out = {p[0], p[1], p[2], p[3]};
            return true;
        case T::ValueNoise:
        case T::Checker:
            out = splat(0.5f);
            return true;
        case T::Fbm:
        case T::NoiseTexture:
            out = splat(0.46875f);
            return true;
        case T::Reroute:
            return input(n->id, n->type, 0, depth + 1, out);
        case T::StaticSwitch:
            return input(n->id, n->type, switchIsOn(*n, switches_) ? 0 : 1, depth + 1, out);
        case T::LandscapeLayerBlend:
            return layerBlend(*n, depth, out);
        default:
            break;
        }
        if (!isOperator(n->type))
            return false;
        Value in[4] = {};
        const size_t inputCount = std::min<size_t>(matNodeDesc(n->type).inputs.size(), 4);
        for (size_t pin = 0; pin < inputCount; ++pin)
            if (!input(n->id, n->type, static_cast<int>(pin), depth + 1, in[pin]))
                return false;
        return applyOperator(n->type, in, out);
    }

    const MaterialGraph& graph_;
    const MatSwitchOverrides* switches_;
    std::map<std::pair<int, int>, std::optional<Value>> memo_;
};

// The node an input is fed from, passing through Reroute and Static Switch
// nodes; null without a link or after 32 steps.
const MatGraphNode* approxSource(const MaterialGraph& graph, int nodeId, int pin,
                                 const MatSwitchOverrides* switches)
{
    for (int step = 0; step < kMaxSourceSteps; ++step) {
        const MatGraphLink* link = firstLinkInto(graph, nodeId, pin);
        if (!link)
            return nullptr;
        const MatGraphNode* node = graph.findNode(link->srcNode);
        if (!node)
            return nullptr;
        if (node->type == T::Reroute) {
            nodeId = node->id;
            pin = 0;
        } else if (node->type == T::StaticSwitch) {
            nodeId = node->id;
            pin = switchIsOn(*node, switches) ? 0 : 1;
        } else {
            return node;
        }
    }
    return nullptr;
}

float outputDefault(int pin)
{
    return matNodeDesc(T::Output).inputs[static_cast<size_t>(pin)].defaultValue;
}

// An unlinked colour input takes the Output node's default; a linked one that
// does not fold keeps the starting colour.
void approxColor(Folder& folder, const MaterialGraph& graph, const MatGraphNode& output, int pin,
                 float color[3], std::string& param, const MatSwitchOverrides* switches)
{
    const MatGraphNode* source = approxSource(graph, output.id, pin, switches);
    if (source && (source->type == T::ParamColor || source->type == T::ParamVec4))
        param = source->payload;
    const MatGraphLink* link = firstLinkInto(graph, output.id, pin);
    if (!link) {
        std::fill(color, color + 3, outputDefault(pin));
        return;
    }
    Value folded;
    if (folder.node(link->srcNode, 0, folded))
        std::copy(folded.begin(), folded.begin() + 3, color);
}

void approxScalar(Folder& folder, const MaterialGraph& graph, const MatGraphNode& output, int pin,
                  float& value)
{
    const MatGraphLink* link = firstLinkInto(graph, output.id, pin);
    if (!link) {
        value = outputDefault(pin);
        return;
    }
    Value folded;
    if (folder.node(link->srcNode, 0, folded))
        value = folded[0];
}

} // namespace

namespace {
// Runs one fold on a fresh folder; `out` is written only on success.
template <typename Fold>
bool foldOnce(const MaterialGraph& graph, const MatSwitchOverrides* switches, float out[4], Fold fold)
{
    Folder folder(graph, switches);
    Value value;
    if (!fold(folder, value))
        return false;
    std::copy(value.begin(), value.end(), out);
    return true;
}
} // namespace

bool approxFoldNode(const MaterialGraph& graph, int nodeId, int depth, float out[4],
                    const MatSwitchOverrides* switches)
{
    return foldOnce(graph, switches, out,
                    [&](Folder& folder, Value& value) { return folder.node(nodeId, depth, value); });
}

bool approxFoldInput(const MaterialGraph& graph, int nodeId, MatNodeType type, int pin, int depth,
                     float out[4], const MatSwitchOverrides* switches)
{
    return foldOnce(graph, switches, out, [&](Folder& folder, Value& value) {
        return folder.input(nodeId, type, pin, depth, value);
    });
}

bool approxFoldLayerBlend(const MaterialGraph& graph, const MatGraphNode& node, int depth, float out[4],
                          const MatSwitchOverrides* switches)
{
    return foldOnce(graph, switches, out,
                    [&](Folder& folder, Value& value) { return folder.layerBlend(node, depth, value); });
}

MatApproxSurface matGraphApproxSurface(const MaterialGraph& graph, const MatSwitchOverrides* switches)
{
    MatApproxSurface result;
    const auto output = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                     [](const MatGraphNode& n) { return n.type == T::Output; });
    if (output == graph.nodes.end())
        return result;
    Folder folder(graph, switches);
    approxColor(folder, graph, *output, 0, result.baseColor, result.baseColorParam, switches);
    approxColor(folder, graph, *output, 4, result.emissive, result.emissiveParam, switches);

    const MatGraphNode* source = approxSource(graph, output->id, 0, switches);
    if (source && source->type == T::LandscapeLayerBlend) {
        Value colors[8];
        unsigned folded = 0;
        const int n = folder.approxFoldLayers(*source, 0, colors, folded);
        result.layerCount = folded ? n : 0;
        for (int i = 0; i < result.layerCount; ++i) {
            const float* color = (folded & (1u << i)) ? colors[i].data() : result.baseColor;
            std::copy(color, color + 3, result.layerColors[i]);
        }
    }
    approxScalar(folder, graph, *output, 1, result.metallic);
    approxScalar(folder, graph, *output, 3, result.roughness);
    return result;
}

} // namespace KE
