#pragma once
// The host side of a running KestrixCode graph. Everything an interpreted graph
// does outside its own arithmetic (widgets, other objects, events, engine calls,
// timers, per-node state, the debugger) goes through one Context that the host
// builds per object and class level and shares read-only among its runs. An
// empty callback makes the node that needs it fall back quietly.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KestrixCode/KestrixCode.h"

namespace KE::api {
struct Ctx;
} // namespace KE::api

namespace KestrixCode {

class CompiledInstance;
struct SuspendedRun;

// One expose-on-spawn value handed to a widget being created.
struct SpawnValue {
    std::string name;
    Value value;
};

// Host-owned debugger and trace functions, shared by pointer so that one
// setting of the host reaches every Context it has built.
using TraceHook =
    std::function<void(uint32_t instance, const std::string& classKey, uint64_t level, int32_t node)>;
using BreakHook =
    std::function<bool(uint32_t instance, const std::string& classKey, uint64_t level, int32_t node)>;
using SuspendHook = std::function<void(SuspendedRun&&)>;

struct Context {
    // Widget elements of this object.
    std::function<Value(int32_t element, const std::string& property)> getProperty;
    std::function<void(int32_t element, const std::string& property, const Value& value)> setProperty;
    // The same on another object's named element; object 0 means this object.
    std::function<Value(uint32_t object, const std::string& element, const std::string& property)>
        getPropertyOf;
    std::function<void(uint32_t object, const std::string& element, const std::string& property,
                       const Value& value)>
        setPropertyOf;
    // Variables of this object.
    std::function<Value(const std::string& name)> getVariable;
    std::function<void(const std::string& name, const Value& value)> setVariable;
    std::function<void()> showSelf;
    std::function<void()> hideSelf;
    // Widgets: creation returns the new widget's object id, 0 on failure.
    std::function<int32_t(const std::string& widget, const std::vector<SpawnValue>& values)> createWidget;
    std::function<void(int32_t widget)> showWidget;
    std::function<void(int32_t widget)> hideWidget;
    std::function<void(int32_t widget)> destroyWidget;
    // Objects: a null location or rotation means the value is not given; 0 = class not found.
    std::function<uint32_t(const std::string& className, const float* location, const float* rotation)>
        createObject;
    std::function<void(uint32_t object)> destroyObject;
    // Events.
    std::function<void(const std::string& event, const Value& argument)> emitEvent;
    std::function<void(uint32_t eventId, const Value& argument)> emitEventId;
    std::function<void(uint32_t object, uint32_t eventId)> bindEventId;
    std::function<void(uint32_t object, const std::string& event)> bindEvent;
    // Other objects.
    std::function<std::vector<Value>(uint32_t object, const std::string& function,
                                     const std::vector<Value>& args)>
        callFunctionOf;
    std::function<Value(uint32_t object, const std::string& name)> getVariableOf;
    std::function<void(uint32_t object, const std::string& name, const Value& value)> setVariableOf;
    std::function<CompiledInstance*(uint32_t object)> compiledOf;
    std::function<CompiledInstance*()> gameInstanceCompiled;
    std::function<Value()> getSelf;
    std::function<Value()> getGameInstance;
    // The engine's script API, by function name.
    std::function<std::vector<Value>(const std::string& api, const std::vector<Value>& args)> engineCall;
    std::function<bool(KE::api::Ctx& ctx)> apiContext;
    // A function of another class level of the same object; true when it ran.
    std::function<bool(const std::string& function, const std::vector<Value>& args,
                       std::vector<Value>* results)>
        callInherited;
    // True when a networked call was sent elsewhere and must not run here.
    std::function<bool(const std::string& function, const std::vector<Value>& args, uint8_t runOn,
                       bool anyClient)>
        remoteCall;
    // Delay timers; the host resumes the graph at the node when one expires.
    std::function<void(int32_t node, float seconds, bool realTime)> startDelay;
    std::function<bool(uint32_t object)> isValid;
    std::function<bool(uint32_t object, const std::string& className)> isA;
    // State kept per node of this object and level (Do Once, Flip Flop).
    std::function<Value(int32_t node)> getNodeState;
    std::function<void(int32_t node, const Value& state)> setNodeState;

    uint32_t instance = 0;
    std::string classKey;
    uint64_t level = 0;
    const TraceHook* traceHook = nullptr;
    const BreakHook* breakHook = nullptr;
    const SuspendHook* suspendHook = nullptr;

    Context() = default;
    Context(Context&&) noexcept = default;
    Context& operator=(Context&&) noexcept = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

} // namespace KestrixCode
