#include "MaterialGraph/MaterialGraph.h"

#include <algorithm>
#include <limits>

namespace KE {
namespace {

struct InitialValues {
    float params[4];
    const char* payload;
};

// Initial values and payload of a freshly added node; every kind not listed
// starts with zeros and an empty payload.
InitialValues initialValues(MatNodeType type)
{
    using T = MatNodeType;
    switch (type) {
    case T::Output:
        return {{1, 0, 0.5f, 0}, ""};
    case T::ConstFloat:
        return {{1, 0, 0, 0}, ""};
    case T::ConstColor:
        return {{0.8f, 0.8f, 0.8f, 0}, ""};
    case T::UV:
        return {{1, 1, 0, 0}, ""};
    case T::Fresnel:
        return {{3, 0, 0, 0}, ""};
    case T::ParamFloat:
        return {{1, 0, 0, 0}, "MyParam"};
    case T::ParamColor:
        return {{0.8f, 0.8f, 0.8f, 0}, "MyColor"};
    case T::FnInput:
        return {{2, 0, 0, 0}, "In"};
    case T::FnOutput:
        return {{2, 0, 0, 0}, "Out"};
    case T::ConstBool:
        return {{1, 0, 0, 0}, ""};
    case T::ParamVec2:
        return {{0, 0, 0, 0}, "MyVec2"};
    case T::ParamVec4:
        return {{0, 0, 0, 0}, "MyVec4"};
    case T::ParamBool:
        return {{1, 0, 0, 0}, "MyBool"};
    case T::NoiseTexture:
        return {{6, 0, 0, 0}, ""};
    case T::StaticSwitch:
        return {{1, 0, 0, 0}, "MySwitch"};
    case T::NormalMapSample:
    case T::NormalMapArraySample:
        return {{1, 0, 0, 0}, ""};
    case T::LandscapeLayerBlend:
        return {{0, 0, 0, 0}, "Layer 1\nLayer 2"};
    case T::TextureBombSample:
    case T::TextureArrayBombSample:
        return {{1, 7, 0, 0}, ""};
    case T::NormalMapBombSample:
    case T::NormalMapArrayBombSample:
        return {{1, 7, 0, 1}, ""};
    default:
        return {{0, 0, 0, 0}, ""};
    }
}

bool pinOutOfRange(int pin, size_t count)
{
    return pin < 0 || static_cast<size_t>(pin) >= count;
}

} // namespace

int MaterialGraph::addNode(MatNodeType type, float nodeX, float nodeY)
{
    MatGraphNode node;
    node.type = type;
    const InitialValues init = initialValues(type);
    std::copy(std::begin(init.params), std::end(init.params), node.params);
    node.payload = init.payload;
    node.x = nodeX;
    node.y = nodeY;
    node.id = nextId;
    // At the top of the id range the counter stays put rather than overflowing.
    if (nextId < std::numeric_limits<int32_t>::max())
        ++nextId;
    nodes.push_back(std::move(node));
    return nodes.back().id;
}

MatGraphNode* MaterialGraph::findNode(int id)
{
    auto it = std::find_if(nodes.begin(), nodes.end(), [id](const MatGraphNode& n) { return n.id == id; });
    return it == nodes.end() ? nullptr : &*it;
}

const MatGraphNode* MaterialGraph::findNode(int id) const
{
    return const_cast<MaterialGraph*>(this)->findNode(id);
}

bool MaterialGraph::connect(int srcNode, int srcPin, int dstNode, int dstPin)
{
    if (srcNode == dstNode || nodes.empty())
        return false;
    const MatGraphNode* src = findNode(srcNode);
    const MatGraphNode* dst = findNode(dstNode);
    if (!src || !dst)
        return false;
    if (src->type != MatNodeType::FunctionCall &&
        pinOutOfRange(srcPin, matNodeDesc(src->type).outputs.size()))
        return false;
    if (dst->type == MatNodeType::LandscapeLayerBlend) {
        if (pinOutOfRange(dstPin, matLandscapeLayerNames(dst->payload).size()))
            return false;
    } else if (dst->type != MatNodeType::FunctionCall &&
               pinOutOfRange(dstPin, matNodeDesc(dst->type).inputs.size())) {
        return false;
    }
    disconnectInput(dstNode, dstPin);
    links.push_back({srcNode, srcPin, dstNode, dstPin});
    return true;
}

void MaterialGraph::disconnectInput(int dstNode, int dstPin)
{
    std::erase_if(links, [&](const MatGraphLink& l) { return l.dstNode == dstNode && l.dstPin == dstPin; });
}

void MaterialGraph::removeNode(int id)
{
    const MatGraphNode* node = findNode(id);
    if (!node || node->type == MatNodeType::Output)
        return;
    std::erase_if(links, [id](const MatGraphLink& l) { return l.srcNode == id || l.dstNode == id; });
    std::erase_if(nodes, [id](const MatGraphNode& n) { return n.id == id; });
}

MaterialGraph MaterialGraph::makeDefault()
{
    MaterialGraph g;
    const int output = g.addNode(MatNodeType::Output, 380.0f, 120.0f);
    const int color = g.addNode(MatNodeType::ConstColor, 80.0f, 120.0f);
    g.connect(color, 0, output, 0);
    return g;
}

MaterialGraph MaterialGraph::makeDefaultFunction()
{
    MaterialGraph g;
    const int in = g.addNode(MatNodeType::FnInput, 80.0f, 120.0f);
    const int out = g.addNode(MatNodeType::FnOutput, 380.0f, 120.0f);
    g.connect(in, 0, out, 0);
    return g;
}

MatPinType matFunctionPinType(float value)
{
    // Truncation toward zero lands in 0..3 exactly for values in (-1, 4); NaN fails both tests.
    if (!(value > -1.0f && value < 4.0f))
        return MatPinType::Vec3;
    return static_cast<MatPinType>(static_cast<int>(value));
}

std::vector<const MatGraphNode*> fnInterfaceNodes(const MaterialGraph& function, MatNodeType kind)
{
    std::vector<const MatGraphNode*> nodes;
    for (const auto& n : function.nodes)
        if (n.type == kind)
            nodes.push_back(&n);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const MatGraphNode* a, const MatGraphNode* b) { return a->id < b->id; });
    return nodes;
}

void matFunctionPins(const MaterialGraph& function, std::vector<MatPinDesc>& inputs,
                     std::vector<MatPinDesc>& outputs)
{
    inputs.clear();
    outputs.clear();
    for (const MatGraphNode* n : fnInterfaceNodes(function, MatNodeType::FnInput)) {
        const float def = n->params[2] >= 0.5f ? n->params[1] : 0.5f;
        inputs.push_back({n->payload.c_str(), matFunctionPinType(n->params[0]), def});
    }
    for (const MatGraphNode* n : fnInterfaceNodes(function, MatNodeType::FnOutput))
        outputs.push_back({n->payload.c_str(), matFunctionPinType(n->params[0]), 0.0f});
}

} // namespace KE
