// The statements of the exec node kinds: what each does through the Context,
// which data outputs it stores, and which exec outputs it follows.

#include <algorithm>
#include <string>
#include <utility>

#include "Diagnostics/ScriptLog.h"
#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"
#include "Project/TypeRegistry.h"

namespace KestrixCode {

using detail::kcEnabled;
using Kind = SuspendedRun::Frame::Kind;

void Runner::execNode(const Node& node, int32_t depth)
{
    statement(node, depth);
}

void Runner::statement(const Node& node, int32_t depth)
{
    if (depth > kMaxDepth) {
        reportLimit("nesting depth limit hit");
        return;
    }
    if (breakHere(node, -1))
        return;
    detail::SiteScope site(*ctx_, node.id);
    traceExec(node.id);
    const Context& c = *ctx_;

    switch (node.type) {
    case NodeType::Branch:
        runOutput(node, numberInput(node, 0, depth + 1).b ? 0 : 1, depth);
        break;
    case NodeType::Sequence:
        runOutput(node, 0, depth);
        if (suspended_) {
            pushFrame(Kind::Sequence, node.id, 1, nullptr);
            break;
        }
        runOutput(node, 1, depth);
        break;
    case NodeType::CallFunction:
        execCallFunction(node, depth);
        break;
    case NodeType::SetProperty:
        if (c.setProperty)
            c.setProperty(node.elem, node.s, coerce(pull(node, 0, depth + 1), node.propType));
        break;
    case NodeType::ShowSelf:
        if (c.showSelf)
            c.showSelf();
        break;
    case NodeType::HideSelf:
        if (c.hideSelf)
            c.hideSelf();
        break;
    case NodeType::CreateWidget:
    case NodeType::CreateObject:
        execCreate(node, depth);
        break;
    case NodeType::ShowWidget:
        if (c.showWidget)
            c.showWidget(static_cast<int32_t>(pull(node, 0, depth + 1).ref));
        break;
    case NodeType::HideWidget:
        if (c.hideWidget)
            c.hideWidget(static_cast<int32_t>(pull(node, 0, depth + 1).ref));
        break;
    case NodeType::DestroyWidget:
        if (c.destroyWidget)
            c.destroyWidget(static_cast<int32_t>(pull(node, 0, depth + 1).ref));
        break;
    case NodeType::DestroyObject:
        if (c.destroyObject)
            c.destroyObject(pull(node, 0, depth + 1).ref);
        break;
    case NodeType::SetRef:
        if (c.setVariableOf) {
            const uint32_t target = pull(node, 0, depth + 1).ref;
            c.setVariableOf(target, node.s, coerce(pull(node, 1, depth + 1), node.propType));
        }
        break;
    case NodeType::SetVariable:
        execSetVariable(node, depth);
        break;
    case NodeType::BindEvent:
        if (c.bindEvent)
            c.bindEvent(pull(node, 0, depth + 1).ref, node.s);
        break;
    case NodeType::EmitEvent:
        if (c.emitEvent)
            c.emitEvent(node.s, node.hasArg ? coerce(pull(node, 0, depth + 1), node.propType) : Value());
        break;
    case NodeType::CallFunctionRef:
        if (c.callFunctionOf) {
            std::vector<Value> args = argumentsFrom(node, node.params, 1, depth);
            const uint32_t target = pull(node, 0, depth + 1).ref;
            outputs_[node.id] = c.callFunctionOf(target, node.s, args);
        }
        break;
    case NodeType::Print:
        execPrint(node, depth);
        break;
    case NodeType::Return:
        execReturn(node, depth);
        break;
    case NodeType::EngineCall:
        if (c.engineCall) {
            std::vector<Value> args = argumentsFrom(node, node.params, 0, depth);
            outputs_[node.id] = c.engineCall(node.s, args);
        }
        break;
    case NodeType::ForEach:
    case NodeType::ForEachSet:
    case NodeType::ForEachMap:
        execForEach(node, depth);
        break;
    case NodeType::Delay:
        if (c.startDelay) {
            const float seconds = numberInput(node, 0, depth + 1).f;
            c.startDelay(node.id, seconds, numberInput(node, 1, depth + 1).b);
        }
        break;
    case NodeType::DoOnce:
        if (c.getNodeState && c.getNodeState(node.id).b)
            break;
        if (c.setNodeState)
            c.setNodeState(node.id, Value::ofBool(true));
        runOutput(node, 0, depth);
        break;
    case NodeType::FlipFlop: {
        const bool a = c.getNodeState ? !c.getNodeState(node.id).b : true;
        if (c.setNodeState)
            c.setNodeState(node.id, Value::ofBool(a));
        runOutput(node, a ? 0 : 1, depth);
        break;
    }
    case NodeType::SwitchOnEnum:
        execSwitchOnEnum(node, depth);
        break;
    case NodeType::Cast:
        execCast(node, depth);
        break;
    case NodeType::SetPropertyRef: {
        const uint32_t target = pull(node, 0, depth + 1).ref;
        const std::string element = coerce(pull(node, 1, depth + 1), PinType::String).s;
        Value value = coerce(pull(node, 2, depth + 1), node.propType);
        if (c.setPropertyOf)
            c.setPropertyOf(target, element, node.s, value);
        break;
    }
    default:
        break;
    }
}

void Runner::runOutput(const Node& node, int32_t k, int32_t depth)
{
    runExecChain(node, firstExecOut(node) + k, depth + 1);
}

std::vector<Value> Runner::argumentsFrom(const Node& node, const std::vector<FuncParam>& params,
                                         int32_t firstInput, int32_t depth)
{
    std::vector<Value> args;
    args.reserve(params.size());
    for (size_t j = 0; j < params.size(); ++j)
        args.push_back(coerce(pull(node, firstInput + static_cast<int32_t>(j), depth + 1), params[j].type));
    return args;
}

void Runner::execCallFunction(const Node& node, int32_t depth)
{
    const Node* fn = findFunction(node.s);
    if (!fn) {
        if (!ctx_->callInherited) {
            if (kcEnabled(KE::LogLevel::Error))
                KC_WRITE(KE::LogLevel::Error, "KestrixCode: Call Function '" + node.s +
                                                  "' — no such function in this graph; call skipped");
            return;
        }
        std::vector<Value> args = argumentsFrom(node, node.params, 0, depth);
        std::vector<Value> results;
        if (ctx_->callInherited(node.s, args, &results))
            outputs_[node.id] = std::move(results);
        return;
    }

    // The arguments are read once; a refused remote call runs locally with them.
    std::vector<Value> args = argumentsFrom(node, node.params, 0, depth);
    if (fn->runOn != 0 && ctx_->remoteCall && ctx_->remoteCall(node.s, args, fn->runOn, fn->anyClient))
        return;

    CallFrame frame;
    frame.functionNode = fn->id;
    seedLocals(fn->id, frame.locals);
    frame.args = std::move(args);
    frame.results.reserve(node.results.size());
    for (const FuncParam& result : node.results)
        frame.results.push_back(detail::typedDefault(result.type));
    frames_.push_back(std::move(frame));

    const int32_t start = firstExecOut(*fn);
    if (!breakHere(*fn, start)) {
        traceExec(fn->id);
        runExecChain(*fn, start, depth + 1);
    }
    if (suspended_) {
        pushFrame(Kind::Call, node.id, 0, nullptr);
        return;
    }
    if (!frames_.empty()) {
        outputs_[node.id] = std::move(frames_.back().results);
        frames_.pop_back();
    }
}

void Runner::execCreate(const Node& node, int32_t depth)
{
    const Context& c = *ctx_;
    uint32_t id = 0;
    if (node.type == NodeType::CreateWidget) {
        std::vector<SpawnValue> values;
        for (size_t j = 0; j < node.params.size(); ++j) {
            const int32_t input = static_cast<int32_t>(j);
            // A pin with neither a wire nor a default leaves the widget's own default.
            if (!inputLinked(node, input) && !node.pinDefaults.count(input))
                continue;
            values.push_back(
                {node.params[j].name, coerce(pull(node, input, depth + 1), node.params[j].type)});
        }
        if (c.createWidget)
            id = static_cast<uint32_t>(c.createWidget(node.s, values));
    } else {
        Value location;
        Value rotation;
        const bool hasLocation = inputLinked(node, 0);
        const bool hasRotation = inputLinked(node, 1);
        if (hasLocation)
            location = pull(node, 0, depth + 1);
        if (hasRotation)
            rotation = pull(node, 1, depth + 1);
        if (c.createObject)
            id = c.createObject(node.s, hasLocation ? &location.vec3.x : nullptr,
                                hasRotation ? &rotation.vec3.x : nullptr);
        if (id == 0 && kcEnabled(KE::LogLevel::Error))
            KC_WRITE(KE::LogLevel::Error,
                     "KestrixCode: Create Object failed — class '" + node.s + "' not found");
    }
    std::vector<Value>& stored = outputs_[node.id];
    stored.clear();
    stored.push_back(Value::ofRef(id));
}

void Runner::execSetVariable(const Node& node, int32_t depth)
{
    const Variable* var = ownVariable(node);
    if (!var || var->scope == 0) {
        if (ctx_->setVariable)
            ctx_->setVariable(node.s, coerce(pull(node, 0, depth + 1), node.propType));
        return;
    }
    if (!frameFor(var->scope))
        return;
    Scalar number;
    Value value = pureNumberInput(node, 0, depth + 1, node.propType, number)
                      ? detail::toValue(number)
                      : coerce(pull(node, 0, depth + 1), node.propType);
    if (CallFrame* frame = frameFor(var->scope))
        frame->locals[node.s] = std::move(value);
}

void Runner::execReturn(const Node& node, int32_t depth)
{
    if (frames_.empty() || node.results.empty())
        return;
    for (size_t j = 0; j < node.results.size() && !frames_.empty() && j < frames_.back().results.size();
         ++j) {
        Value value = coerce(pull(node, static_cast<int32_t>(j), depth + 1), node.results[j].type);
        if (!frames_.empty() && j < frames_.back().results.size())
            frames_.back().results[j] = std::move(value);
    }
}

void Runner::storeLoopElement(const Node& node, const Value& container, size_t i)
{
    std::vector<Value>& stored = outputs_[node.id];
    if (node.type == NodeType::ForEachMap) {
        stored.resize(3);
        stored[0] = container.keys[i];
        stored[1] = container.items[i];
        stored[2] = Value::ofInt(static_cast<int32_t>(i));
    } else {
        stored.resize(2);
        stored[0] = container.items[i];
        stored[1] = Value::ofInt(static_cast<int32_t>(i));
    }
}

void Runner::execForEach(const Node& node, int32_t depth)
{
    // A loop over a function argument reads it in place when its body runs as
    // a program (which cannot change it); the node-by-node walk keeps a copy,
    // as its body may change what it walks.
    Value c;
    const Value* walked = argumentInPlace(node, 0, depth + 1);
    if (!walked) {
        c = pull(node, 0, depth + 1);
        walked = &c;
    }
    size_t count = walked->items.size();
    if (node.type == NodeType::ForEachMap)
        count = std::min(count, walked->keys.size());
    switch (compiledLoop(node, *walked, count, depth)) {
    case LoopRun::Paused:
        return;
    case LoopRun::Finished:
        runOutput(node, 1, depth);
        return;
    case LoopRun::NotCompiled:
        break;
    }
    if (walked != &c)
        c = *walked;
    for (size_t i = 0; i < count; ++i) {
        storeLoopElement(node, c, i);
        runOutput(node, 0, depth);
        if (suspended_) {
            pushFrame(Kind::ForEach, node.id, static_cast<int32_t>(i + 1), &c);
            return;
        }
    }
    runOutput(node, 1, depth);
}

void Runner::execSwitchOnEnum(const Node& node, int32_t depth)
{
    const int32_t x = pull(node, 0, depth + 1).i;
    int32_t chosen = static_cast<int32_t>(node.params.size());
    KE::EnumDef def;
    if (KE::TypeRegistry::instance().getEnum(node.typeName, def)) {
        if (const KE::EnumEntry* entry = def.findValue(x)) {
            for (size_t k = 0; k < node.params.size(); ++k) {
                if (node.params[k].name == entry->name) {
                    chosen = static_cast<int32_t>(k);
                    break;
                }
            }
        }
    }
    runOutput(node, chosen, depth);
}

void Runner::execCast(const Node& node, int32_t depth)
{
    Value v = pull(node, 0, depth + 1);
    const bool ok = v.type == PinType::Object && v.ref != 0 && ctx_->isA && ctx_->isA(v.ref, node.s);
    std::vector<Value>& stored = outputs_[node.id];
    stored.clear();
    stored.push_back(ok ? std::move(v) : Value::ofRef(0));
    runOutput(node, ok ? 0 : 1, depth);
}

void Runner::execPrint(const Node& node, int32_t depth)
{
    if (!kcEnabled(KE::LogLevel::Info))
        return;
    const std::string text = coerce(pull(node, 0, depth + 1), PinType::String).s;
    KC_WRITE(KE::LogLevel::Info, KE::scriptLogLine(text));
}

} // namespace KestrixCode
