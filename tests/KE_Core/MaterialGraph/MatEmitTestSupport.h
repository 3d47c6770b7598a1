#pragma once
// A material graph with an emission context around it, for calling one node
// emitter directly the way the generator does: a fresh context, the top-level
// scope, and the variable "n7" unless a test names another.

#include "MatGenTestGraph.h"
#include "MaterialGraph/MatEmitters.h"

#include <string>
#include <vector>

namespace KE::test {

struct EmitFixture : MatGraphBuilder {
    EmitCtx ctx;
    Scope scope{&graph, "", nullptr, nullptr};

    EmitterRun run(MatNodeEmitter emitter, int id, const std::string& var = "n7")
    {
        EmitterRun r;
        r.handled = emitter(ctx, scope, node(id), var, r.code, r.outs);
        return r;
    }
};

} // namespace KE::test
