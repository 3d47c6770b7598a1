#pragma once
// Small helpers for building material graphs and emission contexts in tests.

#include "MaterialGraph/MatEmit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace KE::test {

// A graph with an Output node (id 1); add() and link() build the rest.
struct MatGraphBuilder {
    MaterialGraph graph;
    int output = 0;

    MatGraphBuilder() { output = graph.addNode(MatNodeType::Output, 0, 0); }

    // A node of the kind; `params` replaces the first values, `payload` the string.
    int add(MatNodeType type, std::initializer_list<float> params = {}, const std::string& payload = {})
    {
        const int id = graph.addNode(type, 0, 0);
        MatGraphNode* node = graph.findNode(id);
        int i = 0;
        for (float p : params)
            node->params[i++] = p;
        if (!payload.empty())
            node->payload = payload;
        return id;
    }

    void link(int src, int srcPin, int dst, int dstPin)
    {
        EXPECT_TRUE(graph.connect(src, srcPin, dst, dstPin))
            << src << ":" << srcPin << " -> " << dst << ":" << dstPin;
    }

    MatGraphNode& node(int id) { return *graph.findNode(id); }
    MatGraphNode& out() { return node(output); }
};

// Runs one registered emitter on a node, as emitNode would with the variable `var`.
struct EmitterRun {
    bool handled = false;
    std::string code;
    std::vector<std::string> outs;
};

inline EmitterRun runEmitter(MatEmitterSlot slot, EmitCtx& ctx, const Scope& scope, const MatGraphNode& node,
                             const std::string& var = "n7")
{
    EmitterRun run;
    const MatNodeEmitter emitter = matEmitter(slot);
    EXPECT_NE(emitter, nullptr);
    if (emitter)
        run.handled = emitter(ctx, scope, node, var, run.code, run.outs);
    return run;
}

// Replaces one family's emitter for the life of the object (this test process only).
class ScopedEmitter {
public:
    ScopedEmitter(MatEmitterSlot slot, MatNodeEmitter emitter) : slot_(slot), saved_(matEmitter(slot))
    {
        registerMatEmitter(slot, emitter);
    }
    ~ScopedEmitter() { registerMatEmitter(slot_, saved_); }
    ScopedEmitter(const ScopedEmitter&) = delete;
    ScopedEmitter& operator=(const ScopedEmitter&) = delete;

private:
    MatEmitterSlot slot_;
    MatNodeEmitter saved_;
};

} // namespace KE::test
