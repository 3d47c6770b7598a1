#pragma once
// KE::ParticleGraph — a particle effect as a small node graph. One "Emitter
// Output" node takes the settings of an emitter on its inputs; constant,
// random and arithmetic nodes feed them. The graph is a plain value: its
// holder (an asset, an editor document, a tool) serialises edits and reads.
//
// The editing operations keep three rules: an input has at most one link, no
// link joins a node to itself, and ids are never reused because `nextId` only
// grows. A graph read from JSON may break them; evaluation tolerates that.

#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

enum class ParticleNodeType : uint8_t {
    EmitterOutput = 0,
    ConstFloat = 1,
    ConstVec3 = 2,
    ConstColor = 3,
    RandomRange = 4,
    Add = 5,
    Multiply = 6,
    Lerp = 7,
};

enum class ParticlePinType : uint8_t { Float = 0, Vec3 = 1 };

struct ParticlePinDesc {
    const char* name = "";
    ParticlePinType type = ParticlePinType::Float;
    float defaultValue = 0.0f; // an unlinked input's value, in every component
};

struct ParticleNodeDesc {
    ParticleNodeType type = ParticleNodeType::EmitterOutput;
    const char* name = ""; // display name, also the kind's name in JSON
    std::vector<ParticlePinDesc> inputs;
    std::vector<ParticlePinDesc> outputs;
    int32_t paramCount = 0; // how many of a node's four parameters the kind uses
};

struct ParticleGraphNode {
    int32_t id = 0;
    ParticleNodeType type = ParticleNodeType::EmitterOutput;
    // Const Float: value in [0]. Const Vec3 / Const Color: [0..2]. Random
    // Range: minimum [0], maximum [1]. [3] is stored but no kind reads it.
    float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float x = 0.0f; // canvas position
    float y = 0.0f;
    UUID meshId; // slots of the node; only the evaluated Emitter Output's count
    UUID matId;

    friend bool operator==(const ParticleGraphNode&, const ParticleGraphNode&) = default;
};

// From output `srcPin` of `srcNode` to input `dstPin` of `dstNode`.
struct ParticleGraphLink {
    int32_t srcNode = 0;
    int32_t srcPin = 0;
    int32_t dstNode = 0;
    int32_t dstPin = 0;

    friend bool operator==(const ParticleGraphLink&, const ParticleGraphLink&) = default;
};

struct ParticleGraph {
    std::vector<ParticleGraphNode> nodes; // insertion order
    std::vector<ParticleGraphLink> links; // insertion order
    int32_t nextId = 1;

    // Appends a node with id `nextId` (which then grows), the kind's
    // parameter defaults, position (x, y) and empty slots; returns the id.
    // Any type value is accepted.
    int addNode(ParticleNodeType type, float x, float y);
    // The first node with the id, or null.
    ParticleGraphNode* findNode(int id);
    const ParticleGraphNode* findNode(int id) const;
    // Feeds input `dstPin` of `dstNode` from output `srcPin` of `srcNode`,
    // replacing any link into that input (the new link goes last). False,
    // graph unchanged, when a node is missing, a pin is outside its kind's
    // pins, or a node would feed itself. Neither pin types nor cycles are
    // checked.
    bool connect(int srcNode, int srcPin, int dstNode, int dstPin);
    // Removes every link into the input; the other links keep their order.
    void disconnectInput(int dstNode, int dstPin);
    // Removes the node(s) with the id and every link touching the id. The
    // Emitter Output node, or an id no node has, leaves the graph unchanged.
    void removeNode(int id);

    // One Emitter Output node, id 1, at (300, 120); `nextId` 2, no links.
    // Holders start from this graph before reading an asset's text.
    static ParticleGraph makeDefault();
};

// The eight kinds in type order. Built once on first use; safe from any thread.
const std::vector<ParticleNodeDesc>& particleNodeRegistry();
// The descriptor of a kind; a value no kind has gives the Emitter Output's.
const ParticleNodeDesc& particleNodeDesc(ParticleNodeType type);
// Exact (case-sensitive) name lookup; null when no kind has the name.
const ParticleNodeDesc* particleNodeDescByName(const std::string& name);

} // namespace KE
