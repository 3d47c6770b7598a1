// Data evaluation: input resolution, math and text, arrays, sets, maps
// (including damaged ones), structs and enums, and reads through the Context.

#include "KestrixCode/Runner.h"
#include "Project/TypeRegistry.h"

#include "LogCapture.h"
#include "RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KestrixCode;
using ke::test::CaptureSink;
using ke::test::describe;
using ke::test::fl;
using ke::test::GraphBuilder;
using ke::test::ints;
using ke::test::param;
using ke::test::RecordingHost;

namespace {

Value strings(std::vector<std::string> values)
{
    Value v;
    v.type = PinType::String;
    v.arr = true;
    v.ctr = ContainerKind::Array;
    for (std::string& s : values)
        v.items.push_back(Value::ofString(std::move(s)));
    return v;
}

// A String-keyed map of Ints; `keys` may be longer than `values` (a damaged map).
Value stringIntMap(std::vector<std::string> keys, std::vector<int32_t> values)
{
    Value v = ints(std::move(values), ContainerKind::Map);
    v.keyType = PinType::String;
    v.keys = strings(std::move(keys)).items;
    return v;
}

class RunnerData : public ke::test::LogTest {
protected:
    // A node of `kind` whose inputs are given as pin defaults.
    int32_t node(NodeType kind, std::vector<Value> inputs, PinType propType = PinType::Float,
                 PinType keyType = PinType::String)
    {
        return b.add(kind, [&](Node& n) {
            n.propType = propType;
            n.keyType = keyType;
            for (size_t k = 0; k < inputs.size(); ++k)
                n.pinDefaults[static_cast<int32_t>(k)] = inputs[k];
        });
    }
    Value eval(int32_t id, int32_t output = 0)
    {
        Runner r(b.g, host.context());
        return r.evalData(*b.g.findNode(id), output, 0);
    }
    std::string run(int32_t id, int32_t output = 0) { return describe(eval(id, output)); }
    bool warned(const std::string& text) const
    {
        return sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Warning, "KestrixCode: " + text);
    }

    CaptureSink sink;
    RecordingHost host;
    GraphBuilder b;
};

} // namespace

TEST_F(RunnerData, MathLogicAndText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        NodeType kind;
        std::vector<Value> in;
        int32_t output;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {NodeType::Add, {fl(2), Value::ofInt(3)}, 0, "F:5"},
        {NodeType::Subtract, {fl(2), fl(3)}, 0, "F:-1"},
        {NodeType::Multiply, {fl(2), fl(3)}, 0, "F:6"},
        {NodeType::Divide, {fl(3), fl(2)}, 0, "F:1.5"},
        {NodeType::Divide, {fl(0), fl(2)}, 0, "F:0"},
        {NodeType::Greater, {fl(3), fl(2)}, 0, "B:1"},
        {NodeType::Greater, {fl(nan), fl(2)}, 0, "B:0"},
        {NodeType::Less, {fl(2), fl(nan)}, 0, "B:0"},
        {NodeType::Less, {fl(2), fl(3)}, 0, "B:1"},
        {NodeType::Equals, {fl(0.1f + 0.2f), fl(0.3f)}, 0, "B:1"},
        {NodeType::Equals, {fl(1.0f), fl(1.00001f)}, 0, "B:0"},
        {NodeType::And, {Value::ofBool(true), Value::ofInt(2)}, 0, "B:1"},
        {NodeType::Or, {Value::ofBool(false), Value::ofBool(false)}, 0, "B:0"},
        {NodeType::Not, {fl(0)}, 0, "B:1"},
        {NodeType::Concat, {Value::ofString("ab"), Value::ofString("cd")}, 0, "S:abcd"},
        {NodeType::ToString, {fl(0.1f)}, 0, "S:0.1"},
        {NodeType::ToString, {fl(1234567.0f)}, 0, "S:1.23457e+06"},
        {NodeType::MakeVector3, {fl(1), fl(2), fl(3)}, 0, "V3:1,2,3"},
        {NodeType::BreakVector3, {Value::ofVec3({1, 2, 3})}, 2, "F:3"},
        {NodeType::BreakVector3, {Value::ofVec3({1, 2, 3})}, 5, "F:1"},
        {NodeType::BreakVector2, {Value::ofVec2({4, 5})}, 1, "F:5"},
        {NodeType::EnumToInt, {Value::ofInt(4)}, 0, "I:4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(node(c.kind, c.in), c.output), c.expected) << ke::test::describe(c.in[0]);
    EXPECT_EQ(sink.records.size(), 0u);

    const int32_t intLit = b.add(NodeType::IntLiteral, [](Node& n) { n.f[0] = -2.9f; });
    const int32_t nanLit = b.add(NodeType::IntLiteral, [&](Node& n) { n.f[0] = nan; });
    const int32_t hugeLit = b.add(NodeType::IntLiteral, [](Node& n) { n.f[0] = 1e20f; });
    const int32_t enumLit = b.add(NodeType::EnumValue, [](Node& n) {
        n.f[0] = 3.0f;
        n.typeName = "Types/E";
    });
    EXPECT_EQ(run(intLit), "I:-2");
    EXPECT_EQ(run(nanLit), "I:0");
    EXPECT_EQ(run(hugeLit), "I:2147483647");
    EXPECT_EQ(eval(enumLit).typeName, "Types/E");
    EXPECT_EQ(run(enumLit), "E:3");
}

TEST_F(RunnerData, ShortCircuitsSkipTheInputsTheyDoNotNeed)
{
    // A pure engine call counts its reads; each read calls the engine again.
    const int32_t probe = b.add(NodeType::EngineCall, [](Node& n) {
        n.s = "probe";
        n.results = {param("v", PinType::Bool)};
    });
    host.engineResults = {Value::ofBool(true)};
    const int32_t both = node(NodeType::Add, {});
    b.data(probe, 0, both, 0);
    b.data(probe, 0, both, 1);
    EXPECT_EQ(run(both), "F:2");
    EXPECT_EQ(host.calls.size(), 2u);

    host.calls.clear();
    const int32_t andFalse = node(NodeType::And, {Value::ofBool(false)});
    const int32_t orTrue = node(NodeType::Or, {Value::ofBool(true)});
    const int32_t byZero = node(NodeType::Divide, {fl(0), fl(0)});
    b.data(probe, 0, andFalse, 1);
    b.data(probe, 0, orTrue, 1);
    b.data(probe, 0, byZero, 0);
    EXPECT_EQ(run(andFalse), "B:0");
    EXPECT_EQ(run(orTrue), "B:1");
    EXPECT_EQ(run(byZero), "F:0");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RunnerData, DivideByZeroLogsEachEvaluationOnceAndGivesZero)
{
    const int32_t div = node(NodeType::Divide, {fl(1), fl(0)});
    EXPECT_EQ(run(div), "F:0");
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_TRUE(sink.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                         "KestrixCode: Divide by zero — the result is 0"));
    b.node(div).pinDefaults[1] = fl(-0.0f);
    EXPECT_EQ(run(div), "F:0");
}

TEST_F(RunnerData, InputsReadTheirWireThenTheirPinDefaultThenTheTypedDefault)
{
    const int32_t get = node(NodeType::ArrayGet, {}, PinType::Int);
    Runner r(b.g, host.context());
    const Value list = r.evalInput(*b.g.findNode(get), 0, 0);
    EXPECT_TRUE(list.arr);
    EXPECT_EQ(list.ctr, ContainerKind::Array);
    EXPECT_EQ(list.type, PinType::Int);
    EXPECT_TRUE(list.items.empty());

    const int32_t mapGet = b.add(NodeType::MapGet, [](Node& n) {
        n.propType = PinType::Float;
        n.keyType = PinType::Int;
        n.typeName = "T";
    });
    Runner r2(b.g, host.context());
    const Value map = r2.evalInput(*b.g.findNode(mapGet), 0, 0);
    EXPECT_EQ(map.ctr, ContainerKind::Map);
    EXPECT_EQ(map.keyType, PinType::Int);
    EXPECT_EQ(map.typeName, "T");
    EXPECT_EQ(describe(r2.evalInput(*b.g.findNode(mapGet), 1, 0)), "I:0");
    EXPECT_EQ(describe(r2.evalInput(*b.g.findNode(mapGet), 7, 0)), "F:0");

    // A wire whose source node is gone reads like no wire at all.
    const int32_t add = node(NodeType::Add, {fl(5)});
    const int32_t lit = b.floatLit(9);
    b.data(lit, 0, add, 0);
    EXPECT_EQ(run(add), "F:9");
    b.g.nodes.erase(b.g.nodes.begin() + (b.g.findNode(lit) - b.g.nodes.data()));
    EXPECT_EQ(run(add), "F:5");
}

TEST_F(RunnerData, ArraysReturnChangedCopiesAndWarnAboutBadIndices)
{
    struct Case {
        NodeType kind;
        std::vector<Value> in;
        std::string expected;
        std::string warning;
    };
    const Value abc = ints({1, 2, 3});
    const std::vector<Case> cases = {
        {NodeType::ArrayLength, {abc}, "I:3", ""},
        {NodeType::ArrayGet, {abc, Value::ofInt(1)}, "I:2", ""},
        {NodeType::ArrayGet, {abc, Value::ofInt(-1)}, "I:0", "Array Get index -1 out of range (size 3)"},
        {NodeType::ArrayGet, {abc, Value::ofInt(3)}, "I:0", "Array Get index 3 out of range (size 3)"},
        {NodeType::ArrayAppend, {abc, fl(4.6f)}, "[I:1,I:2,I:3,I:4]", ""},
        {NodeType::ArraySet, {abc, Value::ofInt(0), Value::ofInt(7)}, "[I:7,I:2,I:3]", ""},
        {NodeType::ArraySet,
         {abc, Value::ofInt(5), Value::ofInt(7)},
         "[I:1,I:2,I:3]",
         "Array Set index 5 out of range (size 3) — array left unchanged"},
        {NodeType::ArrayInsert, {abc, Value::ofInt(-5), Value::ofInt(9)}, "[I:9,I:1,I:2,I:3]", ""},
        {NodeType::ArrayInsert, {abc, Value::ofInt(99), Value::ofInt(9)}, "[I:1,I:2,I:3,I:9]", ""},
        {NodeType::ArrayRemove, {abc, Value::ofInt(1)}, "[I:1,I:3]", ""},
        {NodeType::ArrayRemove,
         {abc, Value::ofInt(3)},
         "[I:1,I:2,I:3]",
         "Array Remove index 3 out of range (size 3) — array left unchanged"},
        {NodeType::ArrayContains, {abc, fl(2.0f)}, "B:1", ""},
        {NodeType::ArrayIndexOf, {abc, Value::ofInt(3)}, "I:2", ""},
        {NodeType::ArrayIndexOf, {abc, Value::ofInt(8)}, "I:-1", ""},
        {NodeType::MakeArray, {}, "[]", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(node(c.kind, c.in, PinType::Int)), c.expected) << c.expected;
        if (!c.warning.empty())
            EXPECT_TRUE(warned(c.warning)) << c.warning;
    }
    EXPECT_EQ(sink.records.size(), 4u);
}

TEST_F(RunnerData, SetsKeepEachElementOnceInFirstSeenOrder)
{
    const Value a = ints({1, 2, 2}, ContainerKind::Set);
    const Value b2 = ints({2, 3}, ContainerKind::Set);
    EXPECT_EQ(run(node(NodeType::SetUnion, {a, b2}, PinType::Int)), "[I:1,I:2,I:3]");
    EXPECT_EQ(run(node(NodeType::SetDifference, {a, b2}, PinType::Int)), "[I:1]");
    EXPECT_EQ(run(node(NodeType::SetIntersect, {a, b2}, PinType::Int)), "[I:2]");
    EXPECT_EQ(run(node(NodeType::SetAdd, {b2, Value::ofInt(2)}, PinType::Int)), "[I:2,I:3]");
    EXPECT_EQ(run(node(NodeType::SetAdd, {b2, Value::ofInt(5)}, PinType::Int)), "[I:2,I:3,I:5]");
    EXPECT_EQ(run(node(NodeType::SetRemove, {b2, Value::ofInt(2)}, PinType::Int)), "[I:3]");
    EXPECT_EQ(run(node(NodeType::SetFromArray, {ints({3, 1, 3})}, PinType::Int)), "[I:3,I:1]");
    EXPECT_EQ(run(node(NodeType::SetContains, {b2, fl(3)}, PinType::Int)), "B:1");
    const Value asArray = eval(node(NodeType::SetToArray, {b2}, PinType::Int));
    EXPECT_EQ(asArray.ctr, ContainerKind::Array);
    EXPECT_EQ(eval(node(NodeType::SetUnion, {a, b2}, PinType::Int)).ctr, ContainerKind::Set);
}

TEST_F(RunnerData, MapsKeepKeyPositionsAndReadTheirDefaultInput)
{
    const Value m = stringIntMap({"a", "b"}, {1, 2});
    auto mapNode = [&](NodeType kind, std::vector<Value> in) {
        return node(kind, std::move(in), PinType::Int);
    };
    EXPECT_EQ(run(mapNode(NodeType::MapSet, {m, Value::ofString("a"), Value::ofInt(5)})),
              "{S:a=I:5,S:b=I:2}");
    EXPECT_EQ(run(mapNode(NodeType::MapSet, {m, Value::ofString("c"), Value::ofInt(5)})),
              "{S:a=I:1,S:b=I:2,S:c=I:5}");
    EXPECT_EQ(run(mapNode(NodeType::MapRemove, {m, Value::ofString("a")})), "{S:b=I:2}");
    EXPECT_EQ(run(mapNode(NodeType::MapGet, {m, Value::ofString("b"), fl(9)})), "I:2");
    EXPECT_EQ(run(mapNode(NodeType::MapGet, {m, Value::ofString("z"), fl(2.7f)})), "I:2");
    EXPECT_EQ(run(mapNode(NodeType::MapContains, {m, Value::ofString("b")})), "B:1");
    EXPECT_EQ(run(mapNode(NodeType::MapLength, {m})), "I:2");
    EXPECT_EQ(run(mapNode(NodeType::MapKeys, {m})), "[S:a,S:b]");
    EXPECT_EQ(run(mapNode(NodeType::BreakMap, {m}), 1), "[I:1,I:2]");
    EXPECT_EQ(run(mapNode(NodeType::MapFindByValue, {m, Value::ofInt(2)}), 0), "S:b");
    EXPECT_EQ(run(mapNode(NodeType::MapFindByValue, {m, Value::ofInt(2)}), 1), "B:1");
    EXPECT_EQ(run(mapNode(NodeType::MapFindByValue, {m, Value::ofInt(4)}), 0), "S:");
    EXPECT_EQ(run(mapNode(NodeType::MapRemoveByValue, {m, Value::ofInt(1)})), "{S:b=I:2}");
    EXPECT_EQ(run(mapNode(NodeType::MakeMapFromArrays, {strings({"a", "b", "a"}), ints({1, 2, 3})})),
              "{S:a=I:3,S:b=I:2}");
    EXPECT_EQ(run(mapNode(NodeType::MakeMap, {})), "{}");
}

TEST_F(RunnerData, ADamagedMapWithMoreKeysThanValuesIsNeverReadOrWrittenPastItsValues)
{
    const Value m = stringIntMap({"a", "b", "c"}, {1});
    auto mapNode = [&](NodeType kind, std::vector<Value> in) {
        return node(kind, std::move(in), PinType::Int);
    };
    EXPECT_EQ(run(mapNode(NodeType::MapGet, {m, Value::ofString("b"), Value::ofInt(6)})), "I:6");
    EXPECT_EQ(run(mapNode(NodeType::MapSet, {m, Value::ofString("b"), Value::ofInt(7)})),
              "{S:a=I:1,S:b=I:7}");
    EXPECT_EQ(run(mapNode(NodeType::MapSet, {m, Value::ofString("a"), Value::ofInt(7)})), "{S:a=I:7}");
    EXPECT_EQ(run(mapNode(NodeType::MapRemove, {m, Value::ofString("c")})), "{S:a=I:1,S:b=?}");
    EXPECT_EQ(run(mapNode(NodeType::MapFindByValue, {m, Value::ofInt(0)}), 1), "B:0");
    EXPECT_EQ(run(mapNode(NodeType::MapRemoveByValue, {m, Value::ofInt(5)})), "{S:a=I:1}");
    EXPECT_EQ(run(mapNode(NodeType::MapLength, {m})), "I:1");

    // A loop over it visits only the paired entries.
    const int32_t ev = b.event("Go");
    const int32_t loop = node(NodeType::ForEachMap, {m}, PinType::Int);
    const int32_t set = b.setVar("k", PinType::String);
    b.exec(ev, 0, loop);
    b.exec(loop, 0, set);
    b.data(loop, 0, set, 0);
    Runner(b.g, host.context()).fireEvent("Go", 0, Value());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"set k S:a"}));
}

TEST_F(RunnerData, StructNodesFollowTheRegisteredDefinitionAndFallBackWithoutIt)
{
    KE::StructDef stats;
    stats.source = "Types/Stats.kstruct";
    KE::StructField hp;
    hp.name = "hp";
    hp.type = PinType::Int;
    hp.defaultValue = Value::ofInt(10);
    KE::StructField name;
    name.name = "name";
    name.type = PinType::String;
    name.defaultValue = Value::ofString("x");
    stats.fields = {hp, name};
    KE::TypeRegistry::instance().registerStruct(stats);
    auto structNode = [&](NodeType kind, std::vector<FuncParam> params, std::vector<Value> in,
                          const std::string& type = "Types/Stats.kstruct") {
        const int32_t id = node(kind, std::move(in));
        b.node(id).typeName = type;
        b.node(id).params = std::move(params);
        return id;
    };

    // Only inputs with a wire or a default replace a field.
    EXPECT_EQ(run(structNode(NodeType::MakeStruct,
                             {param("hp", PinType::Int), param("name", PinType::String)}, {fl(5.5f)})),
              "S<I:5,S:x>");
    Value s = eval(structNode(NodeType::MakeStruct, {}, {}));
    EXPECT_EQ(s.typeName, "Types/Stats.kstruct");
    s.items[1] = Value::ofString("bob");
    const std::vector<FuncParam> reversed = {param("name", PinType::String), param("hp", PinType::Int)};
    EXPECT_EQ(run(structNode(NodeType::BreakStruct, reversed, {s}), 0), "S:bob");
    EXPECT_EQ(run(structNode(NodeType::BreakStruct, reversed, {s}), 1), "I:10");
    EXPECT_EQ(run(structNode(NodeType::BreakStruct, reversed, {s}), 2), "F:0");
    EXPECT_EQ(run(structNode(NodeType::BreakStruct, reversed, {s}, "Types/Unknown"), 1), "I:0");
    EXPECT_EQ(run(structNode(NodeType::GetStructField, {param("name", PinType::String)}, {s})), "S:bob");
    EXPECT_EQ(run(structNode(NodeType::GetStructField, {param("mana", PinType::Int)}, {s})), "I:0");
    EXPECT_EQ(run(structNode(NodeType::SetStructField, {param("hp", PinType::Int)}, {s, fl(3)})),
              "S<I:3,S:bob>");
    EXPECT_EQ(run(structNode(NodeType::SetStructField, {param("hp", PinType::Int)}, {fl(1), fl(3)})),
              "S<I:3,S:x>");
    EXPECT_EQ(run(structNode(NodeType::SetStructField, {param("mana", PinType::Int)}, {s, fl(3)})),
              "S<I:10,S:bob>");
    KE::TypeRegistry::instance().removeType("Types/Stats.kstruct");
}

TEST_F(RunnerData, EnumToStringNamesTheFirstEntryWithTheValue)
{
    KE::EnumDef dir;
    dir.source = "Types/Dir.kenum";
    dir.entries = {{"North", 0, {}}, {"East", 1, {}}, {"Right", 1, {}}};
    KE::TypeRegistry::instance().registerEnum(dir);
    auto toText = [&](int32_t v, const std::string& type) {
        const int32_t id = node(NodeType::EnumToString, {Value::ofInt(v)});
        b.node(id).typeName = type;
        return run(id);
    };
    EXPECT_EQ(toText(1, "Types/Dir.kenum"), "S:East");
    EXPECT_EQ(toText(7, "Types/Dir.kenum"), "S:");
    EXPECT_EQ(toText(1, "Types/None.kenum"), "S:");
    const int32_t toEnum = node(NodeType::IntToEnum, {Value::ofInt(1)});
    b.node(toEnum).typeName = "Types/Dir.kenum";
    EXPECT_EQ(eval(toEnum).typeName, "Types/Dir.kenum");
    KE::TypeRegistry::instance().removeType("Types/Dir.kenum");
}

TEST_F(RunnerData, ContextReadsConvertToTheNodeTypeAndFallBackWhenACallbackIsMissing)
{
    const int32_t prop = b.add(NodeType::GetProperty, [](Node& n) {
        n.elem = 2;
        n.s = "Text";
        n.propType = PinType::String;
    });
    const int32_t self = b.add(NodeType::GetSelf);
    const int32_t valid = b.add(NodeType::IsValid);
    const int32_t classVar = b.getVar("hp", PinType::Int);
    b.data(self, 0, valid, 0);
    host.vars["hp"] = fl(4.8f);
    EXPECT_EQ(run(prop), "S:prop");
    EXPECT_EQ(run(valid), "B:1");
    EXPECT_EQ(run(classVar), "I:4");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"getProperty 2 Text"}));

    Runner bare(b.g, Context());
    EXPECT_EQ(describe(bare.evalData(*b.g.findNode(prop), 0, 0)), "S:");
    EXPECT_EQ(describe(bare.evalData(*b.g.findNode(self), 0, 0)), "O:0");
    EXPECT_EQ(describe(bare.evalData(*b.g.findNode(valid), 0, 0)), "B:0");
    EXPECT_EQ(describe(bare.evalData(*b.g.findNode(classVar), 0, 0)), "I:0");
}
