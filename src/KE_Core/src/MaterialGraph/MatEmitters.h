#pragma once
// The emitters of the arithmetic, logic and channel, procedural pattern, flow
// (function interface, function calls, reroutes, static switches) and
// interface node families. Each follows the MatNodeEmitter contract and is
// installed in the generator's dispatch table by its own file.

#include "MaterialGraph/MatEmit.h"

#include <string>
#include <vector>

namespace KE {

bool emitMathNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& outs);
bool emitLogicNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                   std::string& code, std::vector<std::string>& outs);
bool emitPatternNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                     std::string& code, std::vector<std::string>& outs);
bool emitFlowNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& outs);
bool emitUiNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                std::string& code, std::vector<std::string>& outs);

// Builds a one-statement node from a template in which "{v}" stands for the
// variable and "{Pin}" for the expression of the input pin of that name. Every
// input of the kind is requested once, in its own pin type, from the last pin
// to the first: requesting emits the sources' statements, so later pins'
// sources come first in the body.
std::string emitTemplateStatement(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node,
                                  const std::string& var, const char* pattern);

} // namespace KE
