// For Each bodies run as register programs must be indistinguishable from the
// node-by-node walk: every graph here runs both ways and the results, the
// host calls, the log records (with the execution site they were written
// under) and the exact step count agree. The step count shows through a tail
// loop that runs after the main one and writes a class variable per element
// until the run's budget is spent: one step more or less in the main loop
// changes what the host receives.

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerFastLoop.h"

#include "LogCapture.h"
#include "RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace KestrixCode;
using ke::test::describe;
using ke::test::fl;
using ke::test::GraphBuilder;
using ke::test::param;
using ke::test::RecordingHost;

namespace {

// Every record with the node the interpreter was on when it was written.
struct SiteSink {
    std::vector<std::string> lines;
    int id = 0;
    SiteSink() { id = KE::Log::addSink(&SiteSink::onRecord, this); }
    ~SiteSink() { KE::Log::removeSink(id); }
    static void onRecord(const KE::Log::Record& r, void* user)
    {
        auto* self = static_cast<SiteSink*>(user);
        self->lines.push_back(std::to_string(currentExecSite().node) + " " + std::to_string(r.line) + " " +
                              r.message);
    }
};

struct Outcome {
    std::vector<std::string> results;
    std::vector<std::string> calls;
    std::vector<std::string> log;
    size_t programElements = 0;
};

// Run(list, tail, scale) with locals acc (Float), n (Int), flag (Bool):
// a Sequence runs the main loop over `list` (whose Done returns the three
// locals) and then a loop over `tail` that sets the class variable "tick" to
// each element. `body` wires the main loop's body.
using Body = std::function<void(GraphBuilder& b, int32_t fn, int32_t loop)>;

struct Harness {
    GraphBuilder b;
    int32_t fn = 0;
    int32_t loop = 0;

    explicit Harness(const Body& body, PinType elementType = PinType::Int)
    {
        FuncParam list = param("list", elementType);
        list.arr = true;
        FuncParam tail = param("tail", PinType::Int);
        tail.arr = true;
        const std::vector<FuncParam> results = {param("acc", PinType::Float), param("n", PinType::Int),
                                                param("flag", PinType::Bool)};
        fn = b.function("Run", {list, tail, param("scale", PinType::Float)}, results);
        for (const FuncParam& r : results) {
            Variable local;
            local.name = r.name;
            local.type = r.type;
            local.scope = fn;
            b.g.variables.push_back(local);
        }
        const int32_t seq = b.add(NodeType::Sequence);
        loop = b.add(NodeType::ForEach, [&](Node& n) { n.propType = elementType; });
        const int32_t ret = b.add(NodeType::Return, [&](Node& n) { n.results = results; });
        b.exec(fn, 0, seq);
        b.exec(seq, 0, loop);
        b.data(fn, 0, loop, 0);
        b.exec(loop, 1, ret);
        for (int32_t k = 0; k < 3; ++k)
            b.data(b.getVar(results[static_cast<size_t>(k)].name, results[static_cast<size_t>(k)].type), 0,
                   ret, k);

        const int32_t tailLoop = b.add(NodeType::ForEach, [](Node& n) { n.propType = PinType::Int; });
        const int32_t tick = b.setVar("tick", PinType::Int);
        b.exec(seq, 1, tailLoop);
        b.data(fn, 1, tailLoop, 0);
        b.exec(tailLoop, 0, tick);
        b.data(tailLoop, 0, tick, 0);

        body(b, fn, loop);
    }

    Outcome run(const Value& list, bool programs, bool traced = false)
    {
        detail::setFastLoopThreshold(programs ? 1 : SIZE_MAX);
        RecordingHost host;
        if (traced)
            host.trace = [&host](uint32_t, const std::string&, uint64_t, int32_t node) {
                host.log("trace " + std::to_string(node));
            };
        Outcome out;
        const size_t before = detail::fastLoopElements();
        // A line of its own first, so no message of the run folds into an earlier one.
        static int runs = 0;
        KE_LOG(Core, Info, "run %d", ++runs);
        {
            SiteSink sink;
            std::vector<Value> results;
            const std::vector<Value> args = {list, ke::test::ints(std::vector<int32_t>(3000, 1)), fl(0.5f)};
            Runner(b.g, host.context()).callFunction("Run", false, args, &results);
            for (const Value& v : results)
                out.results.push_back(describe(v));
            KE::Log::flush(); // repeats folded so far
            out.log = sink.lines;
        }
        out.calls = host.calls;
        out.programElements = detail::fastLoopElements() - before;
        detail::setFastLoopThreshold(8);
        return out;
    }
};

void expectSame(Harness& h, const Value& list, bool compiles, const std::string& what, bool traced = false)
{
    const Outcome walk = h.run(list, false, traced);
    const Outcome program = h.run(list, true, traced);
    EXPECT_EQ(walk.programElements, 0u) << what;
    EXPECT_EQ(program.programElements > 0, compiles) << what;
    EXPECT_EQ(program.results, walk.results) << what;
    EXPECT_EQ(program.calls, walk.calls) << what;
    EXPECT_EQ(program.log, walk.log) << what;
    // The tail loop must have met the step limit, or the comparison shows nothing about steps.
    EXPECT_FALSE(walk.log.empty()) << what;
}

// Node makers for the bodies.
int32_t op(GraphBuilder& b, NodeType type, int32_t x, int32_t xOut, int32_t y, int32_t yOut = 0)
{
    const int32_t id = b.add(type);
    if (x)
        b.data(x, xOut, id, 0);
    if (y)
        b.data(y, yOut, id, 1);
    return id;
}
int32_t set(GraphBuilder& b, const std::string& name, PinType type, int32_t source)
{
    const int32_t id = b.setVar(name, type);
    b.data(source, 0, id, 0);
    return id;
}

// if elem > 50: acc = acc + elem * 2 else acc = acc - elem
void benchmarkBody(GraphBuilder& b, int32_t, int32_t loop)
{
    const int32_t branch = b.add(NodeType::Branch);
    b.exec(loop, 0, branch);
    b.data(op(b, NodeType::Greater, loop, 0, b.floatLit(50)), 0, branch, 0);
    const int32_t twice = op(b, NodeType::Multiply, loop, 0, b.floatLit(2));
    b.exec(branch, 0, set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, twice)));
    b.exec(branch, 1, set(b, "acc", PinType::Float, op(b, NodeType::Subtract, b.getVar("acc"), 0, loop)));
}

Value range(int32_t from, int32_t to)
{
    std::vector<int32_t> v;
    for (int32_t i = from; i < to; ++i)
        v.push_back(i);
    return ke::test::ints(v);
}

struct Case {
    const char* name;
    Body body;
    Value list;
    bool compiles;
    PinType elementType = PinType::Int;
};

std::vector<Case> cases()
{
    Value mixed = range(0, 12);
    mixed.items[3] = fl(2.5f);
    mixed.items[5] = Value::ofString("7");
    mixed.items[6] = Value::ofBool(true);
    mixed.items[8] = ke::test::ints({1, 2});
    Value floats = ke::test::floats({1, 0, 2, 0, -4, 0.5f, 0, 3, 8, 9, -0.0f, 1e30f});

    return {
        {"branch with arithmetic", benchmarkBody, range(0, 100), true},
        {"int local set from float math truncates",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             const int32_t third = op(b, NodeType::Divide, loop, 0, b.floatLit(3));
             b.exec(loop, 0,
                    set(b, "n", PinType::Int, op(b, NodeType::Add, b.getVar("n", PinType::Int), 0, third)));
         },
         range(-20, 21), true},
        {"divide by zero logs under the Divide node each time",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             const int32_t ratio = op(b, NodeType::Divide, b.floatLit(10), 0, loop);
             b.exec(loop, 0, set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, ratio)));
         },
         floats, true, PinType::Float},
        {"And and Or leave their second operand unread",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             // flag = elem == 2 or 6 / (elem - 4) > 1;  n = n + (elem < 4 and 6 / (elem - 3) > 1)
             const int32_t shifted4 = op(b, NodeType::Subtract, loop, 0, b.floatLit(4));
             const int32_t big4 = op(b, NodeType::Greater,
                                     op(b, NodeType::Divide, b.floatLit(6), 0, shifted4), 0, b.floatLit(1));
             const int32_t either =
                 op(b, NodeType::Or, op(b, NodeType::Equals, loop, 0, b.floatLit(2)), 0, big4);
             const int32_t setFlag = set(b, "flag", PinType::Bool, either);
             const int32_t shifted3 = op(b, NodeType::Subtract, loop, 0, b.floatLit(3));
             const int32_t big3 = op(b, NodeType::Greater,
                                     op(b, NodeType::Divide, b.floatLit(6), 0, shifted3), 0, b.floatLit(1));
             const int32_t both =
                 op(b, NodeType::And, op(b, NodeType::Less, loop, 0, b.floatLit(4)), 0, big3);
             const int32_t count = op(b, NodeType::Add, b.getVar("n", PinType::Int), 0, both);
             b.chain({setFlag, set(b, "n", PinType::Int, count)});
             b.exec(loop, 0, setFlag);
         },
         range(-2, 10), true},
        {"sequence and nested branches",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             const int32_t seq = b.add(NodeType::Sequence);
             const int32_t outer = b.add(NodeType::Branch);
             const int32_t inner = b.add(NodeType::Branch);
             b.exec(loop, 0, seq);
             b.exec(seq, 0, outer);
             b.data(op(b, NodeType::Greater, loop, 0, b.floatLit(4)), 0, outer, 0);
             b.exec(outer, 0, inner);
             b.data(op(b, NodeType::Less, loop, 0, b.floatLit(7)), 0, inner, 0);
             b.exec(inner, 0,
                    set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, b.floatLit(1))));
             b.exec(
                 inner, 1,
                 set(b, "acc", PinType::Float, op(b, NodeType::Multiply, b.getVar("acc"), 0, b.floatLit(2))));
             // Then 1 passes an exec Reroute first.
             const int32_t knot = b.add(NodeType::Reroute, [](Node& n) { n.hasArg = true; });
             b.exec(seq, 1, knot);
             b.exec(knot, 0,
                    set(b, "n", PinType::Int,
                        op(b, NodeType::Add, b.getVar("n", PinType::Int), 0, b.intLit(1))));
         },
         range(0, 10), true},
        {"index, arguments, literals of every kind and pin defaults",
         [](GraphBuilder& b, int32_t fn, int32_t loop) {
             const int32_t scaled = op(b, NodeType::Multiply, loop, 1, fn, 2);
             const int32_t plus = b.add(NodeType::Add, [](Node& n) { n.pinDefaults[1] = Value::ofInt(3); });
             b.data(scaled, 0, plus, 0);
             const int32_t setAcc =
                 set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, plus));
             const int32_t truth = b.add(NodeType::BoolLiteral, [](Node& n) { n.f[0] = 1; });
             const int32_t notFlag = b.add(NodeType::Not);
             b.data(b.getVar("flag", PinType::Bool), 0, notFlag, 0);
             const int32_t setFlag = set(b, "flag", PinType::Bool, op(b, NodeType::And, notFlag, 0, truth));
             // An unlinked Branch input reads its pin default.
             const int32_t branch = b.add(NodeType::Branch, [](Node& n) { n.pinDefaults[0] = fl(1); });
             const int32_t setN = set(b, "n", PinType::Int, b.intLit(-7));
             b.chain({setAcc, setFlag, branch});
             b.exec(branch, 0, setN);
             b.exec(loop, 0, setAcc);
         },
         range(0, 9), true},
        {"elements that are not numbers of the first element's type take the walk",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             b.exec(loop, 0, set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, loop)));
         },
         mixed, true},
        {"a local of a function not running reads its default and is not written",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             const int32_t other = b.function("Other");
             Variable far;
             far.name = "far";
             far.scope = other;
             b.g.variables.push_back(far);
             const int32_t setFar =
                 set(b, "far", PinType::Float, op(b, NodeType::Add, loop, 0, b.floatLit(1)));
             const int32_t setAcc =
                 set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, b.getVar("far")));
             b.chain({setFar, setAcc});
             b.exec(loop, 0, setFar);
         },
         range(0, 10), true},
        {"class variables go through the host",
         [](GraphBuilder& b, int32_t, int32_t loop) { b.exec(loop, 0, set(b, "seen", PinType::Int, loop)); },
         range(0, 10), false},
        {"a Return in the body",
         [](GraphBuilder& b, int32_t fn, int32_t loop) {
             const int32_t branch = b.add(NodeType::Branch);
             b.exec(loop, 0, branch);
             b.data(op(b, NodeType::Greater, loop, 0, b.floatLit(5)), 0, branch, 0);
             const int32_t setAcc =
                 set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, loop));
             const int32_t ret = b.add(NodeType::Return, [&](Node& n) { n.results = b.node(fn).results; });
             b.exec(branch, 0, ret);
             b.data(b.getVar("acc"), 0, ret, 0);
             b.exec(branch, 1, setAcc);
         },
         range(0, 10), false},
        {"text",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             const int32_t text = b.add(NodeType::ToString);
             b.data(loop, 0, text, 0);
             b.exec(loop, 0, set(b, "label", PinType::String, text));
         },
         range(0, 10), false},
        {"a set that changes a local's type",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             b.exec(loop, 0, set(b, "acc", PinType::Int, op(b, NodeType::Add, loop, 0, b.floatLit(1))));
         },
         range(0, 10), false},
        {"a local set from another local (not a bare number)",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             b.exec(loop, 0, set(b, "acc", PinType::Float, b.getVar("acc")));
         },
         range(0, 10), false},
        {"an exec cycle in the body",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             const int32_t first =
                 set(b, "acc", PinType::Float, op(b, NodeType::Add, b.getVar("acc"), 0, loop));
             const int32_t second = set(b, "n", PinType::Int, b.intLit(2));
             b.chain({first, second, first});
             b.exec(loop, 0, first);
         },
         range(0, 10), false},
        {"an exec cycle of reroutes",
         [](GraphBuilder& b, int32_t, int32_t loop) {
             auto knot = [&b] { return b.add(NodeType::Reroute, [](Node& n) { n.hasArg = true; }); };
             const int32_t first = knot();
             b.chain({first, knot(), first});
             b.exec(loop, 0, first);
         },
         range(0, 10), false},
        {"an empty list", benchmarkBody, range(0, 0), false},
    };
}

} // namespace

class RunnerFastLoop : public ke::test::LogTest {};

TEST_F(RunnerFastLoop, ProgramsAndTheWalkAgreeOnResultsCallsLogsAndSteps)
{
    for (const Case& c : cases()) {
        Harness h(c.body, c.elementType);
        expectSame(h, c.list, c.compiles, c.name);
    }
}

// Around the step budget the loop itself runs out: which element the limit
// meets, whether the Done chain still runs and which message is written must
// not depend on how the elements before it ran. Leading elements that take
// the longer branch move the point where the budget ends through the body.
TEST_F(RunnerFastLoop, LoopsThatOverrunTheStepBudgetStopWhereTheWalkStops)
{
    Harness h(benchmarkBody);
    for (int32_t longer = 0; longer < 10; ++longer) {
        for (int32_t count = 396; count <= 420; count += 4) {
            Value list = range(0, count);
            for (int32_t k = 0; k < longer; ++k)
                list.items[static_cast<size_t>(k)] = Value::ofInt(100);
            const std::string what = std::to_string(longer) + "/" + std::to_string(count);
            const Outcome walk = h.run(list, false);
            const Outcome program = h.run(list, true);
            EXPECT_GT(program.programElements, 0u) << what;
            EXPECT_EQ(program.results, walk.results) << what;
            EXPECT_EQ(program.calls, walk.calls) << what;
            EXPECT_EQ(program.log, walk.log) << what;
        }
    }
}

TEST_F(RunnerFastLoop, ATraceHookKeepsTheWalk)
{
    Harness h(benchmarkBody);
    expectSame(h, range(0, 20), false, "traced", true);
}
