#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/Runtime.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KestrixCode;
using ke::test::CaptureSink;

namespace {

// A compiled object that records what reaches it.
struct Probe : CompiledInstance {
    std::vector<std::string>* events = nullptr;
    int* destructs = nullptr;
    std::vector<uint32_t> refs;
    std::vector<const char*> chain{"Parent", nullptr, "Grand"};
    // Re-emits every event it receives, to build listener cycles.
    Runtime* echo = nullptr;
    uint32_t self = 0;

    const char* classKey() const override { return "probe"; }
    const char* baseClassKey() const override { return "Entity"; }
    const std::vector<const char*>& classChain() const override { return chain; }
    void onDestruct() override
    {
        if (destructs)
            ++*destructs;
    }
    void fireEvent(const std::string& name, int elem, const Value& arg) override
    {
        if (events)
            events->push_back(name + "/" + std::to_string(elem) + "/" +
                              std::to_string(static_cast<int>(arg.type)));
        if (echo)
            echo->emitEvent(self, name, arg);
    }
    void collectRefs(std::vector<uint32_t>& out) const override
    {
        out.insert(out.end(), refs.begin(), refs.end());
    }
};

CompiledPtr probe(std::vector<std::string>* events = nullptr, int* destructs = nullptr)
{
    auto* p = new Probe;
    p->events = events;
    p->destructs = destructs;
    return CompiledPtr(p, CompiledDeleter{[](CompiledInstance* c) { delete c; }});
}

Probe& probeOf(Runtime& rt, uint32_t id)
{
    return static_cast<Probe&>(*rt.find(id)->compiled);
}

Graph graphWithVariable(const std::string& name, float value, int32_t scope = 0)
{
    Graph g;
    Variable v;
    v.name = name;
    v.f[0] = value;
    v.scope = scope;
    g.variables.push_back(v);
    return g;
}

Node eventNode(const std::string& name, int32_t elem)
{
    Node n;
    n.type = NodeType::Event;
    n.s = name;
    n.elem = elem;
    return n;
}

} // namespace

TEST(KestrixCodeRuntime, IdsStartAtOneAndAreNeverReused)
{
    Runtime rt;
    EXPECT_EQ(rt.add(Graph(), HostBindings(), ClassIdentity()), 1u);
    EXPECT_EQ(rt.addCompiled(CompiledPtr(), HostBindings(), ClassIdentity()), 0u);
    EXPECT_EQ(rt.add(Graph(), HostBindings(), ClassIdentity()), 2u);
    rt.clear();
    EXPECT_TRUE(rt.instances.empty());
    EXPECT_EQ(rt.add(Graph(), HostBindings(), ClassIdentity()), 3u);
}

TEST(KestrixCodeRuntime, RemovedInstancesAreDeadAtOnceAndFreedAtThePurge)
{
    Runtime rt;
    const uint32_t id = rt.add(Graph(), HostBindings(), ClassIdentity{"K", "Object", {}});
    rt.setOwnedEntity(id, 42);
    EXPECT_EQ(rt.ownedEntity(id), 42u);
    rt.remove(id);
    EXPECT_FALSE(rt.alive(id));
    EXPECT_EQ(rt.ownedEntity(id), 0u);
    EXPECT_EQ(rt.classKeyOf(id), "");
    EXPECT_EQ(rt.instances.count(id), 1u);
    rt.purgeDoomed();
    EXPECT_EQ(rt.instances.count(id), 0u);
}

TEST(KestrixCodeRuntime, CompiledIdentityIsCompletedFromTheClass)
{
    Runtime rt;
    const uint32_t id = rt.addCompiled(probe(), HostBindings(), ClassIdentity());
    EXPECT_EQ(rt.classKeyOf(id), "probe");
    EXPECT_EQ(rt.baseClassOf(id), "Entity");
    EXPECT_EQ(rt.find(id)->classChain, (std::vector<std::string>{"Parent", "Grand"}));
    EXPECT_EQ(rt.classKeyAtLevel(id, 0), "probe");
    EXPECT_EQ(rt.classKeyAtLevel(id, 1), "");

    const uint32_t levels =
        rt.addLevels({Graph(), Graph(), Graph()}, HostBindings(), {"Own", "Object", {"P", "G"}});
    EXPECT_EQ(rt.classKeyAtLevel(levels, 2), "Own");
    EXPECT_EQ(rt.classKeyAtLevel(levels, 1), "P");
    EXPECT_EQ(rt.classKeyAtLevel(levels, 0), "G");
    EXPECT_EQ(rt.classKeyAtLevel(levels, 3), "");
}

TEST(KestrixCodeRuntime, GameInstanceReplacementRemovesWithoutDestruct)
{
    Runtime rt;
    int destructs = 0;
    const uint32_t first = rt.setGameInstanceCompiled(probe(nullptr, &destructs), HostBindings());
    EXPECT_EQ(rt.classKeyOf(first), "__game_instance__");
    EXPECT_EQ(rt.baseClassOf(first), "Object");
    EXPECT_EQ(rt.find(first)->classChain.size(), 2u);
    EXPECT_EQ(rt.gameInstanceObject, rt.find(first)->compiled.get());
    EXPECT_EQ(rt.setGameInstanceCompiled(CompiledPtr(), HostBindings()), first);

    const uint32_t second = rt.setGameInstance(Graph(), HostBindings());
    EXPECT_FALSE(rt.alive(first));
    EXPECT_EQ(destructs, 0);
    EXPECT_EQ(rt.gameInstanceId, second);
    EXPECT_EQ(rt.gameInstanceObject, nullptr);
    rt.remove(second);
    EXPECT_EQ(rt.gameInstanceId, 0u);
}

TEST(KestrixCodeRuntime, VariablesAreSeededMostDerivedFirstAndReseeded)
{
    Runtime rt;
    Graph base = graphWithVariable("speed", 1.0f);
    Graph derived = graphWithVariable("speed", 2.0f);
    derived.variables.push_back(graphWithVariable("local", 5.0f, 9).variables[0]);
    const uint32_t id = rt.addLevels({base, derived}, HostBindings(), ClassIdentity());
    EXPECT_EQ(rt.getVariable(id, "speed").f, 2.0f);
    EXPECT_EQ(rt.variablesSnapshot(id).count("local"), 0u);

    ASSERT_TRUE(rt.setVariable(id, "speed", Value::ofInt(9)));
    ASSERT_TRUE(rt.setVariable(id, "extra", Value::ofBool(true)));
    rt.reseedVariables(id);
    EXPECT_EQ(rt.getVariable(id, "speed").f, 2.0f);
    EXPECT_EQ(rt.getVariable(id, "speed").type, PinType::Float);
    EXPECT_EQ(rt.variablesSnapshot(id).count("extra"), 0u);
    EXPECT_EQ(rt.getVariable(99, "speed").type, PinType::Float);
}

TEST(KestrixCodeRuntime, PruningKeepsWhatTheRootReachesThroughVariables)
{
    Runtime rt;
    int destructs = 0;
    const uint32_t root = rt.setGameInstance(Graph(), HostBindings());
    auto add = [&] { return rt.add(Graph(), HostBindings(), ClassIdentity()); };
    const uint32_t held = add(), inArray = add(), mapValue = add(), mapKey = add(), transitive = add();
    const uint32_t loopA = add(), loopB = add();
    const uint32_t compiledHeld = rt.addCompiled(probe(nullptr, &destructs), HostBindings(), ClassIdentity());
    const uint32_t compiledChild = add();
    const uint32_t compiledLost = rt.addCompiled(probe(nullptr, &destructs), HostBindings(), ClassIdentity());
    probeOf(rt, compiledHeld).refs = {0, compiledChild};

    Value array;
    array.type = PinType::Object;
    array.arr = true;
    array.ctr = ContainerKind::Array;
    array.items = {Value::ofRef(inArray), Value::ofRef(compiledHeld)};
    Value map;
    map.type = PinType::Object;
    map.arr = true;
    map.ctr = ContainerKind::Map;
    map.keyType = PinType::Object;
    map.keys = {Value::ofRef(mapKey)};
    map.items = {Value::ofRef(mapValue)};
    rt.setVariable(root, "held", Value::ofRef(held));
    rt.setVariable(root, "array", array);
    rt.setVariable(root, "map", map);
    rt.setVariable(held, "next", Value::ofRef(transitive));
    rt.setVariable(loopA, "other", Value::ofRef(loopB));
    rt.setVariable(loopB, "other", Value::ofRef(loopA));

    rt.retainOnlyReachableFrom(root);
    for (uint32_t id : {root, held, inArray, mapValue, mapKey, transitive, compiledHeld, compiledChild})
        EXPECT_TRUE(rt.alive(id)) << id;
    for (uint32_t id : {loopA, loopB, compiledLost}) {
        EXPECT_FALSE(rt.alive(id)) << id;
        EXPECT_EQ(rt.instances.count(id), 0u) << id;
    }
    EXPECT_EQ(destructs, 1);

    rt.retainOnlyReachableFrom(0);
    EXPECT_TRUE(rt.instances.empty());
    EXPECT_EQ(destructs, 2);
}

TEST(KestrixCodeRuntime, LifecycleEventsReachTheInstanceButNotItsListeners)
{
    Runtime rt;
    std::vector<std::string> seen, heard;
    const uint32_t id = rt.addCompiled(probe(&seen), HostBindings(), ClassIdentity());
    const uint32_t listener = rt.addCompiled(probe(&heard), HostBindings(), ClassIdentity());
    rt.bindEvent(id, "OnLevelLoaded", listener);
    rt.bindEvent(id, "OnWindowFocusChanged", listener);
    rt.bindEvent(id, "OnWindowFocusChanged", listener);

    rt.fireOnLevelLoaded(id);
    rt.fireOnLevelUnloaded(id);
    rt.fireOnInit(id);
    rt.fireOnShutdown(id);
    rt.fireEvent(id, "OnWindowFocusChanged", 0, Value::ofBool(false));
    EXPECT_EQ(seen, (std::vector<std::string>{"OnLevelLoaded/0/1", "OnLevelUnloaded/0/1", "OnInit/0/1",
                                              "OnShutdown/0/1", "OnWindowFocusChanged/0/2"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"OnWindowFocusChanged/0/2"}));

    rt.remove(id);
    rt.fireOnLevelLoaded(id);
    rt.fireEvent(id, "OnWindowFocusChanged", 0, Value());
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(KestrixCodeRuntime, TickReachesListenersButConstructionDoesNot)
{
    Runtime rt;
    std::vector<std::string> seen, heard;
    const uint32_t id = rt.addCompiled(probe(&seen), HostBindings(), ClassIdentity());
    const uint32_t listener = rt.addCompiled(probe(&heard), HostBindings(), ClassIdentity());
    for (const char* event : {"Construct", "BeginPlay", "Tick"})
        rt.bindEvent(id, event, listener);
    rt.fireConstruct(id);
    rt.fireBeginPlay(id);
    rt.fireTick(id, 0.25f);
    EXPECT_EQ(seen, (std::vector<std::string>{"Construct/0/1", "BeginPlay/0/1", "Tick/0/1"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"Tick/0/1"}));
}

TEST(KestrixCodeRuntime, DestroyRunsDestructOnceAndRemoves)
{
    Runtime rt;
    int destructs = 0;
    const uint32_t id = rt.addCompiled(probe(nullptr, &destructs), HostBindings(), ClassIdentity());
    rt.destroy(id);
    rt.destroy(id);
    EXPECT_EQ(destructs, 1);
    EXPECT_FALSE(rt.alive(id));
}

TEST(KestrixCodeRuntime, ListenerCyclesStopAtTheDispatchBudget)
{
    Runtime rt;
    CaptureSink sink;
    std::vector<std::string> a, b;
    const uint32_t first = rt.addCompiled(probe(&a), HostBindings(), ClassIdentity());
    const uint32_t second = rt.addCompiled(probe(&b), HostBindings(), ClassIdentity());
    for (uint32_t id : {first, second}) {
        probeOf(rt, id).echo = &rt;
        probeOf(rt, id).self = id;
    }
    rt.bindEvent(first, "X", second);
    rt.bindEvent(second, "X", first);

    rt.emitEvent(first, "X", Value());
    EXPECT_EQ(a.size() + b.size(), 256u);
    EXPECT_EQ(
        sink.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                   "KestrixCode: event dispatch budget exceeded while dispatching 'X' — Bind/Emit cycle?"),
        1);
    EXPECT_EQ(rt.dispatchDepth, 0);
    EXPECT_EQ(rt.dispatchCount, 0);

    // The next cascade starts with a fresh budget; without re-emitting, the
    // mutual binding still nests until the depth limit of 32 deliveries.
    probeOf(rt, first).echo = nullptr;
    probeOf(rt, second).echo = nullptr;
    rt.emitEvent(first, "X", Value());
    EXPECT_EQ(a.size() + b.size(), 256u + 32u);
    EXPECT_EQ(sink.count("budget exceeded"), 1);
}

TEST(KestrixCodeRuntime, HandlingLevelFollowsElementFilters)
{
    Runtime rt;
    Graph base;
    base.addNode(eventNode("OnClicked", 0));
    Graph derived;
    derived.addNode(eventNode("OnClicked", 5));
    derived.addNode(eventNode("OnClicked", 5));
    const uint32_t id = rt.addLevels({base, derived}, HostBindings(), ClassIdentity());
    Runtime::Inst& inst = *rt.find(id);
    EXPECT_EQ(rt.levelHandlingEvent(inst, "OnClicked", 5), 1);
    EXPECT_EQ(rt.levelHandlingEvent(inst, "OnClicked", 7), 0);
    EXPECT_EQ(rt.levelHandlingEvent(inst, "Tick", 0), -1);
    const auto bindings = rt.eventBindingsOf(id);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].element, 5);
    EXPECT_EQ(bindings[1].element, 0);
    EXPECT_TRUE(rt.eventBindingsOf(99).empty());
}

TEST(KestrixCodeEventIds, NamesAreInternedInFirstSeenOrder)
{
    EXPECT_EQ(eventId(""), 0u);
    EXPECT_EQ(eventId("Construct"), 1u);
    EXPECT_EQ(eventId("Tick"), 2u);
    EXPECT_EQ(eventId("Construct"), 1u);
    EXPECT_EQ(eventName(2), "Tick");
    EXPECT_EQ(eventName(0), "");
    EXPECT_EQ(eventName(99), "");
}
