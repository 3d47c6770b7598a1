// Numbers read without Values must be exactly the numbers the Value path
// gives: the same conversions, the same sources, the same execution site.

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

#include "LogCapture.h"
#include "RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace KestrixCode;
using ke::test::describe;
using ke::test::fl;
using ke::test::GraphBuilder;
using ke::test::param;
using ke::test::RecordingHost;

TEST(RunnerNumeric, SlotsReadInPlaceAgreeWithCoerce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Value> values = {fl(0), fl(-2.9f), fl(2.9f), fl(nan), fl(3e9f), fl(-3e9f), fl(0.25f)};
    for (int32_t i : {0, 7, -7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
        values.push_back(Value::ofInt(i));
    values.push_back(Value::ofBool(true));
    values.push_back(Value::ofBool(false));
    Value d;
    d.type = PinType::Double;
    d.d = 2.5;
    values.push_back(d);
    Value e;
    e.type = PinType::Enum;
    e.i = 3;
    values.push_back(e);
    values.push_back(Value::ofString("5"));
    values.push_back(Value::ofVec3({1, 2, 3}));
    values.push_back(Value::ofRef(4));
    Value list = ke::test::ints({1, 2});
    list.f = 1.5f;
    list.i = 6;
    values.push_back(list);

    for (const Value& v : values) {
        for (PinType want : {PinType::Float, PinType::Int, PinType::Bool}) {
            const Value expected = coerce(v, want);
            const detail::Scalar got = detail::slotOf(v, want);
            const std::string what = describe(v) + " as " + std::to_string(static_cast<int>(want));
            switch (want) {
            case PinType::Float:
                EXPECT_EQ(std::memcmp(&got.f, &expected.f, sizeof(float)), 0) << what;
                break;
            case PinType::Int:
                EXPECT_EQ(got.i, expected.i) << what;
                break;
            default:
                EXPECT_EQ(got.b, expected.b) << what;
                break;
            }
        }
    }
}

// Each source feeds one Set Variable directly (a Value) and one through Add(source, 0) (a number).
TEST(RunnerNumeric, EverySourceGivesTheSameNumberOnBothPaths)
{
    GraphBuilder b;
    const int32_t fn = b.function("Probe", {param("p", PinType::Int)});
    Variable local;
    local.name = "loc";
    local.scope = fn;
    local.f[0] = 2.7f;
    b.g.variables.push_back(local);
    const int32_t list = b.add(NodeType::MakeArray, [](Node& n) { n.propType = PinType::Int; });
    const int32_t withSeven = b.add(NodeType::ArrayAppend, [](Node& n) {
        n.propType = PinType::Int;
        n.pinDefaults[1] = Value::ofInt(7);
    });
    b.data(list, 0, withSeven, 0);
    const int32_t loop = b.add(NodeType::ForEach, [](Node& n) { n.propType = PinType::Int; });
    b.exec(fn, 0, loop);
    b.data(withSeven, 0, loop, 0);
    const int32_t greater = b.add(NodeType::Greater, [](Node& n) { n.pinDefaults[1] = fl(1.5f); });
    b.data(loop, 0, greater, 0);

    struct Source {
        int32_t node;
        int32_t output;
    };
    const std::vector<Source> sources = {
        {fn, 0},
        {loop, 0},
        {loop, 1},
        {b.getVar("loc", PinType::Int), 0}, // a Float local read as Int, then as Float
        {b.getVar("hp"), 0},                // a class variable through the host
        {b.add(NodeType::IntLiteral, [](Node& n) { n.f[0] = -9.5f; }), 0},
        {b.add(NodeType::BoolLiteral, [](Node& n) { n.f[0] = 1.0f; }), 0},
        {greater, 0},
        {loop, 7}, // an output the loop does not have
    };
    std::vector<int32_t> chain = {loop};
    for (size_t k = 0; k < sources.size(); ++k) {
        const int32_t direct = b.setVar("v" + std::to_string(k));
        const int32_t viaAdd = b.setVar("n" + std::to_string(k));
        const int32_t add = b.add(NodeType::Add);
        b.data(sources[k].node, sources[k].output, direct, 0);
        b.data(sources[k].node, sources[k].output, add, 0);
        b.data(add, 0, viaAdd, 0);
        chain.push_back(direct);
        chain.push_back(viaAdd);
    }
    b.exec(loop, 0, chain[1]);
    for (size_t i = 2; i < chain.size(); ++i)
        b.exec(chain[i - 1], 0, chain[i]);

    RecordingHost host;
    host.vars["hp"] = Value::ofInt(12);
    ASSERT_TRUE(Runner(b.g, host.context()).callFunction("Probe", true, {Value::ofInt(4)}, nullptr));
    const std::vector<std::string> expected = {"F:4",  "F:7", "F:0", "F:2", "F:12",
                                               "F:-9", "F:1", "F:1", "F:0"};
    for (size_t k = 0; k < sources.size(); ++k) {
        EXPECT_EQ(describe(host.vars["v" + std::to_string(k)]), expected[k]) << k;
        EXPECT_EQ(describe(host.vars["n" + std::to_string(k)]), expected[k]) << k;
    }
}

TEST(RunnerNumeric, NumbersShowTheirNodeAsTheExecutionSite)
{
    GraphBuilder b;
    const int32_t ev = b.event("Go");
    const int32_t branch = b.add(NodeType::Branch);
    const int32_t hp = b.getVar("hp", PinType::Bool);
    const int32_t show = b.add(NodeType::ShowSelf);
    b.exec(ev, 0, branch);
    b.data(hp, 0, branch, 0);
    b.exec(branch, 0, show);

    RecordingHost host;
    Context ctx = host.context();
    int32_t site = 0;
    ctx.getVariable = [&](const std::string&) {
        site = currentExecSite().node;
        return Value::ofInt(3);
    };
    Runner(b.g, std::move(ctx)).fireEvent("Go", 0, Value());
    EXPECT_EQ(site, hp);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"showSelf"}));
}

// A local set straight from a number-producing node holds exactly the Value a
// class variable receives from the same node through the Value path.
TEST(RunnerNumeric, LocalsSetFromNumbersHoldWhatTheValuePathGives)
{
    GraphBuilder b;
    const int32_t fn = b.function("Probe");
    const int32_t divide = b.add(NodeType::Divide, [](Node& n) {
        n.pinDefaults[0] = fl(7.9f);
        n.pinDefaults[1] = fl(-2.0f);
    });
    const std::vector<int32_t> sources = {
        b.floatLit(-3.75f),
        b.intLit(-9),
        b.add(NodeType::BoolLiteral, [](Node& n) { n.f[0] = 1.0f; }),
        divide,
        b.add(NodeType::Divide), // by zero: 0 and its error
        b.add(NodeType::Greater, [](Node& n) { n.pinDefaults[0] = fl(2.0f); }),
        b.add(NodeType::Not),
    };
    std::vector<int32_t> chain = {fn};
    int32_t k = 0;
    for (const int32_t source : sources) {
        for (PinType type : {PinType::Float, PinType::Int, PinType::Bool}) {
            const std::string name = std::to_string(k++);
            Variable local;
            local.name = "l" + name;
            local.type = type;
            local.scope = fn;
            b.g.variables.push_back(local);
            const int32_t setLocal = b.setVar("l" + name, type);
            const int32_t copyOut = b.setVar("c" + name, type);
            const int32_t direct = b.setVar("d" + name, type);
            b.data(source, 0, setLocal, 0);
            b.data(b.getVar("l" + name, type), 0, copyOut, 0);
            b.data(source, 0, direct, 0);
            chain.insert(chain.end(), {setLocal, copyOut, direct});
        }
    }
    b.chain(chain);

    RecordingHost host;
    ASSERT_TRUE(Runner(b.g, host.context()).callFunction("Probe", true, {}, nullptr));
    for (int32_t i = 0; i < k; ++i) {
        const Value& viaLocal = host.vars["c" + std::to_string(i)];
        const Value& direct = host.vars["d" + std::to_string(i)];
        EXPECT_EQ(viaLocal.type, direct.type) << i;
        EXPECT_EQ(std::memcmp(&viaLocal.f, &direct.f, sizeof(float)), 0) << i;
        EXPECT_EQ(viaLocal.i, direct.i) << i;
        EXPECT_EQ(viaLocal.b, direct.b) << i;
        EXPECT_EQ(viaLocal.d, direct.d) << i;
        EXPECT_FALSE(viaLocal.arr) << i;
    }
    EXPECT_EQ(describe(host.vars["c9"]), "F:-3.95");
    EXPECT_EQ(describe(host.vars["c10"]), "I:-3");
}
