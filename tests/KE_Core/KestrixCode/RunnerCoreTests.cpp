// The run core: event handlers, exec chains, the two run limits, function
// calls from the host, breakpoints with suspension and resumption, Delay
// continuations, the trace hook and the execution site.

#include "KestrixCode/Runner.h"

#include "LogCapture.h"
#include "RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace KestrixCode;
using ke::test::CaptureSink;
using ke::test::describe;
using ke::test::GraphBuilder;
using ke::test::param;
using ke::test::RecordingHost;
using Calls = std::vector<std::string>;

namespace {

const std::string kSuffix =
    " — the run was aborted here, the nodes after this one did not run (a loop without "
    "an exit, or a function calling itself?)";

class RunnerCore : public ke::test::LogTest {
protected:
    int count(KE::LogLevel level) const
    {
        int n = 0;
        for (const auto& r : sink.records)
            n += r.level == level;
        return n;
    }
    bool logged(const std::string& reason) const
    {
        return sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error, "KestrixCode: " + reason + kSuffix);
    }
    int countCalls(const std::string& text) const
    {
        return static_cast<int>(std::count(host.calls.begin(), host.calls.end(), text));
    }

    CaptureSink sink;
    RecordingHost host;
    GraphBuilder b;
};

} // namespace

TEST_F(RunnerCore, EventHandlersFollowTheirElementFilterAndRunInNodeOrder)
{
    const int32_t onThree = b.event("Clicked", 3);
    const int32_t onAny = b.event("Clicked", 0);
    const int32_t setA = b.setVar("a");
    const int32_t setB = b.setVar("b");
    b.node(setA).pinDefaults[0] = Value::ofInt(1);
    b.node(setB).pinDefaults[0] = Value::ofInt(2);
    b.exec(onThree, 0, setA);
    b.exec(onAny, 0, setB);
    b.add(NodeType::Event, [](Node& n) { n.s = "Other"; });

    Runner(b.g, host.context()).fireEvent("Clicked", 3, Value());
    EXPECT_EQ(host.calls, (Calls{"set a F:1", "set b F:2"}));
    host.calls.clear();
    Runner(b.g, host.context()).fireEvent("Clicked", 5, Value());
    EXPECT_EQ(host.calls, (Calls{"set b F:2"}));
}

TEST_F(RunnerCore, InputActionNodesRunTheChainTheirEventEnters)
{
    const int32_t action = b.add(NodeType::InputAction, [](Node& n) { n.s = "Jump"; });
    const int32_t pressed = b.add(NodeType::ShowSelf);
    const int32_t released = b.add(NodeType::HideSelf);
    b.exec(action, 0, pressed);
    b.exec(action, 1, released);

    Runner(b.g, host.context()).fireEvent("Input.Jump.Released", 0, Value());
    Runner(b.g, host.context()).fireEvent("Input.Jump.Pressed", 0, Value());
    Runner(b.g, host.context()).fireEvent("Input.Jump.Axis", 0, Value());
    EXPECT_EQ(host.calls, (Calls{"hideSelf", "showSelf"}));
}

TEST_F(RunnerCore, AnExecOutputWithTwoLinksFollowsOnlyTheFirst)
{
    const int32_t ev = b.event("Go");
    const int32_t show = b.add(NodeType::ShowSelf);
    const int32_t hide = b.add(NodeType::HideSelf);
    b.exec(ev, 0, hide);
    b.exec(ev, 0, show);

    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_EQ(host.calls, (Calls{"hideSelf"}));
}

TEST_F(RunnerCore, AChainOf4096StatementsRunsAndOneMoreHitsTheStepLimitOnce)
{
    for (int total : {4096, 4097}) {
        GraphBuilder g;
        std::vector<int32_t> ids{g.event("Go")};
        for (int i = 0; i < total; ++i)
            ids.push_back(g.add(NodeType::ShowSelf));
        g.chain(ids);
        RecordingHost h;
        CaptureSink local;
        Runner(g.g, h.context()).fireEvent("Go", 0, Value());
        EXPECT_EQ(h.calls.size(), 4096u) << total;
        EXPECT_EQ(local.records.size(), total == 4096 ? 0u : 1u) << total;
        EXPECT_EQ(local.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                            "KestrixCode: execution step limit hit" + kSuffix),
                  total == 4097);
    }
}

TEST_F(RunnerCore, HandlersShareOneStepBudgetSoAnExecCycleStarvesTheNextHandler)
{
    const int32_t first = b.event("Go");
    const int32_t second = b.event("Go");
    const int32_t x = b.add(NodeType::ShowSelf);
    const int32_t y = b.add(NodeType::ShowSelf);
    const int32_t hide = b.add(NodeType::HideSelf);
    b.exec(first, 0, x);
    b.exec(x, 0, y);
    b.exec(y, 0, x); // a cycle without an exit
    b.exec(second, 0, hide);

    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_EQ(countCalls("showSelf"), 4096);
    EXPECT_EQ(countCalls("hideSelf"), 0);
    EXPECT_TRUE(logged("execution step limit hit"));
    EXPECT_EQ(count(KE::LogLevel::Error), 1);
}

TEST_F(RunnerCore, AFunctionCallingItselfStopsAtNestingDepth64AndTheRunReportsOneLimitOnly)
{
    const int32_t fn = b.function("Recurse");
    const int32_t show = b.add(NodeType::ShowSelf);
    const int32_t call = b.add(NodeType::CallFunction, [](Node& n) { n.s = "Recurse"; });
    b.chain({fn, show, call});
    // After the recursion unwinds, an endless cycle spends the step budget as well.
    const int32_t ev = b.event("Go");
    const int32_t callOnce = b.add(NodeType::CallFunction, [](Node& n) { n.s = "Recurse"; });
    const int32_t hide = b.add(NodeType::HideSelf);
    b.chain({ev, callOnce, hide});
    b.exec(hide, 0, hide);

    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    // Bodies run at depths 1 to 64; the call made at depth 64 would open a 65th level.
    EXPECT_EQ(countCalls("showSelf"), 64);
    EXPECT_GT(countCalls("hideSelf"), 0);
    EXPECT_TRUE(logged("nesting depth limit hit"));
    EXPECT_EQ(count(KE::LogLevel::Error), 1);

    host.calls.clear();
    EXPECT_TRUE(Runner(b.g, host.context()).callFunction("Recurse", true, {}, nullptr));
    EXPECT_EQ(countCalls("showSelf"), 65);
}

TEST_F(RunnerCore, DataChainsStopAtTheirOwnLimitsWithTheirOwnTexts)
{
    // A node that reads its own output ends at the depth limit.
    const int32_t ev = b.event("Go");
    const int32_t set = b.setVar("v");
    const int32_t add = b.add(NodeType::Add);
    b.data(add, 0, add, 0);
    b.data(add, 0, set, 0);
    b.exec(ev, 0, set);
    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_EQ(host.calls, (Calls{"set v F:0"}));
    EXPECT_TRUE(logged("nesting depth limit hit in a data chain"));

    // Three steps per element: the budget runs out inside the data read of element 1365.
    GraphBuilder g;
    const int32_t go = g.event("Go");
    const int32_t list = g.getVar("list", PinType::Int);
    g.node(list).arr = true;
    const int32_t loop = g.add(NodeType::ForEach, [](Node& n) { n.propType = PinType::Int; });
    const int32_t knot = g.add(NodeType::Reroute, [](Node& n) { n.propType = PinType::Int; });
    const int32_t store = g.setVar("x", PinType::Int);
    g.exec(go, 0, loop);
    g.data(list, 0, loop, 0);
    g.exec(loop, 0, store);
    g.data(loop, 0, knot, 0);
    g.data(knot, 0, store, 0);
    std::vector<int32_t> values(3000);
    for (int32_t i = 0; i < 3000; ++i)
        values[static_cast<size_t>(i)] = i + 1;
    RecordingHost h;
    h.vars["list"] = ke::test::ints(values);
    CaptureSink local;
    Runner(g.g, h.context()).fireEvent("Go", 0, Value());
    // getVariable and the loop are steps 1 and 2; element i takes steps 3i+3 to 3i+5.
    ASSERT_EQ(h.calls.size(), 1365u);
    EXPECT_EQ(h.calls[1363], "set x I:1364");
    EXPECT_EQ(h.calls[1364], "set x I:0");
    EXPECT_EQ(local.records.size(), 1u);
    EXPECT_TRUE(local.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                          "KestrixCode: execution step limit hit in a data chain" + kSuffix));
}

TEST_F(RunnerCore, CallFunctionConvertsArgumentsAndReturnsTheResults)
{
    const int32_t fn = b.function("Scale", {param("x", PinType::Float), param("n", PinType::Int)},
                                  {param("out", PinType::Float), param("count", PinType::Int)});
    const int32_t mul = b.add(NodeType::Multiply);
    const int32_t ret = b.add(NodeType::Return, [&](Node& n) { n.results = b.node(fn).results; });
    b.exec(fn, 0, ret);
    b.data(fn, 0, mul, 0);
    b.data(fn, 1, mul, 1);
    b.data(mul, 0, ret, 0);

    std::vector<Value> results;
    ASSERT_TRUE(
        Runner(b.g, host.context())
            .callFunction("Scale", true, {Value::ofInt(3), Value::ofBool(true), Value::ofInt(9)}, &results));
    EXPECT_EQ(describe(results[0]), "F:3");
    EXPECT_EQ(describe(results[1]), "I:0"); // never set: the typed default
    ASSERT_TRUE(Runner(b.g, host.context()).callFunction("Scale", true, {Value::ofInt(3)}, &results));
    EXPECT_EQ(describe(results[0]), "F:0");

    EXPECT_FALSE(Runner(b.g, host.context()).callFunction("Missing", false, {}, &results));
    b.node(fn).access = 1;
    results.clear();
    EXPECT_FALSE(Runner(b.g, host.context()).callFunction("Scale", true, {Value::ofInt(3)}, &results));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Runner(b.g, host.context()).callFunction("Scale", false, {Value::ofInt(3)}, nullptr));
}

// Arguments of the parameters' types are read from the caller's list while
// the call runs; a run paused inside the call still carries its own copies,
// one per parameter, and continues after the caller's list is gone.
TEST_F(RunnerCore, APausedCallKeepsItsArgumentsAfterTheCallersListIsGone)
{
    FuncParam list = param("list", PinType::Int);
    list.arr = true;
    const int32_t fn = b.function("Pick", {list, param("x", PinType::Float)});
    const int32_t first = b.setVar("x", PinType::Float);
    const int32_t second = b.setVar("list", PinType::Int);
    b.node(second).arr = true;
    b.chain({fn, first, second});
    b.data(fn, 1, first, 0);
    b.data(fn, 0, second, 0);

    host.breaks = [&](uint32_t, const std::string&, uint64_t, int32_t node) { return node == second; };
    std::vector<SuspendedRun> paused;
    host.suspend = [&](SuspendedRun&& run) { paused.push_back(std::move(run)); };
    for (const bool convert : {false, true}) {
        paused.clear();
        host.calls.clear();
        {
            auto args = std::make_unique<std::vector<Value>>(std::vector<Value>{
                ke::test::ints({4, 5}), convert ? Value::ofInt(2) : ke::test::fl(2.5f), Value::ofInt(9)});
            Runner(b.g, host.context()).callFunction("Pick", false, *args, nullptr);
        }
        const std::string x = convert ? "F:2" : "F:2.5";
        ASSERT_EQ(paused.size(), 1u) << convert;
        ASSERT_EQ(paused[0].frames.size(), 1u);
        ASSERT_EQ(paused[0].frames[0].args.size(), 2u);
        EXPECT_EQ(describe(paused[0].frames[0].args[1]), x);
        host.breaks = nullptr;
        Runner(b.g, host.context()).resumeSuspended(std::move(paused[0]));
        EXPECT_EQ(host.calls, (Calls{"set x " + x, "set list [I:4,I:5]"})) << convert;
        host.breaks = [&](uint32_t, const std::string&, uint64_t, int32_t node) { return node == second; };
    }
}

TEST_F(RunnerCore, ABreakInsideALoopBodyResumesTheRestOfTheLoopAndTheEnclosingSequence)
{
    const int32_t ev = b.event("Go");
    const int32_t seq = b.add(NodeType::Sequence);
    const int32_t loop = b.add(NodeType::ForEach, [](Node& n) { n.propType = PinType::Int; });
    const int32_t list = b.getVar("list", PinType::Int);
    b.node(list).arr = true;
    const int32_t set = b.setVar("x", PinType::Int);
    const int32_t done = b.add(NodeType::ShowSelf);
    const int32_t after = b.add(NodeType::HideSelf);
    b.exec(ev, 0, seq);
    b.exec(seq, 0, loop);
    b.exec(seq, 1, after);
    b.data(list, 0, loop, 0);
    b.exec(loop, 0, set);
    b.data(loop, 0, set, 0);
    b.exec(loop, 1, done);
    host.vars["list"] = ke::test::ints({1, 2, 3});

    int visits = 0;
    host.breaks = [&](uint32_t instance, const std::string& cls, uint64_t level, int32_t node) {
        EXPECT_EQ(instance, 7u);
        EXPECT_EQ(cls, "Hero");
        EXPECT_EQ(level, 1u);
        return node == set && ++visits == 2;
    };
    std::vector<SuspendedRun> paused;
    host.suspend = [&](SuspendedRun&& run) { paused.push_back(std::move(run)); };

    Runner(b.g, host.context()).fireEvent("Go", 0, Value::ofInt(42));
    EXPECT_EQ(host.calls, (Calls{"set x I:1"}));
    ASSERT_EQ(paused.size(), 1u);
    const SuspendedRun& run = paused[0];
    EXPECT_EQ(run.node, set);
    EXPECT_EQ(run.pin, -1);
    EXPECT_EQ(run.instance, 7u);
    EXPECT_EQ(describe(run.eventArg), "I:42");
    ASSERT_EQ(run.loops.size(), 2u);
    EXPECT_EQ(run.loops[0].kind, SuspendedRun::Frame::Kind::ForEach);
    EXPECT_EQ(run.loops[0].next, 2);
    EXPECT_EQ(describe(run.loops[0].container), "[I:1,I:2,I:3]");
    EXPECT_EQ(run.loops[1].kind, SuspendedRun::Frame::Kind::Sequence);
    EXPECT_EQ(run.loops[1].next, 1);

    // The resumed node is not asked about again; the rest of the run finishes.
    SuspendedRun first = std::move(paused[0]);
    paused.clear();
    Runner(b.g, host.context()).resumeSuspended(std::move(first));
    EXPECT_EQ(host.calls, (Calls{"set x I:1", "set x I:2", "set x I:3", "showSelf", "hideSelf"}));
    EXPECT_TRUE(paused.empty());
}

TEST_F(RunnerCore, ABreakInsideACalledFunctionFinishesTheCallAndContinuesAfterIt)
{
    const int32_t fn = b.function("Seven", {}, {param("r", PinType::Int)});
    const int32_t inner = b.setVar("y", PinType::Int);
    b.node(inner).pinDefaults[0] = Value::ofInt(5);
    const int32_t ret = b.add(NodeType::Return, [&](Node& n) { n.results = b.node(fn).results; });
    b.node(ret).pinDefaults[0] = Value::ofInt(7);
    b.chain({fn, inner, ret});
    const int32_t ev = b.event("Go");
    const int32_t call = b.add(NodeType::CallFunction, [&](Node& n) {
        n.s = "Seven";
        n.results = b.node(fn).results;
    });
    const int32_t after = b.setVar("z", PinType::Int);
    b.chain({ev, call, after});
    b.data(call, 0, after, 0);

    host.breaks = [&](uint32_t, const std::string&, uint64_t, int32_t node) { return node == inner; };
    std::vector<SuspendedRun> paused;
    host.suspend = [&](SuspendedRun&& run) { paused.push_back(std::move(run)); };
    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_TRUE(host.calls.empty());
    ASSERT_EQ(paused.size(), 1u);
    ASSERT_EQ(paused[0].frames.size(), 1u);
    ASSERT_EQ(paused[0].loops.size(), 1u);
    EXPECT_EQ(paused[0].loops[0].kind, SuspendedRun::Frame::Kind::Call);
    EXPECT_EQ(paused[0].loops[0].node, call);

    SuspendedRun run = std::move(paused[0]);
    paused.clear();
    Runner(b.g, host.context()).resumeSuspended(std::move(run));
    EXPECT_EQ(host.calls, (Calls{"set y I:5", "set z I:7"}));
    EXPECT_TRUE(paused.empty());
}

TEST_F(RunnerCore, ABreakAtAChainStartPausesBeforeTheChainAndAPauseWithoutHookIsDropped)
{
    const int32_t ev = b.event("Go");
    const int32_t show = b.add(NodeType::ShowSelf);
    b.exec(ev, 0, show);
    host.breaks = [&](uint32_t, const std::string&, uint64_t, int32_t node) { return node == ev; };
    std::vector<SuspendedRun> paused;
    host.suspend = [&](SuspendedRun&& run) { paused.push_back(std::move(run)); };
    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_TRUE(host.calls.empty());
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_EQ(paused[0].pin, 0);

    SuspendedRun run = std::move(paused[0]);
    Runner(b.g, host.context()).resumeSuspended(std::move(run));
    EXPECT_EQ(host.calls, (Calls{"showSelf"}));

    host.suspend = nullptr;
    host.calls.clear();
    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RunnerCore, ADelayStartsTheHostTimerAndTheContinuationSeesADefaultEventArgument)
{
    const int32_t ev = b.add(NodeType::Event, [](Node& n) {
        n.s = "Hit";
        n.hasArg = true;
    });
    const int32_t delay = b.add(NodeType::Delay);
    b.node(delay).pinDefaults[0] = Value::ofInt(2);
    b.node(delay).pinDefaults[1] = Value::ofBool(true);
    const int32_t set = b.setVar("v");
    b.chain({ev, delay, set});
    b.data(ev, 0, set, 0);

    Runner(b.g, host.context()).fireEvent("Hit", 0, Value::ofInt(5));
    EXPECT_EQ(host.calls, (Calls{"startDelay " + std::to_string(delay) + " 2 1"}));
    host.calls.clear();
    Runner(b.g, host.context()).resumeFrom(delay);
    EXPECT_EQ(host.calls, (Calls{"set v F:0"}));
    Runner(b.g, host.context()).resumeFrom(999);
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(RunnerCore, TheTraceHookAndTheExecutionSiteFollowTheNodesBeingWorkedOn)
{
    const int32_t ev = b.event("Go");
    const int32_t set = b.setVar("v");
    const int32_t self = b.add(NodeType::GetProperty, [](Node& n) { n.s = "Text"; });
    const int32_t show = b.add(NodeType::ShowSelf);
    b.chain({ev, set, show});
    b.data(self, 0, set, 0);

    std::vector<int32_t> traced;
    host.trace = [&](uint32_t instance, const std::string& cls, uint64_t level, int32_t node) {
        EXPECT_EQ(instance, 7u);
        EXPECT_EQ(cls, "Hero");
        EXPECT_EQ(level, 1u);
        traced.push_back(node);
    };
    std::vector<int32_t> sites;
    Context ctx = host.context();
    ctx.getProperty = [&](int32_t, const std::string&) {
        sites.push_back(currentExecSite().node);
        EXPECT_STREQ(currentExecSite().classKey, "Hero");
        return Value();
    };
    ctx.showSelf = [&] { sites.push_back(currentExecSite().node); };
    Runner(b.g, std::move(ctx)).fireEvent("Go", 0, Value());
    EXPECT_EQ(traced, (std::vector<int32_t>{ev, set, show}));
    EXPECT_EQ(sites, (std::vector<int32_t>{self, show}));
    EXPECT_EQ(currentExecSite().node, 0);
    EXPECT_EQ(currentExecSite().classKey, nullptr);
}
