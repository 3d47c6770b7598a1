// The host context the runtime builds for one level of one instance: every
// callback looks its instance up by id when it runs, so a context that
// outlives its instance only finds nothing.

#include "KestrixCode/Runtime.h"

#include <algorithm>
#include <utility>

#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/Runner.h"

namespace KestrixCode {

namespace {

// Pushes the calling instance while a host creation callback runs, and pops
// it again also when the callback throws.
class CreatorScope {
public:
    CreatorScope(std::vector<uint32_t>& stack, uint32_t id) : stack_(stack) { stack_.push_back(id); }
    ~CreatorScope() { stack_.pop_back(); }
    CreatorScope(const CreatorScope&) = delete;
    CreatorScope& operator=(const CreatorScope&) = delete;

private:
    std::vector<uint32_t>& stack_;
};

} // namespace

std::shared_ptr<const Context> Runtime::contextFor(Inst& inst, uint32_t id, uint64_t level)
{
    if (inst.contextsOwner != this) {
        inst.contexts.clear();
        inst.contextsOwner = this;
    }
    if (inst.contexts.size() < level + 1)
        inst.contexts.resize(level + 1);
    std::shared_ptr<const Context>& slot = inst.contexts[level];
    if (!slot)
        slot = std::make_shared<const Context>(makeContext(id, level));
    return slot;
}

Context Runtime::makeContext(uint32_t id, uint64_t level)
{
    Context c;
    c.instance = id;
    c.level = level;
    c.classKey = classKeyAtLevel(id, static_cast<size_t>(level));
    c.traceHook = &traceHook;
    Runtime* rt = this;

    // Widget properties go through the instance's own host bindings.
    c.getProperty = [rt, id](int32_t element, const std::string& property) {
        const Inst* self = rt->find(id);
        return self && self->host.getProperty ? self->host.getProperty(id, element, property) : Value();
    };
    c.setProperty = [rt, id](int32_t element, const std::string& property, const Value& v) {
        if (const Inst* self = rt->find(id); self && self->host.setProperty)
            self->host.setProperty(id, element, property, v);
    };
    c.getPropertyOf = [rt, id](uint32_t object, const std::string& element, const std::string& property) {
        const uint32_t target = object == 0 ? id : object;
        const Inst* inst = rt->find(target);
        if (!inst) {
            rt->kcError("null reference — Get Property '" + property + "' on a null/destroyed widget");
            return Value();
        }
        return inst->host.getNamedProperty ? inst->host.getNamedProperty(target, element, property) : Value();
    };
    c.setPropertyOf = [rt, id](uint32_t object, const std::string& element, const std::string& property,
                               const Value& v) {
        const uint32_t target = object == 0 ? id : object;
        const Inst* inst = rt->find(target);
        if (!inst) {
            rt->kcError("null reference — Set Property '" + property + "' on a null/destroyed widget");
            return;
        }
        if (inst->host.setNamedProperty)
            inst->host.setNamedProperty(target, element, property, v);
    };
    c.showSelf = [rt, id] {
        if (const Inst* self = rt->find(id); self && self->host.showSelf)
            self->host.showSelf(id);
    };
    c.hideSelf = [rt, id] {
        if (const Inst* self = rt->find(id); self && self->host.hideSelf)
            self->host.hideSelf(id);
    };

    // Variables of this instance.
    c.getVariable = [rt, id](const std::string& name) { return rt->getVariable(id, name); };
    c.setVariable = [rt, id](const std::string& name, const Value& v) {
        if (rt->alive(id))
            rt->setVariable(id, name, v);
    };

    // Application services.
    c.createWidget = [rt, id](const std::string& widget, const std::vector<SpawnValue>& values) -> int32_t {
        if (!rt->services.createWidget)
            return 0;
        CreatorScope scope(rt->creatorStack, id);
        return rt->services.createWidget(widget, values);
    };
    c.showWidget = [rt](int32_t widget) {
        if (rt->services.showWidget)
            rt->services.showWidget(widget);
    };
    c.hideWidget = [rt](int32_t widget) {
        if (rt->services.hideWidget)
            rt->services.hideWidget(widget);
    };
    c.destroyWidget = [rt](int32_t widget) {
        if (rt->services.destroyWidget)
            rt->services.destroyWidget(widget);
    };
    c.createObject = [rt, id](const std::string& cls, const float* location,
                              const float* rotation) -> uint32_t {
        if (!rt->services.createObject)
            return 0;
        CreatorScope scope(rt->creatorStack, id);
        return rt->services.createObject(cls, location, rotation);
    };
    c.destroyObject = [rt](uint32_t object) {
        if (rt->services.destroyObject)
            rt->services.destroyObject(object);
    };
    c.engineCall = [rt, id](const std::string& api, const std::vector<Value>& args) {
        if (!rt->services.callApi)
            return std::vector<Value>();
        CreatorScope scope(rt->creatorStack, id);
        return rt->services.callApi(id, api, args);
    };
    c.apiContext = [rt, id](KE::api::Ctx& ctx) {
        if (!rt->services.bindApiCtx)
            return false;
        rt->services.bindApiCtx(id, ctx);
        return true;
    };

    // Events.
    c.emitEvent = [rt, id](const std::string& event, const Value& payload) {
        rt->dispatchToListeners(id, eventId(event), event, payload);
    };
    c.emitEventId = [rt, id](uint32_t event, const Value& payload) {
        rt->dispatchToListeners(id, event, eventName(event), payload);
    };
    c.bindEvent = [rt, id](uint32_t source, const std::string& event) {
        if (!rt->alive(source)) {
            rt->kcError("null reference — Bind Event '" + event + "' on a null/destroyed object");
            return;
        }
        rt->bindEvent(source, event, id);
    };
    c.bindEventId = [rt, id](uint32_t source, uint32_t event) {
        if (!rt->alive(source)) {
            rt->kcError("null reference — Bind Event '" + eventName(event) + "' on a null/destroyed object");
            return;
        }
        if (!rt->alive(id))
            return;
        std::vector<uint32_t>& list = rt->listeners[source][event];
        if (std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    };

    // Other objects.
    c.callFunctionOf = [rt](uint32_t target, const std::string& function, const std::vector<Value>& args) {
        std::vector<Value> results;
        if (!rt->alive(target)) {
            rt->kcError("null reference — Call Function '" + function + "' on a null/destroyed object");
            return results;
        }
        if (!rt->callFunction(target, function, true, args, &results))
            rt->kcWarn("function '" + function + "' not found or not public on the target object");
        return results;
    };
    c.getVariableOf = [rt](uint32_t target, const std::string& name) {
        if (!rt->alive(target)) {
            rt->kcError("null reference — Get '" + name + "' on a null/destroyed object");
            return Value();
        }
        Value out;
        if (!rt->getPublicVariable(target, name, out)) {
            rt->kcWarn("variable '" + name + "' not found or not public on the target object");
            return Value();
        }
        return out;
    };
    c.setVariableOf = [rt](uint32_t target, const std::string& name, const Value& v) {
        if (!rt->alive(target)) {
            rt->kcError("null reference — Set '" + name + "' on a null/destroyed object");
            return;
        }
        if (!rt->setPublicVariable(target, name, v))
            rt->kcWarn("variable '" + name + "' not found or not public on the target object");
    };
    c.compiledOf = [rt](uint32_t object) -> CompiledInstance* {
        Inst* inst = rt->find(object);
        return inst ? inst->compiled.get() : nullptr;
    };
    c.gameInstanceCompiled = [rt] { return rt->gameInstanceObject; };
    c.getSelf = [id] { return Value::ofRef(id); };
    c.getGameInstance = [rt] { return Value::ofRef(rt->gameInstanceId); };
    c.callInherited = [rt, id](const std::string& function, const std::vector<Value>& args,
                               std::vector<Value>* results) {
        return rt->callInherited(id, function, args, results);
    };
    c.remoteCall = [rt, id](const std::string& function, const std::vector<Value>& args, uint8_t runOn,
                            bool anyClient) {
        return rt->remoteCallHook ? rt->remoteCallHook(id, function, args, runOn, anyClient) : false;
    };
    c.isValid = [rt](uint32_t object) { return rt->alive(object); };
    c.isA = [rt](uint32_t object, const std::string& className) {
        return rt->instanceIsA(object, className);
    };

    // Per-node memory of this level.
    c.getNodeState = [rt, id, level](int32_t node) {
        const Inst* self = rt->find(id);
        if (!self || level >= self->nodeState.size())
            return Value();
        const auto it = self->nodeState[level].find(node);
        return it == self->nodeState[level].end() ? Value() : it->second;
    };
    c.setNodeState = [rt, id, level](int32_t node, const Value& state) {
        Inst* self = rt->find(id);
        if (!self)
            return;
        if (self->nodeState.size() < level + 1)
            self->nodeState.resize(level + 1);
        self->nodeState[level][node] = state;
    };
    return c;
}

bool Runtime::callInherited(uint32_t id, const std::string& function, const std::vector<Value>& args,
                            std::vector<Value>* results)
{
    Inst* inst = find(id);
    if (!inst)
        return false;
    const DispatchIndex& index = dispatchOf(*inst);
    const DispatchIndex::Function* row = nullptr;
    if (auto it = index.functions.find(function); it != index.functions.end())
        for (const DispatchIndex::Function& f : it->second)
            if (f.node && f.node->access == 0) {
                row = &f;
                break;
            }
    if (!row) {
        kcError("Call Function '" + function +
                "' — no such function in this class or its base classes (or it is private to a base); call "
                "skipped");
        return false;
    }
    if (row->node->runOn != 0 && remoteCallHook &&
        remoteCallHook(id, function, args, row->node->runOn, row->node->anyClient))
        return true;
    if (callDepth >= kMaxCallDepth) {
        kcError("call depth limit hit calling inherited '" + function + "' — recursive call chain aborted");
        return false;
    }
    ++callDepth;
    const size_t level = row->level;
    Runner runner(inst->levels[level], contextFor(*inst, id, level));
    const bool ran = runner.callFunction(function, false, args, results);
    --callDepth;
    return ran;
}

} // namespace KestrixCode
