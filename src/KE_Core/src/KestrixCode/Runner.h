#pragma once
// KestrixCode::Runner interprets one class graph on behalf of one live object:
// it starts an event's exec chains, calls graph functions, walks statements
// node by node, pulls data pins on demand, and can pause at a debugger
// breakpoint and continue later. A Runner is short-lived (one per event
// delivery, function call, timer resumption or debugger continuation), used by
// one thread at a time, and never changes the graph, which must outlive it and
// stay unchanged while it runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "KestrixCode/Context.h"
#include "KestrixCode/Graph.h"
#include "KestrixCode/KestrixCode.h"
#include "KestrixCode/NodeSignature.h"

namespace KestrixCode {

// Data outputs that exec statements produced in a run, by node id.
using NodeOutputs = std::unordered_map<int32_t, std::vector<Value>>;

// One active call of a graph function.
struct CallFrame {
    int32_t functionNode = 0; // id of the Function entry node
    std::vector<Value> args;
    std::vector<Value> results;
    std::unordered_map<std::string, Value> locals;
};

// A run paused at a breakpoint, with what it still has to do.
struct SuspendedRun {
    // An enclosing construct with work left, recorded while the run unwound.
    struct Frame {
        enum class Kind : int32_t { Sequence = 0, ForEach = 1, Call = 2 };
        Kind kind = Kind::Sequence;
        int32_t node = 0;
        int32_t next = 0; // Sequence: next output to run; ForEach: next element position
        Value container;  // ForEach: the container being walked
    };

    int32_t node = 0;
    int32_t pin = -1; // exec output to continue from; -1 = run the node itself again
    uint32_t instance = 0;
    std::string classKey;
    uint64_t level = 0;
    Value eventArg;
    NodeOutputs outputs;
    std::vector<CallFrame> frames;
    std::vector<Frame> loops; // innermost first

    SuspendedRun() = default;
    SuspendedRun(SuspendedRun&&) noexcept = default;
    SuspendedRun& operator=(SuspendedRun&&) noexcept = default;
    SuspendedRun(const SuspendedRun&) = delete;
    SuspendedRun& operator=(const SuspendedRun&) = delete;
};

// The node the interpreter is working on, per thread; all zero when idle.
struct ExecSite {
    uint32_t instance = 0;
    const char* classKey = nullptr; // the Context's class key text
    uint64_t level = 0;
    int32_t node = 0;
};

ExecSite currentExecSite();

namespace detail {
struct FastLoop;
class LoopCompiler;
// A Float, Int or Bool flowing between numeric nodes; only the slot of `type` is meaningful.
struct Scalar {
    PinType type = PinType::Float;
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
};
} // namespace detail

class Runner {
public:
    static constexpr int32_t kMaxDepth = 64;
    static constexpr int32_t kMaxSteps = 4096;

    Runner(const Graph& graph, Context ctx);
    Runner(const Graph& graph, std::shared_ptr<const Context> ctx);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs every handler of the event (Event nodes for that element, Input Action nodes) in node order.
    void fireEvent(const std::string& event, int32_t element, const Value& argument);
    // False when no Function node has that name, or it is not public and publicOnly is set.
    // Arguments of the parameters' types are read from `args` while the call
    // runs: the list must stay unchanged until the call returns.
    bool callFunction(const std::string& name, bool publicOnly, const std::vector<Value>& args,
                      std::vector<Value>* results);
    // Continues after a finished Delay at that node, as a fresh run.
    void resumeFrom(int32_t node);
    void resumeSuspended(SuspendedRun run);

    CallFrame* frameFor(int32_t functionNode)
    {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->functionNode == functionNode)
                return &*it;
        return nullptr;
    }
    const Link* execLinkFrom(int32_t node, int32_t pin) const;
    void runNodeAndChain(const Node& node, int32_t depth);

    // One exec node's statement.
    void execNode(const Node& node, int32_t depth);
    // Data input `input` of the node, converted to the pin's type.
    Value evalInput(const Node& node, int32_t input, int32_t depth);
    bool inputLinked(const Node& node, int32_t input) const;
    // Data output `output` of the node, computed now.
    Value evalData(const Node& node, int32_t output, int32_t depth);

private:
    // Where one data input comes from, resolved once per Runner.
    struct InputInfo {
        PinDesc desc;                      // type Float when the node has no such input
        int32_t source = -1;               // index in graph.nodes of the first link's source; -1 none
        int32_t sourceOutput = 0;          // that link's pin within the source's data outputs
        bool linked = false;               // some link ends here from an existing node
        const Value* pinDefault = nullptr; // the node's pin default for this input
    };
    // Where each pin group of a node starts in the unified pin numbering.
    struct Layout {
        int32_t execOutStart = 0;
        int32_t dataInStart = 0;
        int32_t dataOutStart = 0;
        int32_t end = 0;
    };
    // Pin layout and resolved wiring of one graph node, built on first use.
    struct NodeInfo {
        bool layoutReady = false;
        bool ready = false;
        Layout layout;
        std::vector<InputInfo> inputs;
        std::vector<int32_t> execTargets;   // per exec output: index of the successor node, -1 none
        const Variable* variable = nullptr; // Get/Set Variable: the graph's own variable named `s`
    };
    using Scalar = detail::Scalar;

// Helpers used only inside the engine library bind locally: no call through
// the procedure linkage table on the interpreter's hot paths.
#define KC_LOCAL __attribute__((visibility("hidden")))

    // --- run core (Runner.cpp)
    KC_LOCAL void resetRun();
    KC_LOCAL void runExecChain(const Node& node, int32_t pin, int32_t depth);
    KC_LOCAL bool breakHere(const Node& node, int32_t pin);
    KC_LOCAL void deliverSuspension();
    KC_LOCAL void pushFrame(SuspendedRun::Frame::Kind kind, int32_t node, int32_t next,
                            const Value* container);
    KC_LOCAL void unwindFrame(const SuspendedRun::Frame& frame, int32_t depth);
    KC_LOCAL void reportLimit(const char* reason);
    KC_LOCAL void seedLocals(int32_t functionNode, std::unordered_map<std::string, Value>& locals) const;
    KC_LOCAL static bool steersOwnExec(const Node& node);
    void traceExec(int32_t node) const
    {
        if (ctx_->traceHook && *ctx_->traceHook)
            (*ctx_->traceHook)(ctx_->instance, ctx_->classKey, ctx_->level, node);
    }
    // Counts a step; false (after reporting) once the run's budget is spent. The
    // count stops at the budget: every later step fails the same way.
    bool takeStep(const char* reason)
    {
        if (steps_ >= kMaxSteps) {
            reportLimit(reason);
            return false;
        }
        ++steps_;
        return true;
    }
    // The limit checks that open every data evaluation; false when it yields the default.
    bool enterData(int32_t depth)
    {
        if (depth > kMaxDepth) {
            reportLimit("nesting depth limit hit in a data chain");
            return false;
        }
        return takeStep("execution step limit hit in a data chain");
    }

    // --- node lookup and the per-Runner wiring cache (RunnerGraph.cpp)
    KC_LOCAL int32_t indexOf(int32_t id) const;
    KC_LOCAL const Node* findNode(int32_t id) const;
    KC_LOCAL const Node* findFunction(const std::string& name) const;
    KC_LOCAL static Layout computeLayout(const Node& node);
    KC_LOCAL void fillInfo(const Node& node, NodeInfo& out);
    // The cached record of an element of the graph's node list; null for any other node.
    NodeInfo* cachedInfo(const Node& node)
    {
        const auto at = reinterpret_cast<uintptr_t>(&node);
        const auto begin = reinterpret_cast<uintptr_t>(graph_.nodes.data());
        if (at < begin || nodeInfo_.size() != graph_.nodes.size())
            return nullptr;
        const size_t index = (at - begin) / sizeof(Node);
        return index < nodeInfo_.size() ? &nodeInfo_[index] : nullptr;
    }
    // The wiring of a graph node, worked out on first use; null for a node outside the graph.
    const NodeInfo* wiring(const Node& node)
    {
        NodeInfo* cached = cachedInfo(node);
        if (cached && !cached->ready)
            fillInfo(node, *cached);
        return cached;
    }
    Layout layoutOf(const Node& node)
    {
        NodeInfo* cached = cachedInfo(node);
        if (!cached)
            return computeLayout(node);
        if (!cached->layoutReady) {
            cached->layout = computeLayout(node);
            cached->layoutReady = true;
        }
        return cached->layout;
    }
    int32_t firstExecOut(const Node& node)
    {
        return layoutOf(node).execOutStart;
    }
    // The graph's own variable that a Get or Set Variable node names.
    KC_LOCAL const Variable* ownVariable(const Node& node);
    // The node an exec output leads to, or null.
    KC_LOCAL const Node* execSuccessor(const Node& node, int32_t pin);

    // --- statements (RunnerExec.cpp)
    KC_LOCAL void statement(const Node& node, int32_t depth);
    KC_LOCAL void runOutput(const Node& node, int32_t k, int32_t depth);
    KC_LOCAL void execCallFunction(const Node& node, int32_t depth);
    KC_LOCAL void execForEach(const Node& node, int32_t depth);
    KC_LOCAL void execCreate(const Node& node, int32_t depth);
    KC_LOCAL void execSetVariable(const Node& node, int32_t depth);
    KC_LOCAL void execReturn(const Node& node, int32_t depth);
    KC_LOCAL void execSwitchOnEnum(const Node& node, int32_t depth);
    KC_LOCAL void execCast(const Node& node, int32_t depth);
    KC_LOCAL void execPrint(const Node& node, int32_t depth);
    KC_LOCAL std::vector<Value> argumentsFrom(const Node& node, const std::vector<FuncParam>& params,
                                              int32_t firstInput, int32_t depth);
    KC_LOCAL void storeLoopElement(const Node& node, const Value& container, size_t i);

    // --- loop bodies run as register programs (RunnerFastLoop.cpp)
    enum class LoopRun { NotCompiled, Finished, Paused };
    // The elements of a For Each or For Each Set through a program when its
    // body allows one; NotCompiled leaves everything to the general walk.
    KC_LOCAL LoopRun compiledLoop(const Node& node, const Value& c, size_t count, int32_t depth);
    // Runs elements i, i + 1, ... as the program while they can be, adding
    // their steps; returns the first element it did not run. Stops after an
    // element that wrote a message, with `wroteLog` set.
    KC_LOCAL size_t runElements(detail::FastLoop& program, const Value& c, size_t i, size_t count,
                                bool& wroteLog);
    KC_LOCAL __attribute__((noinline)) void divideByZeroAt(int32_t node);
    bool hooksIdle() const
    {
        return !(ctx_->traceHook && *ctx_->traceHook) && !(ctx_->breakHook && *ctx_->breakHook);
    }
    friend class detail::LoopCompiler;

    // --- data evaluation (RunnerData*.cpp)
    KC_LOCAL Value pull(const Node& node, int32_t input, int32_t depth);
    // Data input `input` when it is a function argument that needs no
    // conversion: the argument itself, its evaluation counted; null otherwise
    // (nothing counted), and pull() gives the value.
    KC_LOCAL const Value* argumentInPlace(const Node& node, int32_t input, int32_t depth);
    KC_LOCAL Value pullFrom(const NodeInfo& ni, const Node& node, int32_t input, int32_t depth);
    KC_LOCAL Value produce(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalKind(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalContextRead(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalMath(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalLiteral(const Node& node) const;
    KC_LOCAL Value evalArray(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalSet(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalMap(const Node& node, int32_t output, int32_t depth);
    KC_LOCAL Value evalStruct(const Node& node, int32_t output, int32_t depth);
    // Values read in place: a stored output, a function argument, a function local (null when absent).
    KC_LOCAL const Value* storedOutput(const Node& node, int32_t output) const;
    KC_LOCAL const Value* frameArg(const Node& node, int32_t output);
    KC_LOCAL const Value* localOf(const Variable& var, const std::string& name);
    KC_LOCAL Value classVariable(const Node& node) const;

    // --- numbers without Values (RunnerNumeric.cpp)
    // Data input k read at the slot of its pin's type: the same number as
    // evalInput(node, k, depth), built without a Value when the input is a
    // Float, Int or Bool pin fed by a node with a numeric form.
    KC_LOCAL Scalar numberInput(const Node& node, int32_t input, int32_t depth);
    KC_LOCAL static bool hasScalarForm(NodeType type);
    // evalData for a kind with a numeric form, converted to `want` (Float, Int or Bool).
    KC_LOCAL Scalar evalScalar(const Node& node, int32_t output, int32_t depth, PinType want);
    KC_LOCAL Scalar mathScalar(const Node& node, int32_t depth);
    KC_LOCAL static Scalar literalScalar(const Node& node);
    // True, with the number, when data input k is a Float, Int or Bool pin of
    // type `want` fed by a literal, math or logic node: pull(node, k, depth)
    // would then give exactly toValue(out).
    KC_LOCAL bool pureNumberInput(const Node& node, int32_t input, int32_t depth, PinType want, Scalar& out);

#undef KC_LOCAL

    const Graph& graph_;
    std::shared_ptr<const Context> ctx_;
    Value eventArg_;
    int32_t steps_ = 0;
    bool limitReported_ = false;
    NodeOutputs outputs_;
    std::vector<CallFrame> frames_;
    bool suspended_ = false;
    SuspendedRun pending_;
    int32_t skipBreakNode_ = 0;
    std::vector<NodeInfo> nodeInfo_; // parallel to graph_.nodes
    // The argument list of the callFunction under way when its frame reads
    // the caller's values in place (they needed no conversion): that frame
    // holds no copies, and its arguments are the first `callerArgsCount_`.
    const std::vector<Value>* callerArgs_ = nullptr;
    size_t callerArgsFrame_ = 0;
    size_t callerArgsCount_ = 0;
};

} // namespace KestrixCode
