// The runtime running interpreted class levels: which level handles an event,
// what the level's context reaches, function calls, "Save Game" variables,
// and class resolution with its merge and cache.

#include "RunnerTestSupport.h"

#include "ContentManager/ContentManager.h"
#include "KestrixCode/ClassResolve.h"
#include "KestrixCode/GraphJson.h"
#include "KestrixCode/Runtime.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace KestrixCode;
using ke::test::describe;
using ke::test::GraphBuilder;

// An event handler that stores a literal into a class variable.
void storeOn(GraphBuilder& b, const std::string& event, int32_t element, const std::string& var, float value)
{
    const int32_t ev = b.event(event, element);
    const int32_t set = b.setVar(var);
    b.exec(ev, 0, set);
    b.data(b.floatLit(value), 0, set, 0);
}

Variable variable(const std::string& name, PinType type, bool saveGame = false, int32_t scope = 0)
{
    Variable v;
    v.name = name;
    v.type = type;
    v.saveGame = saveGame;
    v.scope = scope;
    return v;
}

TEST(RuntimeLevels, TheMostDerivedHandlingLevelRunsAndOthersFallThrough)
{
    GraphBuilder base;
    storeOn(base, "OnClicked", 0, "who", 1.0f);
    storeOn(base, "Tick", 0, "tick", 1.0f);
    GraphBuilder derived;
    storeOn(derived, "OnClicked", 5, "who", 2.0f);
    Runtime rt;
    const uint32_t id =
        rt.addLevels({base.g, derived.g}, HostBindings{}, ClassIdentity{"Kid", "Entity", {"Base"}});

    const struct {
        const char* event;
        int32_t element;
        const char* var;
        const char* expect;
    } cases[] = {
        {"OnClicked", 5, "who", "F:2"}, // the derived level's handler replaces the base's
        {"OnClicked", 7, "who", "F:1"}, // no derived handler for element 7: the base runs
        {"Tick", 0, "tick", "F:1"},     // only the base handles it
    };
    for (const auto& c : cases) {
        rt.setVariable(id, c.var, Value());
        rt.fireEvent(id, c.event, c.element, Value());
        EXPECT_EQ(describe(rt.getVariable(id, c.var)), c.expect) << c.event << " " << c.element;
    }
    EXPECT_TRUE(rt.instanceIsA(id, "Base"));
    EXPECT_TRUE(rt.instanceIsA(id, "Object"));
    EXPECT_FALSE(rt.instanceIsA(id, "PlayerCharacter"));
}

TEST(RuntimeLevels, EngineEntryPointsRunGraphsAndListenersHearOnlyTheirEvents)
{
    GraphBuilder speaker;
    storeOn(speaker, "Construct", 0, "built", 1.0f);
    storeOn(speaker, "Tick", 0, "ticks", 1.0f);
    GraphBuilder listener;
    storeOn(listener, "Tick", 0, "heard", 3.0f);
    storeOn(listener, "Construct", 0, "heardBuild", 3.0f);
    Runtime rt;
    const uint32_t s = rt.add(speaker.g, HostBindings{}, ClassIdentity{"S", "Object", {}});
    const uint32_t l = rt.add(listener.g, HostBindings{}, ClassIdentity{"L", "Object", {}});
    rt.bindEvent(s, "Tick", l);
    rt.bindEvent(s, "Construct", l);

    rt.fireConstruct(s);
    rt.fireTick(s, 0.016f);
    EXPECT_EQ(describe(rt.getVariable(s, "built")), "F:1");
    EXPECT_EQ(describe(rt.getVariable(s, "ticks")), "F:1");
    EXPECT_EQ(describe(rt.getVariable(l, "heard")), "F:3");
    EXPECT_EQ(describe(rt.getVariable(l, "heardBuild")), "F:0"); // construction is not forwarded

    // A destroyed instance's context finds nothing: events run no graph.
    rt.destroy(s);
    rt.setVariable(l, "heard", Value());
    rt.fireTick(s, 0.016f);
    EXPECT_EQ(describe(rt.getVariable(l, "heard")), "F:0");
}

TEST(RuntimeCalls, PublicAccessCallsAndTheCallDepthLimit)
{
    GraphBuilder b;
    const int32_t fn = b.function("Secret");
    b.node(fn).access = 1;
    b.function("Open");
    Variable hidden = variable("hidden", PinType::Float);
    hidden.access = 1;
    b.g.variables = {variable("shown", PinType::Float), hidden};
    Runtime rt;
    const uint32_t id = rt.add(b.g, HostBindings{}, ClassIdentity{"C", "Object", {}});

    EXPECT_TRUE(rt.callFunction(id, "Open", true, {}, nullptr));
    EXPECT_FALSE(rt.callFunction(id, "Secret", true, {}, nullptr));
    EXPECT_TRUE(rt.callFunction(id, "Secret", false, {}, nullptr));
    EXPECT_FALSE(rt.callFunction(id, "Missing", false, {}, nullptr));
    EXPECT_TRUE(rt.setPublicVariable(id, "shown", Value::ofInt(4)));
    EXPECT_FALSE(rt.setPublicVariable(id, "hidden", Value::ofInt(4)));
    Value out;
    EXPECT_FALSE(rt.getPublicVariable(id, "hidden", out));

    ke::test::CaptureSink sink;
    rt.callDepth = Runtime::kMaxCallDepth;
    EXPECT_FALSE(rt.callFunction(id, "Open", false, {}, nullptr));
    EXPECT_EQ(sink.count(
                  "KestrixCode: call depth limit hit calling 'Open' — recursive Call Function chain aborted"),
              1);
    EXPECT_EQ(rt.callDepth, Runtime::kMaxCallDepth);
}

TEST(RuntimeCalls, SaveGameVariablesFollowTheMostDerivedDeclaration)
{
    GraphBuilder base;
    base.g.variables = {variable("health", PinType::Float, true), variable("gold", PinType::Int, true),
                        variable("target", PinType::Object, true), variable("temp", PinType::Float, true, 3)};
    GraphBuilder derived;
    derived.g.variables = {variable("gold", PinType::Int, false), variable("name", PinType::String, true)};
    Runtime rt;
    const uint32_t id =
        rt.addLevels({base.g, derived.g}, HostBindings{}, ClassIdentity{"K", "Entity", {"B"}});
    EXPECT_EQ(rt.savedVariablesOf(id), (std::vector<std::string>{"health", "name"}));
    EXPECT_TRUE(rt.savedVariablesOf(999).empty());
}

// Class texts by key, with a base key each.
struct Classes {
    std::map<std::string, std::pair<std::string, std::string>> byKey;
    ClassLoader loader()
    {
        return [this](const std::string& key, std::string& text, std::string& base) {
            auto it = byKey.find(key);
            if (it == byKey.end())
                return false;
            text = it->second.first;
            base = it->second.second;
            return true;
        };
    }
};

std::string classText(const std::string& variableName)
{
    Graph g;
    g.variables.push_back(variable(variableName, PinType::Float));
    return toJson(g);
}

TEST(ClassResolution, ChainsCyclesAndMissingBases)
{
    ke::test::CaptureSink sink;
    Classes c;
    c.byKey = {{"A", {classText("a"), "B"}},
               {"B", {classText("b"), "C"}},
               {"C", {classText("c"), "PlayerCharacter"}},
               {"X", {classText("x"), "Y"}},
               {"Y", {classText("y"), "X"}},
               {"M", {classText("m"), "Gone"}}};

    ResolvedClass a = resolveClass("A", c.loader());
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.levels.size(), 3u);
    EXPECT_EQ(a.levels[0].variables[0].name, "c");
    EXPECT_EQ(a.ancestors, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(a.engineBase, "PlayerCharacter");
    EXPECT_EQ(a.merged.variables.size(), 3u);

    ResolvedClass x = resolveClass("X", c.loader());
    EXPECT_EQ(x.levels.size(), 2u);
    EXPECT_EQ(sink.count("KestrixCode: class inheritance cycle at 'X' — the chain above it is ignored"), 1);

    ResolvedClass m = resolveClass("M", c.loader());
    EXPECT_EQ(m.levels.size(), 1u);
    EXPECT_TRUE(m.engineBase.empty());
    EXPECT_EQ(sink.count("KestrixCode: base class 'Gone' was not found — the chain stops there"), 1);

    EXPECT_FALSE(resolveClass("Nobody", c.loader()).ok);
}

TEST(ClassResolution, AnOverridingFunctionReplacesTheBaseBodyAndLocals)
{
    GraphBuilder base;
    const int32_t f = base.function("F");
    const int32_t body = base.setVar("v");
    base.node(body).subgraph = f;
    base.exec(f, 0, body);
    const int32_t keep = base.event("Tick");
    base.g.variables = {variable("shared", PinType::Float), variable("local", PinType::Float, false, f)};
    GraphBuilder derived;
    const int32_t df = derived.function("F");
    const int32_t dbody = derived.setVar("w");
    derived.node(dbody).subgraph = df;
    derived.exec(df, 0, dbody);
    Variable redeclared = variable("shared", PinType::Int);
    derived.g.variables = {redeclared};

    Graph merged = base.g;
    mergeDerivedInto(merged, derived.g);
    std::set<int32_t> ids;
    int32_t functions = 0;
    for (const Node& n : merged.nodes) {
        EXPECT_TRUE(ids.insert(n.id).second) << "id " << n.id << " twice";
        EXPECT_LT(n.id, merged.nextId);
        EXPECT_NE(n.id, body);
        functions += n.type == NodeType::Function;
    }
    EXPECT_EQ(functions, 1);
    EXPECT_TRUE(merged.findNode(keep));
    for (const Link& l : merged.links)
        EXPECT_TRUE(merged.findNode(l.srcNode) && merged.findNode(l.dstNode));
    ASSERT_EQ(merged.variables.size(), 1u); // the base's local went with its function
    EXPECT_EQ(merged.variables[0].type, PinType::Int);
}

TEST(ClassResolution, TheContentCacheFollowsEditsOfAnyClassInTheChain)
{
    ContentManager content;
    const auto add = [&](const std::string& key, const std::string& var, const std::string& base) {
        KestrixCodeClassAsset cls;
        cls.name = key;
        cls.path = key;
        cls.graphJson = classText(var);
        cls.baseClass = base;
        return content.registerKestrixCodeClass(std::move(cls));
    };
    add("Classes/Kid", "kid", "Classes/Parent");
    const KE::UUID parent = add("Classes/Parent", "one", "Entity");
    EXPECT_EQ(resolveClassAsset(content, "Classes/Kid").levels[0].variables[0].name, "one");
    content.getKestrixCodeClassMutable(parent)->graphJson = classText("two");
    const ResolvedClass again = resolveClassAsset(content, "Classes/Kid");
    EXPECT_EQ(again.levels[0].variables[0].name, "two");
    EXPECT_EQ(again.engineBase, "Entity");
}

} // namespace
