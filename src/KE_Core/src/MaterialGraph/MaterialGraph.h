#pragma once
// KE::MaterialGraph — the in-memory form of a material or material function:
// nodes, the links feeding node outputs into node inputs, and canvas comments.
// The editing operations never reuse a node id and feed an input from at most
// one link; graphs read from JSON may break those rules and are accepted as read.

#include "MaterialGraph/MatNodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// Tessellation of the Output node: the largest factor, the distances (metres)
// over which it fades out, and the largest displacement (metres).
struct MatTessSettings {
    float maxFactor = 8.0f;
    float fadeNear = 5.0f;
    float fadeFar = 40.0f;
    float maxDisplacement = 0.1f;
};

struct MatGraphNode {
    int32_t id = 0;
    MatNodeType type = MatNodeType::ConstFloat;
    float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string payload;
    float x = 0.0f;
    float y = 0.0f;
    std::string group;   // panel group of a parameter node
    std::string tooltip; // tooltip of a parameter node
    MatTessSettings tess;
};

struct MatGraphLink {
    int32_t srcNode = 0;
    int32_t srcPin = 0;
    int32_t dstNode = 0;
    int32_t dstPin = 0;

    friend bool operator==(const MatGraphLink&, const MatGraphLink&) = default;
};

struct MatGraphComment {
    int32_t id = 0;
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float w = 260.0f;
    float h = 180.0f;
};

struct MaterialGraph {
    std::vector<MatGraphNode> nodes;
    std::vector<MatGraphLink> links;
    std::vector<MatGraphComment> comments;
    int32_t nextId = 1;

    // Adds a node with the kind's initial values; returns its new id.
    int addNode(MatNodeType type, float x, float y);
    // The first node with the id, or null.
    MatGraphNode* findNode(int id);
    const MatGraphNode* findNode(int id) const;
    // Feeds (dstNode, dstPin) from (srcNode, srcPin), replacing any link into
    // that input; false (graph unchanged) when a node or pin does not exist or
    // a node would feed itself.
    bool connect(int srcNode, int srcPin, int dstNode, int dstPin);
    void disconnectInput(int dstNode, int dstPin);
    // Removes the node(s) with the id and their links; never an Output node.
    void removeNode(int id);

    // A material: an Output node fed by a grey Color node.
    static MaterialGraph makeDefault();
    // A material function: one Function Input wired to one Function Output.
    static MaterialGraph makeDefaultFunction();
};

// The value type of a Function Input or Function Output node's p[0], truncated
// toward zero; anything outside 0..3 (NaN included) is Vec3.
MatPinType matFunctionPinType(float value);

// A function graph's Function Input (or Function Output) nodes in interface
// order, ascending id: entry k is pin k of the function.
std::vector<const MatGraphNode*> fnInterfaceNodes(const MaterialGraph& function, MatNodeType kind);

// The interface a Material Function node shows for the function graph: its
// inputs and outputs in ascending node-id order. The pin names point into the
// function graph's payloads and live only as long as that graph is unchanged.
void matFunctionPins(const MaterialGraph& function, std::vector<MatPinDesc>& inputs,
                     std::vector<MatPinDesc>& outputs);

} // namespace KE
