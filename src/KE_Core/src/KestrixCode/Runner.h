#pragma once
// KestrixCode::Runner interprets one class graph on behalf of one live object:
// it starts an event's exec chains, calls graph functions, walks statements
// node by node, pulls data pins on demand, and can pause at a debugger
// breakpoint and continue later. A Runner is short-lived (one per event
// delivery, function call, timer resumption or debugger continuation), used by
// one thread at a time, and never changes the graph, which must outlive it and
// stay unchanged while it runs.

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
    bool callFunction(const std::string& name, bool publicOnly, const std::vector<Value>& args,
                      std::vector<Value>* results);
    // Continues after a finished Delay at that node, as a fresh run.
    void resumeFrom(int32_t node);
    void resumeSuspended(SuspendedRun run);

    CallFrame* frameFor(int32_t functionNode);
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
    // Pin layout and resolved wiring of one graph node, built on first use.
    struct NodeInfo {
        bool rangesReady = false;
        bool ready = false;
        int32_t execOutStart = 0;
        int32_t dataInStart = 0;
        int32_t dataOutStart = 0;
        int32_t end = 0;
        std::vector<InputInfo> inputs;
        std::vector<int32_t> execTargets;   // per exec output: index of the successor node, -1 none
        const Variable* variable = nullptr; // Get/Set Variable: the graph's own variable named `s`
    };

    // --- run core (Runner.cpp)
    void resetRun();
    void runExecChain(const Node& node, int32_t pin, int32_t depth);
    bool breakHere(const Node& node, int32_t pin);
    void deliverSuspension();
    void pushFrame(SuspendedRun::Frame::Kind kind, int32_t node, int32_t next, const Value* container);
    void unwindFrame(const SuspendedRun::Frame& frame, int32_t depth);
    void reportLimit(const char* reason);
    void traceExec(int32_t node) const;
    void seedLocals(int32_t functionNode, std::unordered_map<std::string, Value>& locals) const;
    static bool steersOwnExec(const Node& node);
    // Counts a step; false (after reporting) once the run's budget is spent.
    bool takeStep(const char* reason);

    // --- node lookup and the per-Runner wiring cache (RunnerGraph.cpp)
    int32_t indexOf(int32_t id) const;
    const Node* findNode(int32_t id) const;
    const Node* findFunction(const std::string& name) const;
    bool isGraphNode(const Node& node) const;
    const NodeInfo& ranges(const Node& node, NodeInfo& scratch);
    const NodeInfo& info(const Node& node, NodeInfo& scratch);
    void fillRanges(const Node& node, NodeInfo& out) const;
    void fillInfo(const Node& node, NodeInfo& out);
    int32_t firstExecOut(const Node& node);
    // The node an exec output leads to, or null.
    const Node* execSuccessor(const Node& node, int32_t pin);

    // --- statements (RunnerExec.cpp)
    void runOutput(const Node& node, int32_t k, int32_t depth);
    void execCallFunction(const Node& node, int32_t depth);
    void execForEach(const Node& node, int32_t depth);
    void execCreate(const Node& node, int32_t depth);
    void execSetVariable(const Node& node, int32_t depth);
    void execReturn(const Node& node, int32_t depth);
    void execSwitchOnEnum(const Node& node, int32_t depth);
    void execCast(const Node& node, int32_t depth);
    void execPrint(const Node& node, int32_t depth);
    std::vector<Value> argumentsFrom(const Node& node, const std::vector<FuncParam>& params,
                                     int32_t firstInput, int32_t depth);
    void storeLoopElement(const Node& node, const Value& container, size_t i);

    // --- data evaluation (RunnerData*.cpp)
    Value evalKind(const Node& node, int32_t output, int32_t depth);
    Value evalStored(const Node& node, int32_t output) const;
    Value evalContextRead(const Node& node, int32_t output, int32_t depth);
    Value evalMath(const Node& node, int32_t output, int32_t depth);
    Value evalLiteral(const Node& node) const;
    Value evalArray(const Node& node, int32_t output, int32_t depth);
    Value evalSet(const Node& node, int32_t output, int32_t depth);
    Value evalMap(const Node& node, int32_t output, int32_t depth);
    Value evalStruct(const Node& node, int32_t output, int32_t depth);
    Value evalFrameRead(const Node& node, int32_t output);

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
};

} // namespace KestrixCode
