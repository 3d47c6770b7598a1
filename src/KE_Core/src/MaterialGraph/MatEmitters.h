#pragma once
// The emitters of the texture bombing, landscape layer blend, arithmetic,
// logic and channel, procedural pattern, flow (function interface, function
// calls, reroutes, static switches), interface, wind sway and water ripple
// node families. Each follows the MatNodeEmitter contract and is installed in
// the generator's dispatch table by its own file.

#include "MaterialGraph/MatEmit.h"

#include <string>
#include <vector>

namespace KE {

bool emitBombNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                  std::string& code, std::vector<std::string>& outs);
bool emitLayerBlendNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                        std::string& code, std::vector<std::string>& outs);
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

bool emitWindSwayNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                      std::string& code, std::vector<std::string>& outs);
bool emitWaterNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, const std::string& var,
                   std::string& code, std::vector<std::string>& outs);

// The shared triangle-lattice statement of the bombing nodes. Appends, unless
// an earlier request of this generation had the same key (scope, UV and cell
// expressions, the node's normalised rotation, sharpness and seed, and the
// variants form), the declarations and the keBombGrid (or, with `variants`,
// keBombGridV) call that fill "<P>t0..t2", "<P>r0..r2", "<P>w" (and "<P>s"),
// then the UV derivatives "<P>dx", "<P>dy" (zero outside the fragment stage).
// Returns the prefix P ("n<counter>_g"); sets needsBombGrid or needsBombGridV.
std::string bombGrid(EmitCtx& ctx, const Scope& scope, const std::string& uv, const std::string& cell,
                     const MatGraphNode& node, std::string& code, bool variants);
// A node value as the unsigned seed text of the bombing functions: clamped to
// +-2e9, rounded half away from zero, its low 32 bits and "u" (-1 -> "4294967295u").
std::string bombSeedText(float value);

// Builds a one-statement node from a template in which "{v}" stands for the
// variable and "{Pin}" for the expression of the input pin of that name. Every
// input of the kind is requested once, in its own pin type, from the last pin
// to the first: requesting emits the sources' statements, so later pins'
// sources come first in the body.
std::string emitTemplateStatement(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node,
                                  const std::string& var, const char* pattern);

} // namespace KE
