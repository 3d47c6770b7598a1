// The run core: entry points, exec chains, call frames, breakpoints with
// suspension and resumption, the execution trace and the two run limits.

#include "KestrixCode/Runner.h"

#include <algorithm>
#include <utility>

#include "KestrixCode/RunnerInternal.h"
#include "KestrixCode/VariableDefault.h"

namespace KestrixCode {

namespace detail {
thread_local ExecSite t_execSite __attribute__((tls_model("initial-exec")));
} // namespace detail

using detail::kcEnabled;
using Kind = SuspendedRun::Frame::Kind;

ExecSite currentExecSite()
{
    return detail::t_execSite;
}

Runner::Runner(const Graph& graph, Context ctx)
    : Runner(graph, std::make_shared<const Context>(std::move(ctx)))
{
}

Runner::Runner(const Graph& graph, std::shared_ptr<const Context> ctx)
    : graph_(graph), ctx_(std::move(ctx)), nodeInfo_(graph.nodes.size())
{
    if (!ctx_)
        ctx_ = std::make_shared<const Context>();
}

Runner::~Runner() = default;

void Runner::resetRun()
{
    steps_ = 0;
    limitReported_ = false;
    outputs_.clear();
    frames_.clear();
    callerArgs_ = nullptr;
}

void Runner::fireEvent(const std::string& event, int32_t element, const Value& argument)
{
    resetRun();
    eventArg_ = argument;
    for (const Node& node : graph_.nodes) {
        int32_t chain = -1;
        if (node.type == NodeType::Event) {
            if (node.s == event && (node.elem == 0 || node.elem == element))
                chain = 0;
        } else if (node.type == NodeType::InputAction) {
            chain = inputActionChainFor(node, event);
        }
        if (chain < 0)
            continue;
        const int32_t start = firstExecOut(node) + chain;
        if (!breakHere(node, start)) {
            traceExec(node.id);
            runExecChain(node, start, 0);
        }
        deliverSuspension();
    }
}

bool Runner::callFunction(const std::string& name, bool publicOnly, const std::vector<Value>& args,
                          std::vector<Value>* results)
{
    const Node* fn = findFunction(name);
    if (!fn || (publicOnly && fn->access != 0))
        return false;
    resetRun();

    CallFrame frame;
    frame.functionNode = fn->id;
    seedLocals(fn->id, frame.locals);
    // Arguments that need no conversion are read from the caller's list while
    // the call runs instead of being copied into the frame.
    bool inPlace = args.size() >= fn->params.size();
    for (size_t i = 0; inPlace && i < fn->params.size(); ++i)
        inPlace = args[i].arr || args[i].type == fn->params[i].type;
    if (!inPlace) {
        frame.args.reserve(fn->params.size());
        for (size_t i = 0; i < fn->params.size(); ++i)
            frame.args.push_back(i < args.size() ? coerce(args[i], fn->params[i].type)
                                                 : detail::typedDefault(fn->params[i].type));
    }
    frame.results.reserve(fn->results.size());
    for (const FuncParam& result : fn->results)
        frame.results.push_back(detail::typedDefault(result.type));
    const size_t position = frames_.size();
    frames_.push_back(std::move(frame));
    if (inPlace) {
        callerArgs_ = &args;
        callerArgsFrame_ = position;
        callerArgsCount_ = fn->params.size();
    }

    const int32_t start = firstExecOut(*fn);
    if (!breakHere(*fn, start)) {
        traceExec(fn->id);
        runExecChain(*fn, start, 0);
    }
    if (results && position < frames_.size())
        *results = frames_[position].results;
    frames_.resize(std::min(position, frames_.size()));
    callerArgs_ = nullptr;
    deliverSuspension();
    return true;
}

void Runner::resumeFrom(int32_t nodeId)
{
    const Node* node = findNode(nodeId);
    if (!node)
        return;
    resetRun();
    eventArg_ = Value();
    runExecChain(*node, firstExecOut(*node), 0);
    deliverSuspension();
}

void Runner::resumeSuspended(SuspendedRun run)
{
    const Node* node = findNode(run.node);
    if (!node)
        return;
    steps_ = 0;
    limitReported_ = false;
    eventArg_ = std::move(run.eventArg);
    outputs_ = std::move(run.outputs);
    frames_ = std::move(run.frames);
    callerArgs_ = nullptr;
    suspended_ = false;
    pending_ = SuspendedRun();

    if (run.pin < 0) {
        skipBreakNode_ = node->id;
        statement(*node, 0);
        if (!suspended_ && !steersOwnExec(*node))
            runExecChain(*node, firstExecOut(*node), 0);
    } else {
        skipBreakNode_ = 0;
        traceExec(node->id);
        runExecChain(*node, run.pin, 0);
    }
    skipBreakNode_ = 0;

    for (size_t i = 0; i < run.loops.size(); ++i) {
        if (suspended_) {
            for (size_t j = i; j < run.loops.size(); ++j)
                pending_.loops.push_back(std::move(run.loops[j]));
            break;
        }
        unwindFrame(run.loops[i], 0);
    }
    deliverSuspension();
}

const Link* Runner::execLinkFrom(int32_t node, int32_t pin) const
{
    for (const Link& link : graph_.links)
        if (link.srcNode == node && link.srcPin == pin)
            return &link;
    return nullptr;
}

void Runner::runNodeAndChain(const Node& node, int32_t depth)
{
    statement(node, depth);
    if (!suspended_ && !steersOwnExec(node))
        runExecChain(node, firstExecOut(node), depth);
}

void Runner::runExecChain(const Node& node, int32_t pin, int32_t depth)
{
    if (depth > kMaxDepth) {
        reportLimit("nesting depth limit hit");
        return;
    }
    const Node* target = execSuccessor(node, pin);
    while (target) {
        if (!takeStep("execution step limit hit"))
            return;
        statement(*target, depth);
        if (suspended_ || steersOwnExec(*target))
            return;
        target = execSuccessor(*target, firstExecOut(*target));
    }
}

bool Runner::steersOwnExec(const Node& node)
{
    switch (node.type) {
    case NodeType::Branch:
    case NodeType::Sequence:
    case NodeType::ForEach:
    case NodeType::Delay:
    case NodeType::DoOnce:
    case NodeType::FlipFlop:
    case NodeType::SwitchOnEnum:
    case NodeType::Cast:
    case NodeType::ForEachSet:
    case NodeType::ForEachMap:
        return true;
    default:
        return false;
    }
}

void Runner::reportLimit(const char* reason)
{
    if (limitReported_)
        return;
    limitReported_ = true;
    if (kcEnabled(KE::LogLevel::Error))
        KC_WRITE(KE::LogLevel::Error,
                 std::string("KestrixCode: ") + reason +
                     " — the run was aborted here, the nodes after this one did not run (a "
                     "loop without an exit, or a function calling itself?)");
}

void Runner::seedLocals(int32_t functionNode, std::unordered_map<std::string, Value>& locals) const
{
    for (const Variable& var : graph_.variables)
        if (var.scope == functionNode)
            locals[var.name] = variableDefaultValue(var);
}

bool Runner::breakHere(const Node& node, int32_t pin)
{
    if (!ctx_->breakHook || !*ctx_->breakHook)
        return false;
    if (skipBreakNode_ != 0 && skipBreakNode_ == node.id) {
        skipBreakNode_ = 0;
        return false;
    }
    if (!(*ctx_->breakHook)(ctx_->instance, ctx_->classKey, ctx_->level, node.id))
        return false;
    suspended_ = true;
    pending_ = SuspendedRun();
    pending_.node = node.id;
    pending_.pin = pin;
    pending_.instance = ctx_->instance;
    pending_.classKey = ctx_->classKey;
    pending_.level = ctx_->level;
    pending_.eventArg = eventArg_;
    pending_.outputs = outputs_;
    pending_.frames = frames_;
    // The paused run outlives the caller's argument list: it keeps a copy.
    if (callerArgs_ && callerArgsFrame_ < pending_.frames.size())
        pending_.frames[callerArgsFrame_].args.assign(
            callerArgs_->begin(), callerArgs_->begin() + static_cast<std::ptrdiff_t>(callerArgsCount_));
    return true;
}

void Runner::pushFrame(Kind kind, int32_t node, int32_t next, const Value* container)
{
    SuspendedRun::Frame frame;
    frame.kind = kind;
    frame.node = node;
    frame.next = next;
    if (container)
        frame.container = *container;
    pending_.loops.push_back(std::move(frame));
}

void Runner::deliverSuspension()
{
    if (!suspended_)
        return;
    suspended_ = false;
    SuspendedRun run = std::move(pending_);
    pending_ = SuspendedRun();
    frames_.clear();
    if (ctx_->suspendHook && *ctx_->suspendHook)
        (*ctx_->suspendHook)(std::move(run));
}

void Runner::unwindFrame(const SuspendedRun::Frame& frame, int32_t depth)
{
    const Node* node = findNode(frame.node);
    if (!node)
        return;
    const int32_t first = firstExecOut(*node);
    switch (frame.kind) {
    case Kind::Call:
        if (!frames_.empty()) {
            outputs_[node->id] = std::move(frames_.back().results);
            frames_.pop_back();
        }
        runExecChain(*node, first, depth);
        break;
    case Kind::ForEach: {
        const Value& c = frame.container;
        size_t count = c.items.size();
        if (node->type == NodeType::ForEachMap)
            count = std::min(count, c.keys.size());
        // A damaged record may hold a negative position; start at the front then.
        for (size_t i = static_cast<size_t>(std::max(frame.next, 0)); i < count; ++i) {
            storeLoopElement(*node, c, i);
            runExecChain(*node, first, depth);
            if (suspended_) {
                pushFrame(Kind::ForEach, node->id, static_cast<int32_t>(i + 1), &c);
                return;
            }
        }
        runExecChain(*node, first + 1, depth);
        break;
    }
    case Kind::Sequence:
        for (int32_t k = std::max(frame.next, 0); k <= 1; ++k) {
            runExecChain(*node, first + k, depth);
            if (suspended_) {
                if (k < 1)
                    pushFrame(Kind::Sequence, node->id, k + 1, nullptr);
                return;
            }
        }
        break;
    }
}

} // namespace KestrixCode
