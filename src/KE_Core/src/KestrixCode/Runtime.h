#pragma once
// KestrixCode::Runtime keeps every live KestrixCode object of one world (entity
// scripts, widget logic, the level script, the game instance) as instances
// addressed by 32-bit ids, and delivers engine and named events to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KestrixCode/CompiledClassTable.h"
#include "KestrixCode/CompiledInstance.h"
#include "KestrixCode/Context.h"
#include "KestrixCode/Graph.h"
#include "KestrixCode/KestrixCode.h"

namespace KestrixCode {

// What the host knows about the class of a new instance.
struct ClassIdentity {
    std::string classKey;
    std::string baseClass;               // engine class the chain is rooted in
    std::vector<std::string> classChain; // ancestor class keys, nearest first
};

// Host callbacks serving an instance's context; default-constructed it has none.
struct HostBindings {
    std::function<Value(uint32_t, int32_t, const std::string&)> getProperty;
    std::function<void(uint32_t, int32_t, const std::string&, const Value&)> setProperty;
    std::function<Value(uint32_t, const std::string&, const std::string&)> getNamedProperty;
    std::function<void(uint32_t, const std::string&, const std::string&, const Value&)> setNamedProperty;
    std::function<void(uint32_t)> showSelf;
    std::function<void(uint32_t)> hideSelf;

    HostBindings() = default;
    HostBindings(HostBindings&&) noexcept = default;
    HostBindings& operator=(HostBindings&&) noexcept = default;
    HostBindings(const HostBindings&) = delete;
    HostBindings& operator=(const HostBindings&) = delete;
};

class Runtime {
public:
    // Event and function index of one instance, built on first use.
    struct DispatchIndex {
        struct Handler {
            size_t level = 0;
            int32_t element = 0; // 0 = any element
        };
        struct Function {
            size_t level = 0;
            const Node* node = nullptr;
        };
        std::unordered_map<std::string, std::vector<Handler>> handlers;
        std::unordered_map<std::string, std::vector<Function>> functions;
    };

    struct Inst {
        std::vector<Graph> levels; // interpreted: root class first; empty when compiled
        CompiledPtr compiled;      // compiled: the object; null when interpreted
        HostBindings host;
        std::string classKey;
        std::string baseClass;
        std::vector<std::string> classChain;
        uint32_t ownerEntity = 0;
        uint32_t creator = 0;
        std::unordered_map<std::string, Value> vars;
        // Per level: values nodes keep between runs (Do Once, Flip Flop).
        std::vector<std::unordered_map<int32_t, Value>> nodeState;
        // Per level: the Context built on first use, and the runtime that built them.
        std::vector<std::shared_ptr<const Context>> contexts;
        const Runtime* contextsOwner = nullptr;
        std::unique_ptr<DispatchIndex> dispatch;

        Inst() = default;
        Inst(Inst&&) noexcept = default;
        Inst& operator=(Inst&&) noexcept = default;
        Inst(const Inst&) = delete;
        Inst& operator=(const Inst&) = delete;
    };

    struct EventBinding {
        std::string event;
        int32_t element = 0;
    };

    // What the application lends every Context: widgets, objects and the
    // script API. An empty member makes the nodes that need it fall back.
    struct Services {
        std::function<int32_t(const std::string& widget, const std::vector<SpawnValue>& values)> createWidget;
        std::function<void(int32_t widget)> showWidget;
        std::function<void(int32_t widget)> hideWidget;
        std::function<void(int32_t widget)> destroyWidget;
        std::function<uint32_t(const std::string& classKey, const float* location, const float* rotation)>
            createObject;
        std::function<void(uint32_t instance)> destroyObject;
        std::function<std::vector<Value>(uint32_t caller, const std::string& api,
                                         const std::vector<Value>& args)>
            callApi;
        std::function<void(uint32_t caller, KE::api::Ctx& ctx)> bindApiCtx;
    };

    static constexpr int32_t kMaxCallDepth = 64;

    std::vector<uint32_t> creatorStack;
    // Node-based so a live record never moves while others come and go.
    std::unordered_map<uint32_t, Inst> instances;
    // Source id -> event id -> listener ids in binding order.
    std::unordered_map<uint32_t, std::unordered_map<uint32_t, std::vector<uint32_t>>> listeners;
    uint32_t nextId = 1;
    uint32_t gameInstanceId = 0; // hosts read it directly
    std::unordered_set<std::string> widgetCheckedClasses;
    CompiledInstance* gameInstanceObject = nullptr; // not owning
    int32_t dispatchDepth = 0;
    int32_t dispatchCount = 0;
    std::unordered_set<uint32_t> destroying;
    std::unordered_set<uint32_t> doomed; // removed: invisible now, freed at the next purge
    int32_t callDepth = 0;               // nested function calls between instances
    Services services;
    std::function<bool(uint32_t instance, const std::string& function, const std::vector<Value>& args,
                       uint8_t runOn, bool anyClient)>
        remoteCallHook;
    TraceHook traceHook;

    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime() = default;

    // Registration; each returns the new id, 0 when nothing was registered.
    uint32_t add(Graph graph, HostBindings host, ClassIdentity identity);
    uint32_t addLevels(std::vector<Graph> levels, HostBindings host, ClassIdentity identity);
    uint32_t addCompiled(CompiledPtr object, HostBindings host, ClassIdentity identity);
    uint32_t registerLevels(std::vector<Graph> levels, HostBindings host, ClassIdentity identity,
                            bool pullOnConstruct);
    uint32_t registerCompiled(CompiledPtr object, HostBindings host, ClassIdentity identity,
                              bool pullOnConstruct);
    uint32_t setGameInstance(Graph graph, HostBindings host);
    uint32_t setGameInstanceCompiled(CompiledPtr object, HostBindings host);

    // Queries; ids that are not live give the neutral result.
    Inst* find(uint32_t id);
    const Inst* find(uint32_t id) const;
    bool alive(uint32_t id) const;
    bool instanceIsA(uint32_t id, const std::string& className) const;
    uint32_t creatorOf(uint32_t id) const;
    uint32_t ownedEntity(uint32_t id) const;
    void setOwnedEntity(uint32_t id, uint32_t entity);
    const std::string& classKeyOf(uint32_t id) const;
    const std::string& baseClassOf(uint32_t id) const;
    const Graph& graphOf(uint32_t id) const;
    const Graph& graphAt(uint32_t id, size_t level) const;
    std::string classKeyAtLevel(uint32_t id, size_t level) const;

    // Ending instances.
    void remove(uint32_t id);
    void destroy(uint32_t id);
    void fireDestruct(uint32_t id);
    void purgeDoomed();
    void clear();
    void retainOnlyReachableFrom(uint32_t root);

    // Event dispatch.
    DispatchIndex& dispatchOf(Inst& inst);
    int32_t levelHandlingEvent(Inst& inst, const std::string& event, int32_t element);
    int32_t levelWithFunction(Inst& inst, const std::string& function, bool publicOnly);
    void runEventOnLevel(Inst& inst, uint32_t id, const std::string& event, int32_t element,
                         const Value& arg);
    void fireEvent(uint32_t id, const std::string& event, int32_t element, const Value& arg);
    void emitEvent(uint32_t source, const std::string& event, const Value& arg);
    void dispatchToListeners(uint32_t source, uint32_t eventIdValue, const std::string& event,
                             const Value& arg);
    void dispatchToListeners(uint32_t source, const std::string& event, const Value& arg);
    void bindEvent(uint32_t source, const std::string& event, uint32_t listener);
    std::vector<EventBinding> eventBindingsOf(uint32_t id);

    // Engine event entry points.
    void fireConstruct(uint32_t id);
    void fireBeginPlay(uint32_t id);
    void fireTick(uint32_t id, float dt);
    void fireOnInit(uint32_t id);
    void fireOnShutdown(uint32_t id);
    void fireOnLevelLoaded(uint32_t id);
    void fireOnLevelUnloaded(uint32_t id);

    // The host context of one level of an instance.
    Context makeContext(uint32_t id, uint64_t level);
    std::shared_ptr<const Context> contextFor(Inst& inst, uint32_t id, uint64_t level);

    // Variables.
    Value getVariable(uint32_t id, const std::string& name) const;
    bool setVariable(uint32_t id, const std::string& name, const Value& v);
    bool setPublicVariable(uint32_t id, const std::string& name, const Value& v);
    bool getPublicVariable(uint32_t id, const std::string& name, Value& out) const;
    bool isPublicVariable(uint32_t id, const std::string& name) const;
    void reseedVariables(uint32_t id);
    const std::unordered_map<std::string, Value>& variablesOf(uint32_t id) const;
    std::unordered_map<std::string, Value> variablesSnapshot(uint32_t id) const;
    // Names of the "Save Game" variables, first declaration's position kept.
    std::vector<std::string> savedVariablesOf(uint32_t id) const;

    // Function calls by name; false when the function did not run.
    bool callFunction(uint32_t id, const std::string& function, bool requirePublic,
                      const std::vector<Value>& args, std::vector<Value>* results);
    // A public function of another level of the same instance (Call Function
    // on a name the running level does not declare).
    bool callInherited(uint32_t id, const std::string& function, const std::vector<Value>& args,
                       std::vector<Value>* results);

private:
    void kcWarn(const std::string& text) const;
    void kcError(const std::string& text) const;
};

} // namespace KestrixCode
