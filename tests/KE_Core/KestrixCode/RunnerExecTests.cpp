// The exec statements: branches, loops, class variables and function locals,
// custom events, local, inherited and networked function calls, creation,
// per-node state, enum switches, casts and printing.

#include "Diagnostics/ScriptLog.h"
#include "KestrixCode/GraphJson.h"
#include "KestrixCode/Runner.h"
#include "Project/TypeRegistry.h"

#include "LogCapture.h"
#include "RunnerTestSupport.h"

#include <gtest/gtest.h>

using namespace KestrixCode;
using ke::test::CaptureSink;
using ke::test::describe;
using ke::test::fl;
using ke::test::GraphBuilder;
using ke::test::param;
using ke::test::RecordingHost;
using Calls = std::vector<std::string>;

namespace {

class RunnerExec : public ke::test::LogTest {
protected:
    void fire(const std::string& event, const Value& arg = Value())
    {
        Runner(b.g, host.context()).fireEvent(event, 0, arg);
    }

    CaptureSink sink;
    RecordingHost host;
    GraphBuilder b;
};

} // namespace

// A loop with a branch and class variables, read from a graph document:
// for each element, total += element when element > 2, else small += 1.
TEST_F(RunnerExec, ALoopWithABranchOverClassVariablesFromJson)
{
    const char* text = R"({
      "nodes": [
        {"id": 1, "type": "Event", "s": "Go"},
        {"id": 2, "type": "Get Variable", "s": "list", "propType": 3, "arr": true},
        {"id": 3, "type": "For Each", "propType": 3},
        {"id": 4, "type": "Greater", "pinDefaults": [{"i": 1, "t": 1, "v": 2.0}]},
        {"id": 5, "type": "Branch"},
        {"id": 6, "type": "Get Variable", "s": "total"},
        {"id": 7, "type": "Add"},
        {"id": 8, "type": "Set Variable", "s": "total"},
        {"id": 9, "type": "Get Variable", "s": "small", "propType": 3},
        {"id": 10, "type": "Add", "pinDefaults": [{"i": 1, "t": 1, "v": 1.0}]},
        {"id": 11, "type": "Set Variable", "s": "small", "propType": 3},
        {"id": 12, "type": "Show Self"}
      ],
      "links": [[1,0,3,0], [2,0,3,3], [3,1,5,0], [3,2,12,0], [3,4,4,0], [4,2,5,3], [5,1,8,0], [5,2,11,0],
                [6,0,7,0], [3,4,7,1], [7,2,8,2], [9,0,10,0], [10,2,11,2]],
      "variables": [{"name": "total", "type": 1}, {"name": "small", "type": 3}],
      "nextId": 13
    })";
    ASSERT_TRUE(fromJson(text, b.g));
    host.vars["list"] = ke::test::ints({1, 5, 2, 4});
    fire("Go");
    EXPECT_EQ(host.calls,
              (Calls{"set small I:1", "set total F:5", "set small I:2", "set total F:9", "showSelf"}));
}

TEST_F(RunnerExec, FunctionLocalsStartFreshEachCallAndAReturnInALoopOverwritesTheResults)
{
    // Sum(list): for each element, acc = acc + element; Return acc (inside the body).
    const int32_t fn = b.function("Sum", {param("list", PinType::Int)}, {param("sum", PinType::Float)});
    b.node(fn).params[0].arr = true;
    Variable acc;
    acc.name = "acc";
    acc.scope = fn;
    acc.f[0] = 100.0f;
    b.g.variables.push_back(acc);
    const int32_t loop = b.add(NodeType::ForEach, [](Node& n) { n.propType = PinType::Int; });
    const int32_t get = b.getVar("acc");
    const int32_t add = b.add(NodeType::Add);
    const int32_t set = b.setVar("acc");
    const int32_t ret = b.add(NodeType::Return, [&](Node& n) { n.results = b.node(fn).results; });
    b.exec(fn, 0, loop);
    b.data(fn, 0, loop, 0);
    b.exec(loop, 0, set);
    b.data(get, 0, add, 0);
    b.data(loop, 0, add, 1);
    b.data(add, 0, set, 0);
    b.exec(set, 0, ret);
    b.data(get, 0, ret, 0);

    for (int call = 0; call < 2; ++call) {
        std::vector<Value> results;
        ASSERT_TRUE(
            Runner(b.g, host.context()).callFunction("Sum", false, {ke::test::ints({1, 2, 3})}, &results));
        EXPECT_EQ(describe(results[0]), "F:106") << call;
    }
    // Outside any call of Sum the local reads as its type's default and cannot be written.
    Runner outside(b.g, host.context());
    EXPECT_EQ(describe(outside.evalData(*b.g.findNode(get), 0, 0)), "F:0");
    outside.execNode(*b.g.findNode(set), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RunnerExec, CustomEventsAreEmittedAndBoundThroughTheHost)
{
    const int32_t ev = b.add(NodeType::Event, [](Node& n) {
        n.s = "Ping";
        n.hasArg = true;
        n.propType = PinType::Int;
    });
    const int32_t self = b.add(NodeType::GetSelf);
    const int32_t bind = b.add(NodeType::BindEvent, [](Node& n) { n.s = "Pong"; });
    const int32_t emit = b.add(NodeType::EmitEvent, [](Node& n) {
        n.s = "Pong";
        n.hasArg = true;
        n.propType = PinType::String;
    });
    const int32_t text = b.add(NodeType::ToString);
    const int32_t plain = b.add(NodeType::EmitEvent, [](Node& n) { n.s = "Done"; });
    b.chain({ev, bind, emit, plain});
    b.data(self, 0, bind, 0);
    b.data(ev, 0, text, 0);
    b.data(text, 0, emit, 0);

    fire("Ping", Value::ofInt(12));
    EXPECT_EQ(host.calls, (Calls{"bind 7 Pong", "emit Pong S:12", "emit Done F:0"}));
}

TEST_F(RunnerExec, CallFunctionRunsLocallyInheritedOrRemotelyAndReportsAMissingFunction)
{
    const int32_t fn = b.function("Net", {param("n", PinType::Int)}, {param("r", PinType::Int)});
    b.node(fn).runOn = 1;
    const int32_t show = b.add(NodeType::ShowSelf);
    const int32_t ret = b.add(NodeType::Return, [&](Node& n) { n.results = b.node(fn).results; });
    b.chain({fn, show, ret});
    b.data(fn, 0, ret, 0);
    auto caller = [&](const std::string& name) {
        const int32_t ev = b.event("Go");
        const int32_t call = b.add(NodeType::CallFunction, [&](Node& n) {
            n.s = name;
            n.params = {param("n", PinType::Int)};
            n.results = {param("r", PinType::Int)};
            n.pinDefaults[0] = fl(4.7f);
        });
        const int32_t set = b.setVar("out", PinType::Int);
        b.chain({ev, call, set});
        b.data(call, 0, set, 0);
    };
    caller("Net");

    // No remote route: the networked function runs here.
    fire("Go");
    EXPECT_EQ(host.calls, (Calls{"showSelf", "set out I:4"}));

    // Sent elsewhere: nothing runs locally and the call stores no results.
    for (bool sent : {true, false}) {
        host.calls.clear();
        Context ctx = host.context();
        ctx.remoteCall = [&](const std::string& f, const std::vector<Value>& args, uint8_t runOn, bool any) {
            host.log("remote " + f + " " + describe(args[0]) + " " + std::to_string(runOn) + " " +
                     std::to_string(any));
            return sent;
        };
        Runner(b.g, std::move(ctx)).fireEvent("Go", 0, Value());
        const Calls expected = sent ? Calls{"remote Net I:4 1 0", "set out I:0"}
                                    : Calls{"remote Net I:4 1 0", "showSelf", "set out I:4"};
        EXPECT_EQ(host.calls, expected);
    }

    // A function this graph lacks goes to the base class level, or is reported.
    GraphBuilder other;
    std::swap(b, other);
    caller("Base");
    host.calls.clear();
    Context ctx = host.context();
    ctx.callInherited = [&](const std::string& f, const std::vector<Value>& args,
                            std::vector<Value>* results) {
        host.log("inherited " + f + " " + describe(args[0]));
        results->push_back(Value::ofInt(31));
        return true;
    };
    Runner(b.g, std::move(ctx)).fireEvent("Go", 0, Value());
    EXPECT_EQ(host.calls, (Calls{"inherited Base I:4", "set out I:31"}));

    host.calls.clear();
    fire("Go");
    EXPECT_EQ(host.calls, (Calls{"set out I:0"}));
    EXPECT_TRUE(sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                         "KestrixCode: Call Function 'Base' — no such function in this graph; call skipped"));
}

TEST_F(RunnerExec, FlipFlopAlternatesAndDoOnceRunsOncePerObject)
{
    const int32_t ev = b.event("Go");
    const int32_t seq = b.add(NodeType::Sequence);
    const int32_t flip = b.add(NodeType::FlipFlop);
    const int32_t a = b.add(NodeType::ShowSelf);
    const int32_t bb = b.add(NodeType::HideSelf);
    const int32_t once = b.add(NodeType::DoOnce);
    const int32_t mark = b.setVar("once", PinType::Bool);
    const int32_t isA = b.setVar("isA", PinType::Bool);
    b.exec(ev, 0, seq);
    b.exec(seq, 0, flip);
    b.exec(flip, 0, a);
    b.exec(flip, 1, bb);
    b.exec(a, 0, isA);
    b.exec(bb, 0, isA);
    b.data(flip, 0, isA, 0);
    b.exec(seq, 1, once);
    b.exec(once, 0, mark);

    for (int i = 0; i < 4; ++i)
        fire("Go");
    EXPECT_EQ(host.calls, (Calls{"showSelf", "set isA B:1", "set once B:0", "hideSelf", "set isA B:0",
                                 "showSelf", "set isA B:1", "hideSelf", "set isA B:0"}));
}

TEST_F(RunnerExec, SwitchOnEnumRunsTheCaseOfTheEntryNameOrDefault)
{
    KE::EnumDef colour;
    colour.source = "Types/Colour.kenum";
    colour.entries = {{"Red", 0, {}}, {"Green", 5, {}}, {"Blue", 9, {}}};
    KE::TypeRegistry::instance().registerEnum(colour);

    const int32_t ev = b.add(NodeType::Event, [](Node& n) {
        n.s = "Go";
        n.hasArg = true;
        n.propType = PinType::Int;
    });
    const int32_t sw = b.add(NodeType::SwitchOnEnum, [](Node& n) {
        n.typeName = "Types/Colour.kenum";
        n.params = {param("Green", PinType::Exec), param("Red", PinType::Exec)};
    });
    const int32_t green = b.add(NodeType::ShowSelf);
    const int32_t red = b.add(NodeType::HideSelf);
    const int32_t other = b.add(NodeType::EmitEvent, [](Node& n) { n.s = "Default"; });
    b.exec(ev, 0, sw);
    b.data(ev, 0, sw, 0);
    b.exec(sw, 0, green);
    b.exec(sw, 1, red);
    b.exec(sw, 2, other);

    for (int v : {5, 0, 9, 4})
        fire("Go", Value::ofInt(v));
    EXPECT_EQ(host.calls, (Calls{"showSelf", "hideSelf", "emit Default F:0", "emit Default F:0"}));
    KE::TypeRegistry::instance().removeType("Types/Colour.kenum");
    host.calls.clear();
    fire("Go", Value::ofInt(5));
    EXPECT_EQ(host.calls, (Calls{"emit Default F:0"}));
}

TEST_F(RunnerExec, CastSucceedsOnlyForALiveObjectTheHostCountsAsTheClass)
{
    const int32_t ev = b.add(NodeType::Event, [](Node& n) {
        n.s = "Go";
        n.hasArg = true;
        n.propType = PinType::Object;
    });
    const int32_t cast = b.add(NodeType::Cast, [](Node& n) { n.s = "Hero"; });
    const int32_t ok = b.setVar("as", PinType::Object);
    const int32_t fail = b.setVar("failed", PinType::Object);
    b.exec(ev, 0, cast);
    b.data(ev, 0, cast, 0);
    b.exec(cast, 0, ok);
    b.exec(cast, 1, fail);
    b.data(cast, 0, ok, 0);
    b.data(cast, 0, fail, 0);

    fire("Go", Value::ofRef(12));
    fire("Go", Value::ofRef(0));
    b.node(cast).s = "Villain";
    fire("Go", Value::ofRef(12));
    EXPECT_EQ(host.calls,
              (Calls{"isA 12 Hero", "set as O:12", "set failed O:0", "isA 12 Villain", "set failed O:0"}));
}

TEST_F(RunnerExec, CreatorsPassOnlyGivenValuesAndACreateObjectFailureIsReported)
{
    const int32_t ev = b.event("Go");
    const int32_t widget = b.add(NodeType::CreateWidget, [](Node& n) {
        n.s = "UI/Menu";
        n.params = {param("title", PinType::String), param("count", PinType::Int),
                    param("scale", PinType::Float)};
        n.pinDefaults[1] = fl(3.9f);
    });
    const int32_t title = b.stringLit("Hi");
    const int32_t show = b.add(NodeType::ShowWidget);
    const int32_t object = b.add(NodeType::CreateObject, [](Node& n) {
        n.s = "Enemy";
        n.pinDefaults[1] = Value::ofVec3({1.0f, 2.0f, 3.0f}); // not a wire: no rotation is passed
    });
    const int32_t where = b.add(NodeType::MakeVector3, [](Node& n) { n.pinDefaults[0] = fl(4.0f); });
    const int32_t kept = b.setVar("enemy", PinType::Object);
    b.chain({ev, widget, show, object, kept});
    b.data(title, 0, widget, 0);
    b.data(widget, 0, show, 0);
    b.data(where, 0, object, 0);
    b.data(object, 0, kept, 0);
    host.createdWidget = 21;
    Context ctx = host.context();
    ctx.showWidget = [&](int32_t w) { host.log("showWidget " + std::to_string(w)); };
    Runner(b.g, std::move(ctx)).fireEvent("Go", 0, Value());
    EXPECT_EQ(host.calls, (Calls{"createWidget UI/Menu title=S:Hi count=I:3", "showWidget 21",
                                 "createObject Enemy locV3:4,0,0", "set enemy O:0"}));
    EXPECT_TRUE(sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                         "KestrixCode: Create Object failed — class 'Enemy' not found"));

    host.calls.clear();
    host.createdObject = 44;
    fire("Go");
    EXPECT_EQ(host.calls.back(), "set enemy O:44");
}

TEST_F(RunnerExec, PrintWritesTheTextWithTheScriptLogPrefixAtInfo)
{
    const int32_t ev = b.event("Go");
    const int32_t print = b.add(NodeType::Print);
    const int32_t text = b.add(NodeType::Concat, [](Node& n) {
        n.pinDefaults[0] = Value::ofString("hp=");
        n.pinDefaults[1] = Value::ofString("3");
    });
    b.exec(ev, 0, print);
    b.data(text, 0, print, 0);

    KE::setScriptLogTag("[KestrixCode] ");
    fire("Go");
    KE::setScriptLogTag("");
    fire("Go");
    EXPECT_TRUE(sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Info, "[KestrixCode] hp=3"));
    EXPECT_TRUE(sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Info, "hp=3"));
}

TEST_F(RunnerExec, StatementsReachTheWorldThroughTheirCallbacksAndSkipEmptyOnes)
{
    const int32_t ev = b.event("Go");
    const int32_t setProp = b.add(NodeType::SetProperty, [](Node& n) {
        n.elem = 4;
        n.s = "Text";
        n.propType = PinType::String;
        n.pinDefaults[0] = Value::ofString("ok");
    });
    const int32_t setOf = b.add(NodeType::SetPropertyRef, [](Node& n) {
        n.s = "Color";
        n.propType = PinType::Int;
        n.pinDefaults[1] = Value::ofString("Label");
        n.pinDefaults[2] = fl(2.5f);
    });
    const int32_t callRef = b.add(NodeType::CallFunctionRef, [](Node& n) {
        n.s = "Hit";
        n.params = {param("amount", PinType::Int)};
        n.results = {param("left", PinType::Int)};
        n.pinDefaults[1] = fl(8.0f);
    });
    const int32_t engine = b.add(NodeType::EngineCall, [](Node& n) {
        n.s = "time.now";
        n.hasArg = true;
        n.results = {param("t", PinType::Float)};
    });
    const int32_t target = b.add(NodeType::GetSelf);
    const int32_t left = b.setVar("left", PinType::Int);
    const int32_t now = b.setVar("now");
    b.chain({ev, setProp, setOf, callRef, engine, left, now});
    b.data(target, 0, setOf, 0);
    b.data(target, 0, callRef, 0);
    b.data(callRef, 0, left, 0);
    b.data(engine, 0, now, 0);
    host.engineResults = {fl(1.5f)};

    fire("Go");
    EXPECT_EQ(host.calls,
              (Calls{"setProperty 4 Text S:ok", "setPropertyOf 7 Label Color I:2", "callFunctionOf 7 Hit I:8",
                     "engineCall time.now", "set left I:99", "set now F:1.5"}));

    // With no callbacks at all the statements fall back quietly.
    Runner(b.g, Context()).fireEvent("Go", 0, Value());
    EXPECT_EQ(sink.records.size(), 0u);
}
