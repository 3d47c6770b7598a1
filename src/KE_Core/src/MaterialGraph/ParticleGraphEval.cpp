#include "MaterialGraph/ParticleGraphEval.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace KE {
namespace {

using T = ParticleNodeType;

// Depths 0 to 32 follow links; depth 33 reads defaults.
constexpr int kMaxDepth = 32;

// Input reads one evaluation may make. A shared subgraph is evaluated once per
// path that reaches it (each path draws its own random values), so a chain of
// nodes that each read the one before twice doubles the work per level; real
// graphs stay far below this, a crafted one would otherwise run for hours.
constexpr int kMaxInputReads = 1 << 20;

// The Emitter Output inputs, by pin index.
enum EmitterInput : int {
    EmitRate,
    LifetimeMin,
    LifetimeMax,
    StartSize,
    EndSize,
    StartColor,
    EndColor,
    StartAlpha,
    EndAlpha,
    InitialVelocity,
    VelocitySpread,
    Gravity,
    MaxParticles,
    Looping,
    CollisionEnabled,
    Restitution,
    KillOnCollision,
};

class Evaluator {
public:
    Evaluator(const ParticleGraph& graph, std::mt19937& rng) : graph_(graph), rng_(rng) {}

    // Input `pin` of the node(s) with id `nodeId`, reached at `depth`; the
    // ids of the nodes being evaluated up to this one are path_[0..depth].
    glm::vec3 input(int32_t nodeId, int pin, int depth)
    {
        const float def = inputDefault(nodeId, pin);
        if (depth > kMaxDepth || ++reads_ > kMaxInputReads)
            return glm::vec3(def);
        const ParticleGraphLink* link = linkInto(nodeId, pin);
        if (!link)
            return glm::vec3(def);
        const ParticleGraphNode* src = graph_.findNode(link->srcNode);
        if (!src)
            return glm::vec3(0.0f); // dangling link
        const float* p = src->params;
        switch (src->type) {
        case T::ConstFloat:
            return glm::vec3(p[0]);
        case T::ConstVec3:
        case T::ConstColor:
            return glm::vec3(p[0], p[1], p[2]);
        case T::RandomRange:
            return glm::vec3(draw(p[0], p[1]));
        case T::Add:
        case T::Multiply:
        case T::Lerp:
            return operation(*src, depth, def);
        default:
            return glm::vec3(0.0f);
        }
    }

    // The ids on the path start with the node whose inputs are read at depth 0.
    void beginAt(int32_t nodeId) { path_[0] = nodeId; }

private:
    float inputDefault(int32_t nodeId, int pin) const
    {
        const ParticleGraphNode* node = graph_.findNode(nodeId);
        // No node with the id: the kind counts as Const Float, which has no inputs.
        if (!node)
            return 0.0f;
        const auto& inputs = particleNodeDesc(node->type).inputs;
        return pin >= 0 && static_cast<size_t>(pin) < inputs.size()
                   ? inputs[static_cast<size_t>(pin)].defaultValue
                   : 0.0f;
    }

    // The first link into the input: graphs read from JSON may hold several.
    const ParticleGraphLink* linkInto(int32_t nodeId, int pin) const
    {
        const auto it =
            std::find_if(graph_.links.begin(), graph_.links.end(),
                         [&](const ParticleGraphLink& l) { return l.dstNode == nodeId && l.dstPin == pin; });
        return it == graph_.links.end() ? nullptr : &*it;
    }

    bool onPath(int32_t nodeId, int depth) const
    {
        return std::find(path_.begin(), path_.begin() + depth + 1, nodeId) != path_.begin() + depth + 1;
    }

    // Add, Multiply or Lerp feeding an input at `depth` whose default is
    // `def`. A node already on the path (a cycle) gives that default: the
    // depth limit alone would end the cycle only after exponentially many
    // evaluations, since each of these nodes reads two or three inputs.
    glm::vec3 operation(const ParticleGraphNode& node, int depth, float def)
    {
        if (onPath(node.id, depth))
            return glm::vec3(def);
        path_[static_cast<size_t>(depth) + 1] = node.id;
        const int next = depth + 1;
        const glm::vec3 a = input(node.id, 0, next);
        const glm::vec3 b = input(node.id, 1, next);
        if (node.type == T::Add)
            return a + b;
        if (node.type == T::Multiply)
            return a * b;
        const float t = input(node.id, 2, next).x;
        return a + (b - a) * t;
    }

    // One generator output y; u = y * 2^-32 in single precision (it can round
    // up to 1); r = (max - min) * u + min as one fused multiply-add.
    float draw(float lo, float hi)
    {
        const auto y = static_cast<uint32_t>(rng_());
        const float u = static_cast<float>(y) * 0x1p-32f;
        return std::fma(hi - lo, u, lo);
    }

    const ParticleGraph& graph_;
    std::mt19937& rng_;
    std::array<int32_t, kMaxDepth + 2> path_{};
    int reads_ = 0;
};

// Rounded half away from zero; negative and NaN give 0, values beyond the
// 32-bit range the largest count.
int32_t particleCount(float value)
{
    const float r = std::round(value);
    if (!(r > 0.0f))
        return 0;
    if (r >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

} // namespace

ParticleEmitterConfig evaluateParticleGraph(const ParticleGraph& graph, std::mt19937& rng)
{
    ParticleEmitterConfig c;
    const auto out = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                  [](const ParticleGraphNode& n) { return n.type == T::EmitterOutput; });
    if (out == graph.nodes.end())
        return c;
    Evaluator eval(graph, rng);
    eval.beginAt(out->id);
    // Inputs are read in index order: the order of random draws depends on it.
    auto in = [&](int pin) { return eval.input(out->id, pin, 0); };
    c.emitRate = in(EmitRate).x;
    c.lifetimeMin = in(LifetimeMin).x;
    c.lifetimeMax = in(LifetimeMax).x;
    c.startSize = in(StartSize).x;
    c.endSize = in(EndSize).x;
    c.startColor = in(StartColor);
    c.endColor = in(EndColor);
    c.startAlpha = in(StartAlpha).x;
    c.endAlpha = in(EndAlpha).x;
    c.initialVelocity = in(InitialVelocity);
    c.velocitySpread = in(VelocitySpread).x;
    c.gravity = in(Gravity);
    c.maxParticles = particleCount(in(MaxParticles).x);
    c.looping = in(Looping).x > 0.5f;
    c.collisionEnabled = in(CollisionEnabled).x > 0.5f;
    c.restitution = in(Restitution).x;
    c.killOnCollision = in(KillOnCollision).x > 0.5f;
    c.meshId = out->meshId;
    c.matId = out->matId;
    return c;
}

} // namespace KE
