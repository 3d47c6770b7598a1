#include "KestrixCode/Runtime.h"

#include <algorithm>
#include <utility>

#include "Diagnostics/Log.h"
#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/NodeSignature.h"
#include "KestrixCode/Runner.h"
#include "KestrixCode/VariableDefault.h"

namespace KestrixCode {

namespace {

constexpr const char* kGameInstanceKey = "__game_instance__";
constexpr int32_t kMaxDispatchDepth = 32;
constexpr int32_t kMaxDispatchCount = 256;

const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

const Graph& emptyGraph()
{
    static const Graph empty;
    return empty;
}

void seedVariables(Runtime::Inst& inst)
{
    for (const Graph& level : inst.levels)
        for (const Variable& var : level.variables)
            if (var.scope == 0)
                inst.vars[var.name] = variableDefaultValue(var);
}

// Object ids held in one variable value: the value's own reference, those of
// its elements, and of the keys of a map keyed by objects.
void collectValueRefs(const Value& v, std::vector<uint32_t>& out)
{
    if (v.type == PinType::Object) {
        out.push_back(v.ref);
        for (const Value& item : v.items)
            out.push_back(item.ref);
    }
    if (v.ctr == ContainerKind::Map && v.keyType == PinType::Object)
        for (const Value& key : v.keys)
            out.push_back(key.ref);
}

} // namespace

// ---- registration -----------------------------------------------------------

uint32_t Runtime::add(Graph graph, HostBindings host, ClassIdentity identity)
{
    std::vector<Graph> levels;
    levels.push_back(std::move(graph));
    return addLevels(std::move(levels), std::move(host), std::move(identity));
}

uint32_t Runtime::addLevels(std::vector<Graph> levels, HostBindings host, ClassIdentity identity)
{
    return registerLevels(std::move(levels), std::move(host), std::move(identity), true);
}

uint32_t Runtime::addCompiled(CompiledPtr object, HostBindings host, ClassIdentity identity)
{
    return registerCompiled(std::move(object), std::move(host), std::move(identity), true);
}

uint32_t Runtime::registerLevels(std::vector<Graph> levels, HostBindings host, ClassIdentity identity,
                                 bool /*pullOnConstruct*/)
{
    const uint32_t id = nextId++;
    Inst inst;
    inst.levels = std::move(levels);
    if (inst.levels.empty())
        inst.levels.emplace_back();
    inst.host = std::move(host);
    inst.classKey = std::move(identity.classKey);
    inst.baseClass = std::move(identity.baseClass);
    inst.classChain = std::move(identity.classChain);
    seedVariables(inst);
    inst.creator = creatorStack.empty() ? 0 : creatorStack.back();
    instances.emplace(id, std::move(inst));
    return id;
}

uint32_t Runtime::registerCompiled(CompiledPtr object, HostBindings host, ClassIdentity identity,
                                   bool /*pullOnConstruct*/)
{
    if (!object)
        return 0;
    if (identity.classKey.empty()) {
        const char* key = object->classKey();
        identity.classKey = key ? key : "";
    }
    if (identity.baseClass.empty()) {
        const char* base = object->baseClassKey();
        identity.baseClass = base ? base : "";
    }
    if (identity.classChain.empty())
        for (const char* ancestor : object->classChain())
            if (ancestor)
                identity.classChain.emplace_back(ancestor);
    const uint32_t id = nextId++;
    Inst inst;
    inst.compiled = std::move(object);
    inst.host = std::move(host);
    inst.classKey = std::move(identity.classKey);
    inst.baseClass = std::move(identity.baseClass);
    inst.classChain = std::move(identity.classChain);
    inst.creator = creatorStack.empty() ? 0 : creatorStack.back();
    CompiledInstance* raw = inst.compiled.get();
    instances.emplace(id, std::move(inst));
    raw->bindContext(makeContext(id, 0));
    return id;
}

uint32_t Runtime::setGameInstance(Graph graph, HostBindings host)
{
    if (gameInstanceId != 0)
        remove(gameInstanceId);
    std::vector<Graph> levels;
    levels.push_back(std::move(graph));
    gameInstanceId = registerLevels(std::move(levels), std::move(host),
                                    ClassIdentity{kGameInstanceKey, "Object", {}}, false);
    gameInstanceObject = nullptr;
    return gameInstanceId;
}

uint32_t Runtime::setGameInstanceCompiled(CompiledPtr object, HostBindings host)
{
    if (!object)
        return gameInstanceId;
    if (gameInstanceId != 0)
        remove(gameInstanceId);
    CompiledInstance* raw = object.get();
    gameInstanceId = registerCompiled(std::move(object), std::move(host),
                                      ClassIdentity{kGameInstanceKey, "Object", {}}, false);
    gameInstanceObject = raw;
    return gameInstanceId;
}

// ---- queries ----------------------------------------------------------------

Runtime::Inst* Runtime::find(uint32_t id)
{
    if (doomed.count(id))
        return nullptr;
    auto it = instances.find(id);
    return it == instances.end() ? nullptr : &it->second;
}

const Runtime::Inst* Runtime::find(uint32_t id) const
{
    return const_cast<Runtime*>(this)->find(id);
}

bool Runtime::alive(uint32_t id) const
{
    return find(id) != nullptr;
}

bool Runtime::instanceIsA(uint32_t id, const std::string& className) const
{
    const Inst* inst = find(id);
    if (!inst || className.empty())
        return false;
    if (!inst->classKey.empty() && inst->classKey == className)
        return true;
    for (const std::string& ancestor : inst->classChain)
        if (ancestor == className)
            return true;
    return engineClassIsA(inst->baseClass, className);
}

uint32_t Runtime::creatorOf(uint32_t id) const
{
    const Inst* inst = find(id);
    return inst ? inst->creator : 0;
}

uint32_t Runtime::ownedEntity(uint32_t id) const
{
    const Inst* inst = find(id);
    return inst ? inst->ownerEntity : 0;
}

void Runtime::setOwnedEntity(uint32_t id, uint32_t entity)
{
    if (Inst* inst = find(id))
        inst->ownerEntity = entity;
}

const std::string& Runtime::classKeyOf(uint32_t id) const
{
    const Inst* inst = find(id);
    return inst ? inst->classKey : emptyString();
}

const std::string& Runtime::baseClassOf(uint32_t id) const
{
    const Inst* inst = find(id);
    return inst ? inst->baseClass : emptyString();
}

const Graph& Runtime::graphOf(uint32_t id) const
{
    const Inst* inst = find(id);
    return inst && !inst->levels.empty() ? inst->levels.back() : emptyGraph();
}

const Graph& Runtime::graphAt(uint32_t id, size_t level) const
{
    const Inst* inst = find(id);
    return inst && level < inst->levels.size() ? inst->levels[level] : emptyGraph();
}

std::string Runtime::classKeyAtLevel(uint32_t id, size_t level) const
{
    const Inst* inst = find(id);
    if (!inst)
        return {};
    if (inst->compiled)
        return level == 0 ? inst->classKey : std::string();
    const size_t n = inst->levels.size();
    if (level >= n)
        return {};
    if (level == n - 1)
        return inst->classKey;
    const size_t chainIndex = n - level - 2;
    return chainIndex < inst->classChain.size() ? inst->classChain[chainIndex] : std::string();
}

// ---- ending instances -------------------------------------------------------

void Runtime::remove(uint32_t id)
{
    doomed.insert(id);
    listeners.erase(id);
    for (auto& [source, byEvent] : listeners)
        for (auto& [event, list] : byEvent)
            std::erase(list, id);
    if (id == gameInstanceId) {
        gameInstanceId = 0;
        gameInstanceObject = nullptr;
    }
}

void Runtime::destroy(uint32_t id)
{
    if (!alive(id))
        return;
    if (!destroying.insert(id).second)
        return;
    fireDestruct(id);
    remove(id);
    destroying.erase(id);
}

void Runtime::fireDestruct(uint32_t id)
{
    Inst* inst = find(id);
    if (!inst)
        return;
    if (inst->compiled)
        inst->compiled->onDestruct();
    else
        runEventOnLevel(*inst, id, "Destruct", 0, Value());
}

void Runtime::purgeDoomed()
{
    for (uint32_t id : doomed)
        instances.erase(id);
    doomed.clear();
}

void Runtime::clear()
{
    instances.clear();
    doomed.clear();
    listeners.clear();
    gameInstanceId = 0;
    gameInstanceObject = nullptr;
}

void Runtime::retainOnlyReachableFrom(uint32_t root)
{
    std::unordered_set<uint32_t> reached;
    std::vector<uint32_t> work;
    if (alive(root)) {
        reached.insert(root);
        work.push_back(root);
    }
    std::vector<uint32_t> refs;
    while (!work.empty()) {
        const uint32_t id = work.back();
        work.pop_back();
        const Inst* inst = find(id);
        if (!inst)
            continue;
        refs.clear();
        if (inst->compiled)
            inst->compiled->collectRefs(refs);
        else
            for (const auto& [name, value] : inst->vars)
                collectValueRefs(value, refs);
        for (uint32_t ref : refs)
            if (ref != 0 && alive(ref) && reached.insert(ref).second)
                work.push_back(ref);
    }
    std::vector<uint32_t> unreached;
    for (const auto& [id, inst] : instances)
        if (!reached.count(id))
            unreached.push_back(id);
    for (uint32_t id : unreached)
        destroy(id);
    purgeDoomed();
}

// ---- event dispatch ---------------------------------------------------------

Runtime::DispatchIndex& Runtime::dispatchOf(Inst& inst)
{
    if (inst.dispatch)
        return *inst.dispatch;
    auto index = std::make_unique<DispatchIndex>();
    for (size_t level = inst.levels.size(); level-- > 0;) {
        for (const Node& node : inst.levels[level].nodes) {
            if (node.type == NodeType::Event) {
                index->handlers[node.s].push_back({level, node.elem});
            } else if (node.type == NodeType::InputAction) {
                for (const std::string& name : inputActionEventNames(node))
                    index->handlers[name].push_back({level, 0});
            } else if (node.type == NodeType::Function) {
                index->functions[node.s].push_back({level, &node});
            }
        }
    }
    inst.dispatch = std::move(index);
    return *inst.dispatch;
}

int32_t Runtime::levelHandlingEvent(Inst& inst, const std::string& event, int32_t element)
{
    const DispatchIndex& index = dispatchOf(inst);
    auto it = index.handlers.find(event);
    if (it == index.handlers.end())
        return -1;
    for (const DispatchIndex::Handler& h : it->second)
        if (h.element == 0 || h.element == element)
            return static_cast<int32_t>(h.level);
    return -1;
}

void Runtime::runEventOnLevel(Inst& inst, uint32_t id, const std::string& event, int32_t element,
                              const Value& arg)
{
    const int32_t level = levelHandlingEvent(inst, event, element);
    if (level < 0)
        return;
    // The record stays put while the run re-enters the runtime (the table is
    // node-based and removal defers the free), so the graph reference holds.
    const Graph& graph = inst.levels[static_cast<size_t>(level)];
    Runner runner(graph, contextFor(inst, id, static_cast<uint64_t>(level)));
    runner.fireEvent(event, element, arg);
}

void Runtime::fireEvent(uint32_t id, const std::string& event, int32_t element, const Value& arg)
{
    Inst* inst = find(id);
    if (!inst)
        return;
    if (inst->compiled)
        inst->compiled->fireEvent(event, element, arg);
    else
        runEventOnLevel(*inst, id, event, element, arg);
    dispatchToListeners(id, eventId(event), event, arg);
}

void Runtime::emitEvent(uint32_t source, const std::string& event, const Value& arg)
{
    dispatchToListeners(source, eventId(event), event, arg);
}

void Runtime::dispatchToListeners(uint32_t source, const std::string& event, const Value& arg)
{
    dispatchToListeners(source, eventId(event), event, arg);
}

void Runtime::dispatchToListeners(uint32_t source, uint32_t eventIdValue, const std::string& event,
                                  const Value& arg)
{
    if (dispatchDepth >= kMaxDispatchDepth)
        return;
    const std::vector<uint32_t>* bound = nullptr;
    if (auto bySource = listeners.find(source); bySource != listeners.end())
        if (auto list = bySource->second.find(eventIdValue); list != bySource->second.end())
            bound = &list->second;
    if (!bound) {
        if (dispatchDepth == 0)
            dispatchCount = 0;
        return;
    }
    // Handlers may bind or unbind while this delivery runs.
    const std::vector<uint32_t> targets(bound->begin(), bound->end());
    ++dispatchDepth;
    for (uint32_t listener : targets) {
        if (listener == source || !alive(listener))
            continue;
        const int32_t count = dispatchCount++;
        if (count >= kMaxDispatchCount) {
            if (count == kMaxDispatchCount)
                kcError("event dispatch budget exceeded while dispatching '" + event +
                        "' — Bind/Emit cycle? aborting the event cascade");
            break;
        }
        Inst* inst = find(listener);
        if (inst->compiled)
            inst->compiled->fireEvent(event, 0, arg);
        else
            runEventOnLevel(*inst, listener, event, 0, arg);
        dispatchToListeners(listener, eventId(event), event, arg);
    }
    --dispatchDepth;
    if (dispatchDepth == 0)
        dispatchCount = 0;
}

void Runtime::bindEvent(uint32_t source, const std::string& event, uint32_t listener)
{
    if (!alive(source) || !alive(listener))
        return;
    std::vector<uint32_t>& list = listeners[source][eventId(event)];
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

std::vector<Runtime::EventBinding> Runtime::eventBindingsOf(uint32_t id)
{
    std::vector<EventBinding> result;
    Inst* inst = find(id);
    if (!inst)
        return result;
    auto addOnce = [&](const std::string& name, int32_t element) {
        for (const EventBinding& b : result)
            if (b.event == name && b.element == element)
                return;
        result.push_back({name, element});
    };
    if (inst->compiled) {
        for (const CompiledEventInfo& info : inst->compiled->eventInfos())
            result.push_back({info.name ? info.name : "", info.element});
        return result;
    }
    for (size_t level = inst->levels.size(); level-- > 0;)
        for (const Node& node : inst->levels[level].nodes) {
            if (node.type == NodeType::Event)
                addOnce(node.s, node.elem);
            else if (node.type == NodeType::InputAction)
                for (const std::string& name : inputActionEventNames(node))
                    addOnce(name, 0);
        }
    return result;
}

// ---- engine event entry points ----------------------------------------------

namespace {

// Runs an engine event that listeners are not told of: the compiled handler,
// else the Event nodes of the handling level.
template <typename Compiled>
void fireLifecycle(Runtime& rt, uint32_t id, const char* event, Compiled&& handler)
{
    Runtime::Inst* inst = rt.find(id);
    if (!inst)
        return;
    if (inst->compiled)
        handler(*inst->compiled);
    else
        rt.runEventOnLevel(*inst, id, event, 0, Value());
}

} // namespace

void Runtime::fireConstruct(uint32_t id)
{
    fireLifecycle(*this, id, "Construct", [](CompiledInstance& c) { c.onConstruct(); });
}

void Runtime::fireBeginPlay(uint32_t id)
{
    fireLifecycle(*this, id, "BeginPlay", [](CompiledInstance& c) { c.onBeginPlay(); });
}

void Runtime::fireOnInit(uint32_t id)
{
    fireLifecycle(*this, id, "OnInit", [](CompiledInstance& c) { c.onInit(); });
}

void Runtime::fireOnShutdown(uint32_t id)
{
    fireLifecycle(*this, id, "OnShutdown", [](CompiledInstance& c) { c.onShutdown(); });
}

void Runtime::fireOnLevelLoaded(uint32_t id)
{
    fireLifecycle(*this, id, "OnLevelLoaded", [](CompiledInstance& c) { c.onLevelLoaded(); });
}

void Runtime::fireOnLevelUnloaded(uint32_t id)
{
    fireLifecycle(*this, id, "OnLevelUnloaded", [](CompiledInstance& c) { c.onLevelUnloaded(); });
}

void Runtime::fireTick(uint32_t id, float dt)
{
    static const uint32_t tickId = eventId("Tick");
    Inst* inst = find(id);
    if (!inst)
        return;
    Value v;
    v.f = dt;
    if (inst->compiled)
        inst->compiled->onTick(dt);
    else
        runEventOnLevel(*inst, id, "Tick", 0, v);
    dispatchToListeners(id, tickId, "Tick", v);
}

// ---- variables --------------------------------------------------------------

Value Runtime::getVariable(uint32_t id, const std::string& name) const
{
    const Inst* inst = find(id);
    if (!inst)
        return Value();
    if (inst->compiled)
        for (const CompiledVarInfo& row : inst->compiled->varInfos())
            if (row.name && name == row.name)
                return inst->compiled->getVariable(name);
    auto it = inst->vars.find(name);
    return it == inst->vars.end() ? Value() : it->second;
}

bool Runtime::setVariable(uint32_t id, const std::string& name, const Value& v)
{
    Inst* inst = find(id);
    if (!inst)
        return false;
    if (inst->compiled && inst->compiled->setVariable(name, v))
        return true;
    inst->vars[name] = v;
    return true;
}

void Runtime::reseedVariables(uint32_t id)
{
    Inst* inst = find(id);
    if (!inst)
        return;
    inst->vars.clear();
    inst->nodeState.clear();
    if (inst->compiled) {
        inst->compiled->reseedVariables();
        return;
    }
    seedVariables(*inst);
}

std::unordered_map<std::string, Value> Runtime::variablesSnapshot(uint32_t id) const
{
    const Inst* inst = find(id);
    if (!inst)
        return {};
    std::unordered_map<std::string, Value> snapshot = inst->vars;
    if (inst->compiled)
        for (const CompiledVarInfo& row : inst->compiled->varInfos())
            if (row.name)
                snapshot[row.name] = inst->compiled->getVariable(row.name);
    return snapshot;
}

// ---- reporting --------------------------------------------------------------

void Runtime::kcWarn(const std::string& text) const
{
    if (KE::Log::enabled(KE::Log::Cat::KestrixCode, KE::LogLevel::Warning))
        KE::Log::write(KE::Log::Cat::KestrixCode, KE::LogLevel::Warning, __FILE__, __LINE__, __func__, "%s",
                       ("KestrixCode: " + text).c_str());
}

void Runtime::kcError(const std::string& text) const
{
    if (KE::Log::enabled(KE::Log::Cat::KestrixCode, KE::LogLevel::Error))
        KE::Log::write(KE::Log::Cat::KestrixCode, KE::LogLevel::Error, __FILE__, __LINE__, __func__, "%s",
                       ("KestrixCode: " + text).c_str());
}

} // namespace KestrixCode
