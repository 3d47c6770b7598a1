#pragma once
// The emission state of one material code generation and the contract every
// node emitter follows. The generator walks the graph from the Output node and
// offers each node to the emitters in a fixed order (MatEmitterSlot); the first
// that accepts writes the node's statement. Emitters read their inputs only
// through inputExpr, ask for shared GLSL functions by setting the context's
// flags, and take parameter and texture slots through paramSlot and
// textureSampler.

#include "MaterialGraph/MatShaderGen.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KE {

// Where a node is emitted. Keys: "" fragment stage, "vs" vertex stage (World
// Position Offset), "ds" domain stage (Displacement); inside a material
// function the calling scope's key + "/" + the calling node's id.
struct Scope {
    const MaterialGraph* graph = nullptr;
    std::string key;
    const Scope* parent = nullptr;          // the caller of a function scope
    const MatGraphNode* callNode = nullptr; // the Material Function node that opened it
};

// Node and input-link lookup of one graph, built on first use in a generation
// and rebuilt when the graph's lists have grown or moved since.
struct MatGraphLookup {
    const MatGraphNode* nodeData = nullptr;
    size_t nodeCount = 0;
    const MatGraphLink* linkData = nullptr;
    size_t linkCount = 0;
    std::unordered_map<int32_t, const MatGraphNode*> nodes;   // first node of each id
    std::unordered_map<uint64_t, const MatGraphLink*> inputs; // (node, pin) -> first link into it
};

// The state of one generation; nothing outlives the call.
struct EmitCtx {
    // One deferred if/else block per condition key.
    struct GuardBlock {
        std::string condition;    // GLSL float expression, true at >= 0.5
        std::string declarations; // lines before the if
        std::string whenTrue;
        std::string whenFalse;
    };

    std::string body; // statements of main(), each "    " + statement + "\n"
    std::unordered_map<std::string, std::string> exprCache; // "key:node:pin" -> expression
    std::unordered_set<std::string> inProgress;             // "key:node" being emitted

    const std::map<std::string, bool>* switchValues = nullptr; // caller's switch values, may be null
    std::vector<std::pair<std::string, bool>> switchesUsed;    // first-use order

    // Declarations the emitted code needs (emitDeclarations turns them into text).
    bool usesDefaultTexture = false; // keTex0
    bool needsNoise2 = false;        // keHash21, keValueNoise, keFbm
    bool needsNoise3 = false;        // keHash31, keValueNoise3, keFbm3
    bool needsNoiseI = false;        // keHashI2, keValueNoiseI, keFbmI
    bool needsNoiseIGrad = false;    // keValueNoiseIGrad, keFbmIGrad (set needsNoiseI too)
    bool needsPerturbNormal = false;
    bool needsPerturbNormalD = false;
    bool needsBombGrid = false;
    bool needsBombCells = false;
    bool needsBombGridV = false;
    bool needsWaterRipple = false;
    bool usesLandscapeWeights = false;
    bool usesUiBlock = false;
    bool needsUiBoxSdf = false;
    bool needsBackdrop = false;

    std::unordered_map<std::string, std::string> bombGridCache; // grid key -> grid prefix
    std::vector<std::string> landscapeLayers;

    bool uiDomain = false;   // the material is in the User Interface domain
    int32_t tempCounter = 0; // last temporary number handed out (n1, n2, ...)

    std::vector<MatParamSlot> paramSlots;
    std::vector<std::string> textureSlots; // texture reference of each slot
    std::vector<bool> textureSlotIsArray;  // one flag per slot
    uint32_t textureSlotsInStage = 0;      // bit i: slot i sampled in the stage being emitted

    const MatFunctionResolver* functionResolver = nullptr;
    std::vector<std::string> functionStack; // payloads of the functions being inlined, innermost last

    // Branch guards: node id -> condition key + '+' or '-'.
    std::unordered_map<int32_t, std::string> nodeGuards;
    std::unordered_set<std::string> guardConditions; // keys worth a guard block
    std::vector<std::string> guardOrder;             // keys of open blocks, creation order
    std::unordered_map<std::string, GuardBlock> guardBlocks;
    std::unordered_map<std::string, std::string> conditionExprs; // first expression per key
    std::unordered_set<std::string> pendingNames;                // temporaries assigned inside open blocks

    std::unordered_map<const MaterialGraph*, MatGraphLookup> lookups; // see lookupOf
};

// ---- emitter contract -------------------------------------------------------

// An emitter returns false at once, touching nothing, for kinds it does not
// handle. For its kinds it returns true, sets `code` to the node's statement(s)
// on one line without indentation or newline (empty when the work went into a
// guard block), and for nodes with several outputs may set `outs[i]` to the
// expression of output pin i (an empty or missing entry means `var`).
using MatNodeEmitter = bool (*)(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node,
                                const std::string& var, std::string& code, std::vector<std::string>& outs);

// The fixed order in which emitters are offered a node.
enum class MatEmitterSlot : uint8_t {
    Leaf = 0,   // constants, parameters, scene inputs, Output
    Texture,    // Texture Sample, Normal Map and their array forms
    Bomb,       // texture bombing, Bombing Cells
    LayerBlend, // Landscape Layer Blend
    Math,
    Logic,   // comparisons, If, Split/Combine RGBA
    Pattern, // Panner, noises, Checker, FBM gradient
    Flow,    // function interface, Material Function, Reroute, Static Switch
    Ui,      // Rounded Rect SDF, Backdrop
    WindSway,
    Water,
    Count
};

// Installs the emitter of a family; returns true so that a file can register
// itself during static initialisation:
//   KE_REGISTER_MAT_EMITTER(Math, emitMathNode);
bool registerMatEmitter(MatEmitterSlot slot, MatNodeEmitter emitter);
MatNodeEmitter matEmitter(MatEmitterSlot slot); // null when none is registered

#define KE_REGISTER_MAT_EMITTER(slot, fn)                                                                    \
    namespace {                                                                                              \
    [[maybe_unused]] const bool keMatEmitterRegistered_##slot =                                              \
        ::KE::registerMatEmitter(::KE::MatEmitterSlot::slot, &fn);                                           \
    }

// ---- emission -------------------------------------------------------------------

// The expression of an output pin of a node, emitting the node the first time
// it is reached in the scope. A node reached again while it is still being
// emitted (a cycle) yields kMatMagenta.
std::string emitNode(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, int outputPin);

// The expression feeding an input pin, converted to `want`: the linked source
// (emitted first), else the pin's default. Never fails.
std::string inputExpr(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node, int pin, MatPinType want);

// Converts an expression between pin types ("vec3(e)", "(e).xy", ...).
std::string coerce(const std::string& expr, MatPinType from, MatPinType to);

// A float as printf "%.6f" (1 -> "1.000000"); every number the generator writes.
std::string fmtF(float value);

// "float", "vec2", "vec3" or "vec4".
const char* matGlslType(MatPinType type);

inline constexpr const char* kMatMagenta = "vec3(1.0, 0.0, 1.0)";

// The type of a node's output pin as inputExpr sees it: the function's output
// type for a Material Function, the value type of a Function Input, else the
// descriptor's (vec3 for an unknown pin).
MatPinType outputPinType(const EmitCtx& ctx, const MatGraphNode& node, int pin);

// The first link into (nodeId, pin), or null.
const MatGraphLink* inputLink(const MaterialGraph& graph, int nodeId, int pin);
// The generation's lookup of a graph, so that emission stays linear in the graph's size.
const MatGraphLookup& lookupOf(EmitCtx& ctx, const MaterialGraph& graph);
// inputLink on the scope's graph through that lookup.
const MatGraphLink* scopeInputLink(EmitCtx& ctx, const Scope& scope, int nodeId, int pin);

// The condition key of an If node: "srcNode:srcPin" of the link into its pin 0;
// empty when the pin is unlinked.
std::string conditionKey(const MaterialGraph& graph, int ifNodeId);

// A Static Switch's name (payload, else "switch_" + id) and its value (own
// p[0] > 0.5 unless the caller's switch values name it).
std::string staticSwitchName(const MatGraphNode& node);
bool staticSwitchValue(const EmitCtx& ctx, const MatGraphNode& node);

// Whether the input pin is fed, looking through static switches (16 deep).
bool connectedThroughSwitches(const EmitCtx& ctx, const MaterialGraph& graph, int nodeId, int pin, int depth);

// The stage a scope's code runs in. Only the fragment stage has screen-space
// derivatives and implicit-LOD sampling.
enum class MatStage : uint8_t { Fragment, Vertex, Domain };
MatStage scopeStage(const Scope& scope);

// ---- branch guards -----------------------------------------------------------------

bool branchPure(MatNodeType type);
// Fills nodeGuards and guardConditions; runs once before any emission.
void computeBranchGuards(EmitCtx& ctx, const MaterialGraph& graph);
// Writes every open guard block into body and clears the open state.
void flushGuards(EmitCtx& ctx);
// True when `text` names (as a whole token n<digits>) a temporary in pendingNames.
bool refsPending(const EmitCtx& ctx, const std::string& text);
// The open block of a key, created (and appended to guardOrder) when absent;
// an existing block keeps its condition.
EmitCtx::GuardBlock& guardBlock(EmitCtx& ctx, const std::string& key, const std::string& condition);

// ---- slots ------------------------------------------------------------------------------

// The parameter slot of a parameter node (index into keParams.v), or -1 when
// 16 other names already hold every slot.
int paramSlot(EmitCtx& ctx, const MatGraphNode& node, MatParamKind kind);
// The sampler that stands for the node's texture: "keTexP<i>" or the fallback
// "keTex0". `isArrayOut`, when given, receives whether an array slot was given.
std::string textureSampler(EmitCtx& ctx, const MatGraphNode& node, bool wantArray,
                           bool* isArrayOut = nullptr);
// Layers per group of an array texture, as a GLSL int expression.
std::string variantCount(const std::string& sampler, const std::string& groups);

// ---- declarations ------------------------------------------------------------------------

// The declaration block of the fragment stage (or, with `domainStage`, of the
// tessellation domain stage). `textureArrayMask` receives bit i for array slot i.
std::string emitDeclarations(const EmitCtx& ctx, bool uiDomain, bool domainStage, uint32_t& textureArrayMask);
// What the vertex stage needs beyond the shader library's vertex wrapper
// (which brings the lighting block, keParams and the 2D and 3D value noise).
std::string emitVertexDeclarations(const EmitCtx& ctx);

} // namespace KE
