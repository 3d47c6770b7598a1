#include "KestrixCode/Graph.h"
#include "KestrixCode/VariableDefault.h"
#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KestrixCode;

namespace {

Node nodeOf(NodeType type, int32_t subgraph = 0)
{
    Node n;
    n.type = type;
    n.subgraph = subgraph;
    return n;
}

Variable variableOf(const std::string& name, int32_t scope = 0)
{
    Variable v;
    v.name = name;
    v.scope = scope;
    return v;
}

} // namespace

TEST(KestrixCodeGraph, AddNodeHandsOutIdsFromNextIdWhateverTheNodeCarried)
{
    Graph g;
    EXPECT_EQ(g.nextId, 1);
    EXPECT_EQ(g.addNode(Node()), 1);
    EXPECT_EQ(g.nextId, 2);
    Node carried;
    carried.id = 57;
    EXPECT_EQ(g.addNode(carried), 2);
    ASSERT_NE(g.findNode(2), nullptr);
    EXPECT_EQ(g.findNode(57), nullptr);

    // At the top of the id range the counter stops instead of overflowing.
    Graph full;
    full.nextId = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(full.addNode(Node()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(full.nextId, std::numeric_limits<int32_t>::max());
}

TEST(KestrixCodeGraph, RemovingAFunctionTakesItsBodyLinksAndLocals)
{
    Graph g;
    const int32_t fn = g.addNode(nodeOf(NodeType::Function));
    const int32_t a = g.addNode(nodeOf(NodeType::Print, fn));
    const int32_t b = g.addNode(nodeOf(NodeType::Branch, fn));
    const int32_t c = g.addNode(nodeOf(NodeType::Return, fn));
    const int32_t outside = g.addNode(nodeOf(NodeType::Event));
    g.links = {{fn, 0, a, 0}, {a, 1, b, 0}, {b, 1, c, 0}, {outside, 0, outside, 1}};
    g.variables = {variableOf("classLevel"), variableOf("local", fn), variableOf("other")};

    g.removeNode(fn);

    ASSERT_EQ(g.nodes.size(), 1u);
    EXPECT_EQ(g.nodes[0].id, outside);
    ASSERT_EQ(g.links.size(), 1u);
    EXPECT_EQ(g.links[0].srcNode, outside);
    ASSERT_EQ(g.variables.size(), 2u);
    EXPECT_EQ(g.variables[0].name, "classLevel");
    EXPECT_EQ(g.variables[1].name, "other");

    const Graph before = g;
    g.removeNode(999);
    EXPECT_EQ(g.nodes.size(), before.nodes.size());
    EXPECT_EQ(g.links, before.links);
}

TEST(KestrixCodeGraph, InheritedVariablesAreFoundOnlyWithoutAnOwnOne)
{
    Graph g;
    g.inheritedVariables = {variableOf("hp"), variableOf("speed")};
    g.variables = {variableOf("hp")};
    g.variables[0].type = PinType::Int;
    EXPECT_EQ(g.findVariableOrInherited("hp")->type, PinType::Int);
    EXPECT_NE(g.findVariableOrInherited("speed"), nullptr);
    EXPECT_EQ(g.findVariable("speed"), nullptr);
}

TEST(KestrixCodeGraph, CopiesAreDeepAndMovesLeaveAnEmptyGraph)
{
    Graph g;
    g.addNode(nodeOf(NodeType::Event));
    g.variables.push_back(variableOf("x"));
    Graph copy = g;
    copy.nodes[0].s = "changed";
    copy.addNode(Node());
    EXPECT_TRUE(g.nodes[0].s.empty());
    EXPECT_EQ(g.nodes.size(), 1u);

    Graph moved = std::move(copy);
    EXPECT_EQ(moved.nodes.size(), 2u);
    EXPECT_TRUE(copy.nodes.empty()); // NOLINT(bugprone-use-after-move): the move's contract
    EXPECT_EQ(copy.nextId, 1);
    Graph assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.nextId, 3);
    EXPECT_TRUE(moved.variables.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.nextId, 1);
}

TEST(KestrixCodeVariableDefault, SingleValuesComeFromTheStoredFloats)
{
    Variable v;
    v.f = {-2.9f, 0.0f, 0.0f, 0.0f};
    v.type = PinType::Int;
    EXPECT_EQ(variableDefaultValue(v).i, -2);
    v.type = PinType::Bool;
    EXPECT_TRUE(variableDefaultValue(v).b);
    v.type = PinType::Color;
    v.f = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(variableDefaultValue(v).color.a, 0.0f); // a stored zero alpha stays zero
    v.type = PinType::Int;
    v.f = {1e30f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(variableDefaultValue(v).i, 2147483647); // saturated, not undefined
    v.type = PinType::Exec;
    EXPECT_EQ(variableDefaultValue(v).type, PinType::Float);
}

TEST(KestrixCodeVariableDefault, SetsAndMapsAreDeduplicated)
{
    auto num = [](int32_t i) { return Value::ofInt(i); };
    Variable set;
    set.type = PinType::Int;
    set.arr = true;
    set.ctr = ContainerKind::Set;
    set.items = {num(3), num(1), num(3), num(2)};
    const Value s = variableDefaultValue(set);
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].i, 3);
    EXPECT_EQ(s.items[2].i, 2);

    Variable map;
    map.type = PinType::Int;
    map.arr = true;
    map.ctr = ContainerKind::Map;
    map.keyType = PinType::String;
    map.keys = {Value::ofString("a"), Value::ofString("b"), Value::ofString("a")};
    map.items = {num(1), num(2), num(3)};
    const Value m = variableDefaultValue(map);
    ASSERT_EQ(m.keys.size(), 2u);
    EXPECT_EQ(m.keys[0].s, "a");
    EXPECT_EQ(m.items[0].i, 3);
    EXPECT_EQ(m.items[1].i, 2);

    map.keys = {Value::ofString("a"), Value::ofString("b")};
    map.items = {num(1)};
    const Value cut = variableDefaultValue(map);
    ASSERT_EQ(cut.keys.size(), 1u);
    EXPECT_EQ(cut.items.size(), 1u);
}

namespace {

void registerTypes()
{
    KE::EnumDef colour;
    colour.name = "Colour";
    colour.source = "Types/Colour";
    colour.entries = {{"Red", 4, {}}, {"Green", 7, {"Verde"}}};
    KE::TypeRegistry::instance().registerEnum(colour);
    KE::StructDef stats;
    stats.name = "Stats";
    stats.source = "Types/Stats";
    KE::StructField hp;
    hp.name = "hp";
    hp.type = PinType::Int;
    hp.defaultValue = Value::ofInt(100);
    hp.formerNames = {"health"};
    KE::StructField tint;
    tint.name = "tint";
    tint.type = PinType::Enum;
    tint.typeName = "Types/Colour";
    stats.fields = {hp, tint};
    KE::TypeRegistry::instance().registerStruct(stats);
}

} // namespace

TEST(KestrixCodeVariableDefault, EnumsResolveEntryNamesThroughTheRegistry)
{
    registerTypes();
    Variable v;
    v.type = PinType::Enum;
    v.typeName = "Types/Colour";
    v.s = "Verde";
    EXPECT_EQ(variableDefaultValue(v).i, 7);
    v.s = "Purple";
    EXPECT_EQ(variableDefaultValue(v).i, 4); // unknown entry: the first one
    EXPECT_EQ(variableDefaultValue(v).typeName, "Types/Colour");
    v.typeName = "Types/Unknown";
    EXPECT_EQ(variableDefaultValue(v).i, 0);
}

TEST(KestrixCodeVariableDefault, StructOverridesApplyByCurrentOrFormerFieldName)
{
    registerTypes();
    Variable v;
    v.type = PinType::Struct;
    v.typeName = "Types/Stats";
    v.structDefaults["health"] = Value::ofString("ignored type");
    v.structDefaults["health"].i = 55;
    v.structDefaults["tint"] = Value::ofString("Gone");
    const Value s = variableDefaultValue(v);
    EXPECT_EQ(s.type, PinType::Struct);
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].type, PinType::Int);
    EXPECT_EQ(s.items[0].i, 55);
    EXPECT_EQ(s.items[1].i, 4); // an entry that no longer exists keeps the field's default

    v.structDefaults["tint"] = Value::ofString("Green");
    EXPECT_EQ(variableDefaultValue(v).items[1].i, 7);
}
