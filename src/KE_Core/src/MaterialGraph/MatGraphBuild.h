#pragma once
// Building the engine's own material graphs in code: a node added with its
// leading parameters and payload, and its inputs linked at once.

#include "MaterialGraph/MaterialGraph.h"

#include <initializer_list>
#include <string>

namespace KE {

// One output pin of a node; node 0 leaves the input it is given for unlinked.
struct MatSrc {
    MatSrc(int n, int p = 0) : node(n), pin(p) {}
    int node;
    int pin;
};

// Adds a node at (x, y) with the kind's initial values, then overwrites the
// first parameters with `params` and, when given, the payload; links
// `inputs[i]` into input pin i in ascending order. Returns the new id.
inline int matBuildNode(MaterialGraph& graph, MatNodeType type, float x, float y,
                        std::initializer_list<float> params, const char* payload,
                        std::initializer_list<MatSrc> inputs)
{
    const int id = graph.addNode(type, x, y);
    MatGraphNode& node = *graph.findNode(id);
    int i = 0;
    for (float p : params) {
        if (i < 4)
            node.params[i++] = p;
    }
    if (payload)
        node.payload = payload;
    int pin = 0;
    for (const MatSrc& src : inputs) {
        if (src.node)
            graph.connect(src.node, src.pin, id, pin);
        ++pin;
    }
    return id;
}

} // namespace KE
