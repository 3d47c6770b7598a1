#include "MaterialGraph/ParticleGraph.h"

#include <algorithm>
#include <limits>

namespace KE {
namespace {

using T = ParticleNodeType;
constexpr ParticlePinType F = ParticlePinType::Float;
constexpr ParticlePinType V3 = ParticlePinType::Vec3;

std::vector<ParticleNodeDesc> buildRegistry()
{
    const std::vector<ParticlePinDesc> none;
    const std::vector<ParticlePinDesc> outFloat = {{"Out", F}};
    const std::vector<ParticlePinDesc> outVec3 = {{"Out", V3}};
    // Links store input indices, so this order is part of the stored format.
    const std::vector<ParticlePinDesc> emitterInputs = {
        {"Emit Rate", F, 10.0f},        {"Lifetime Min", F, 1.0f},      {"Lifetime Max", F, 2.0f},
        {"Start Size", F, 0.3f},        {"End Size", F, 0.0f},          {"Start Color", V3, 1.0f},
        {"End Color", V3, 1.0f},        {"Start Alpha", F, 1.0f},       {"End Alpha", F, 0.0f},
        {"Initial Velocity", V3, 0.0f}, {"Velocity Spread", F, 0.5f},   {"Gravity", V3, 0.0f},
        {"Max Particles", F, 100.0f},   {"Looping", F, 1.0f},           {"Collision Enabled", F, 0.0f},
        {"Restitution", F, 0.4f},       {"Kill On Collision", F, 0.0f},
    };
    return {
        {T::EmitterOutput, "Emitter Output", emitterInputs, none, 0},
        {T::ConstFloat, "Const Float", none, outFloat, 1},
        {T::ConstVec3, "Const Vec3", none, outVec3, 3},
        {T::ConstColor, "Const Color", none, outVec3, 3},
        {T::RandomRange, "Random Range", none, outFloat, 2},
        {T::Add, "Add", {{"A", V3, 0.0f}, {"B", V3, 0.0f}}, outVec3, 0},
        {T::Multiply, "Multiply", {{"A", V3, 1.0f}, {"B", V3, 1.0f}}, outVec3, 0},
        {T::Lerp, "Lerp", {{"A", V3, 0.0f}, {"B", V3, 1.0f}, {"Alpha", F, 0.5f}}, outVec3, 0},
    };
}

// The parameters a freshly added node starts with.
void initialParams(ParticleNodeType type, float (&params)[4])
{
    static constexpr float kZero[4] = {0, 0, 0, 0};
    static constexpr float kConstFloat[4] = {1, 0, 0, 0};
    static constexpr float kConstColor[4] = {1, 1, 1, 0};
    static constexpr float kRandomRange[4] = {0, 1, 0, 0};
    const float* init = kZero;
    switch (type) {
    case T::ConstFloat:
        init = kConstFloat;
        break;
    case T::ConstColor:
        init = kConstColor;
        break;
    case T::RandomRange:
        init = kRandomRange;
        break;
    default:
        break;
    }
    std::copy(init, init + 4, params);
}

bool pinOutOfRange(int pin, size_t count)
{
    return pin < 0 || static_cast<size_t>(pin) >= count;
}

} // namespace

const std::vector<ParticleNodeDesc>& particleNodeRegistry()
{
    static const std::vector<ParticleNodeDesc> registry = buildRegistry();
    return registry;
}

const ParticleNodeDesc& particleNodeDesc(ParticleNodeType type)
{
    const auto& reg = particleNodeRegistry();
    const auto it =
        std::find_if(reg.begin(), reg.end(), [type](const ParticleNodeDesc& d) { return d.type == type; });
    return it == reg.end() ? reg.front() : *it;
}

const ParticleNodeDesc* particleNodeDescByName(const std::string& name)
{
    for (const auto& d : particleNodeRegistry())
        if (name == d.name)
            return &d;
    return nullptr;
}

int ParticleGraph::addNode(ParticleNodeType type, float nodeX, float nodeY)
{
    ParticleGraphNode node;
    node.id = nextId;
    node.type = type;
    initialParams(type, node.params);
    node.x = nodeX;
    node.y = nodeY;
    // At the top of the id range the counter stays put rather than overflowing.
    if (nextId < std::numeric_limits<int32_t>::max())
        ++nextId;
    nodes.push_back(node);
    return node.id;
}

ParticleGraphNode* ParticleGraph::findNode(int id)
{
    auto it =
        std::find_if(nodes.begin(), nodes.end(), [id](const ParticleGraphNode& n) { return n.id == id; });
    return it == nodes.end() ? nullptr : &*it;
}

const ParticleGraphNode* ParticleGraph::findNode(int id) const
{
    return const_cast<ParticleGraph*>(this)->findNode(id);
}

bool ParticleGraph::connect(int srcNode, int srcPin, int dstNode, int dstPin)
{
    if (srcNode == dstNode)
        return false;
    const ParticleGraphNode* src = findNode(srcNode);
    const ParticleGraphNode* dst = findNode(dstNode);
    if (!src || !dst)
        return false;
    if (pinOutOfRange(srcPin, particleNodeDesc(src->type).outputs.size()) ||
        pinOutOfRange(dstPin, particleNodeDesc(dst->type).inputs.size()))
        return false;
    disconnectInput(dstNode, dstPin);
    links.push_back({srcNode, srcPin, dstNode, dstPin});
    return true;
}

void ParticleGraph::disconnectInput(int dstNode, int dstPin)
{
    std::erase_if(links,
                  [&](const ParticleGraphLink& l) { return l.dstNode == dstNode && l.dstPin == dstPin; });
}

void ParticleGraph::removeNode(int id)
{
    const ParticleGraphNode* node = findNode(id);
    if (!node || node->type == ParticleNodeType::EmitterOutput)
        return;
    std::erase_if(links, [id](const ParticleGraphLink& l) { return l.srcNode == id || l.dstNode == id; });
    std::erase_if(nodes, [id](const ParticleGraphNode& n) { return n.id == id; });
}

ParticleGraph ParticleGraph::makeDefault()
{
    ParticleGraph g;
    g.addNode(ParticleNodeType::EmitterOutput, 300.0f, 120.0f);
    return g;
}

} // namespace KE
