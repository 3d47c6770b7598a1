#include "KestrixCode/GraphMaintenance.h"
#include "KestrixCode/LinkEditing.h"
#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

using namespace KestrixCode;

namespace {

Node kind(NodeType type, const std::string& s = "", const std::string& typeName = "")
{
    Node n;
    n.type = type;
    n.s = s;
    n.typeName = typeName;
    return n;
}

FuncParam param(const std::string& name, PinType type = PinType::Float)
{
    FuncParam p;
    p.name = name;
    p.type = type;
    return p;
}

KE::StructField field(const std::string& name, PinType type, std::vector<std::string> former = {})
{
    KE::StructField f;
    f.name = name;
    f.type = type;
    f.formerNames = std::move(former);
    return f;
}

void registerStruct(const std::string& source, std::vector<KE::StructField> fields)
{
    KE::StructDef def;
    def.name = source;
    def.source = source;
    def.fields = std::move(fields);
    KE::TypeRegistry::instance().registerStruct(def);
}

void registerEnum(const std::string& source, std::vector<KE::EnumEntry> entries)
{
    KE::EnumDef def;
    def.name = source;
    def.source = source;
    def.entries = std::move(entries);
    KE::TypeRegistry::instance().registerEnum(def);
}

std::vector<std::string> paramNames(const Node& n)
{
    std::vector<std::string> names;
    for (const FuncParam& p : n.params)
        names.push_back(p.name);
    return names;
}

} // namespace

TEST(KestrixCodeMaintenance, UndeclaredCustomEventsAreDeclaredOnce)
{
    Graph g;
    Node boom = kind(NodeType::EmitEvent, "Boom");
    boom.hasArg = true;
    boom.propType = PinType::Enum;
    boom.typeName = "Types/Dir";
    g.addNode(boom);
    g.addNode(kind(NodeType::Event, "Boom"));
    g.addNode(kind(NodeType::Event, "Tick"));
    g.addNode(kind(NodeType::Event, ""));
    g.addNode(kind(NodeType::Event, "Known"));
    g.events.push_back({"Known", false, PinType::Float, ""});
    inferEventDecls(g);
    ASSERT_EQ(g.events.size(), 2u);
    EXPECT_EQ(g.events[1].name, "Boom");
    EXPECT_TRUE(g.events[1].hasArg);
    EXPECT_EQ(g.events[1].argType, PinType::Enum);
    EXPECT_EQ(g.events[1].typeName, "Types/Dir");
}

TEST(KestrixCodeMaintenance, CallsAndReturnsCopyTheirFunctionsInterface)
{
    Graph g;
    Node fn = kind(NodeType::Function, "Heal");
    fn.params = {param("amount")};
    fn.results = {param("ok", PinType::Bool)};
    const int32_t fnId = g.addNode(fn);
    const int32_t call = g.addNode(kind(NodeType::CallFunction, "Heal"));
    const int32_t ret = g.addNode(kind(NodeType::Return, "Heal"));
    syncFunctionSignatures(g);
    EXPECT_EQ(paramNames(*g.findNode(call)), std::vector<std::string>{"amount"});
    EXPECT_EQ(g.findNode(ret)->results.size(), 1u);

    g.findNode(fnId)->s = "Cure";
    g.findNode(fnId)->params.clear();
    syncFunctionSignatures(g);
    EXPECT_EQ(paramNames(*g.findNode(call)),
              std::vector<std::string>{"amount"}); // kept until Heal exists again
    Node heal = kind(NodeType::Function, "Heal");
    heal.params = {param("hp"), param("bonus")};
    g.addNode(heal);
    syncFunctionSignatures(g);
    EXPECT_EQ(paramNames(*g.findNode(call)), (std::vector<std::string>{"hp", "bonus"}));
}

TEST(KestrixCodeMaintenance, RenamedStructFieldsCarryLinksDefaultsAndFieldNodes)
{
    registerStruct("Types/Stats", {field("hp", PinType::Int), field("armor", PinType::Float)});
    Graph g;
    const int32_t brk = g.addNode(kind(NodeType::BreakStruct, "", "Types/Stats"));
    const int32_t get = g.addNode(kind(NodeType::GetStructField, "", "Types/Stats"));
    const int32_t use = g.addNode(kind(NodeType::SetVariable));
    g.findNode(get)->params = {param("hp")};
    Variable stats;
    stats.name = "stats";
    stats.type = PinType::Struct;
    stats.typeName = "Types/Stats";
    stats.structDefaults["hp"] = Value::ofInt(55);
    stats.structDefaults["gone"] = Value::ofInt(1);
    g.variables.push_back(stats);
    syncTypeSignatures(g);
    ASSERT_EQ(paramNames(*g.findNode(brk)), (std::vector<std::string>{"hp", "armor"}));
    // Break Struct: data in 0 "Struct", data out 1 hp, 2 armor.
    g.links = {{brk, 1, use, 2}, {brk, 2, use, 2}};

    // hp is renamed to health and moves behind armor.
    registerStruct("Types/Stats", {field("armor", PinType::Float), field("health", PinType::Int, {"hp"})});
    const LinkRemapSnapshot snap = captureLinkRemapSnapshot(g, {brk, brk, 404});
    EXPECT_EQ(snap.nodes.size(), 1u);
    syncTypeSignatures(g);
    remapLinksFromSnapshot(g, snap);
    EXPECT_EQ(paramNames(*g.findNode(brk)), (std::vector<std::string>{"armor", "health"}));
    EXPECT_EQ(g.links, (std::vector<Link>{{brk, 2, use, 2}, {brk, 1, use, 2}}));
    EXPECT_EQ(paramNames(*g.findNode(get)), std::vector<std::string>{"health"});
    EXPECT_EQ(g.findNode(get)->params[0].type, PinType::Int);
    const Variable& v = g.variables[0];
    EXPECT_EQ(v.structDefaults.count("hp"), 0u);
    EXPECT_EQ(v.structDefaults.at("health").i, 55);
    EXPECT_EQ(v.structDefaults.count("gone"), 1u); // values of fields that no longer exist are kept

    // A field that disappears drops its links, unless the field count stayed the same.
    const LinkRemapSnapshot before = captureLinkRemapSnapshot(g, {brk});
    registerStruct("Types/Stats", {field("armor", PinType::Float)});
    syncTypeSignatures(g);
    remapLinksFromSnapshot(g, before);
    EXPECT_EQ(g.links, (std::vector<Link>{{brk, 1, use, 2}}));
    const LinkRemapSnapshot swapped = captureLinkRemapSnapshot(g, {brk});
    registerStruct("Types/Stats", {field("mana", PinType::Float)});
    syncTypeSignatures(g);
    remapLinksFromSnapshot(g, swapped);
    EXPECT_EQ(g.links, (std::vector<Link>{{brk, 1, use, 2}})); // same count: same position

    // A Get Struct Field whose field is gone loses its parameter.
    syncTypeSignatures(g);
    EXPECT_TRUE(g.findNode(get)->params.empty());
}

TEST(KestrixCodeMaintenance, PinsOfOneNameKeepTheirOrderAndVanishedNodesLoseTheirLinks)
{
    Graph g;
    Node fn = kind(NodeType::Function, "F");
    fn.params = {param("x"), param("x")};
    const int32_t fnId = g.addNode(fn);
    const int32_t call = g.addNode(kind(NodeType::CallFunction, "F"));
    const int32_t lit = g.addNode(kind(NodeType::FloatLiteral));
    const int32_t lit2 = g.addNode(kind(NodeType::FloatLiteral));
    syncFunctionSignatures(g);
    // Call Function: exec in 0, exec out 1, data in 2 (x) and 3 (x).
    g.links = {{lit, 0, call, 3}, {lit2, 0, call, 2}};
    const LinkRemapSnapshot snap = captureLinkRemapSnapshot(g, {fnId, call});
    g.findNode(fnId)->params = {param("y"), param("x"), param("x")};
    syncFunctionSignatures(g);
    remapLinksFromSnapshot(g, snap);
    EXPECT_EQ(g.links, (std::vector<Link>{{lit, 0, call, 4}, {lit2, 0, call, 3}}));

    const LinkRemapSnapshot again = captureLinkRemapSnapshot(g, {call});
    g.removeNode(call);
    g.links = {{lit, 0, call, 4}}; // a stale wire to the removed node
    remapLinksFromSnapshot(g, again);
    EXPECT_TRUE(g.links.empty());

    g.links = {{lit, 0, 999, 4}};
    remapLinksFromSnapshot(g, LinkRemapSnapshot());
    EXPECT_EQ(g.links.size(), 1u);
    EXPECT_TRUE(captureLinkRemapSnapshot(g, {77, 78}).empty());
}

TEST(KestrixCodeMaintenance, EnumsFollowTheRegistry)
{
    registerEnum("Types/Colour", {{"Red", 0, {}}, {"Green", 1, {"Verde"}}, {"Blue", 2, {}}});
    registerEnum("Types/Empty", {});
    Graph g;
    Node value = kind(NodeType::EnumValue, "", "Types/Colour");
    value.f[0] = 7.0f;
    const int32_t v7 = g.addNode(value);
    value.f[0] = 2.0f;
    const int32_t v2 = g.addNode(value);
    Node empty = kind(NodeType::EnumValue, "", "Types/Empty");
    empty.f[0] = 7.0f;
    const int32_t e7 = g.addNode(empty);
    Node unknown = kind(NodeType::SwitchOnEnum, "", "Types/Nope");
    unknown.params = {param("keep", PinType::Exec)};
    const int32_t sw0 = g.addNode(unknown);

    Variable colour;
    colour.name = "c";
    colour.type = PinType::Enum;
    colour.typeName = "Types/Colour";
    colour.s = "Verde";
    colour.arr = true;
    colour.items = {Value::ofString("Verde"), Value::ofString("Purple"), Value::ofString("Red")};
    Variable byColour;
    byColour.name = "m";
    byColour.arr = true;
    byColour.ctr = ContainerKind::Map;
    byColour.keyType = PinType::Enum;
    byColour.keyTypeName = "Types/Colour";
    byColour.keys = {Value::ofString("Verde")};
    g.variables = {colour, byColour};

    syncTypeSignatures(g);
    EXPECT_EQ(g.findNode(v7)->f[0], 0.0f);
    EXPECT_EQ(g.findNode(v2)->f[0], 2.0f);
    EXPECT_EQ(g.findNode(e7)->f[0], 7.0f);
    EXPECT_EQ(paramNames(*g.findNode(sw0)), std::vector<std::string>{"keep"});
    EXPECT_EQ(g.variables[0].s, "Green");
    EXPECT_EQ(g.variables[0].items[0].s, "Green");
    EXPECT_EQ(g.variables[0].items[1].s, "Purple");
    EXPECT_EQ(g.variables[1].keys[0].s, "Green");
}

TEST(KestrixCodeMaintenance, InferredTypeNamesFillNodesAndShiftTheirLinks)
{
    registerStruct("Types/Player", {field("name", PinType::String), field("level", PinType::Int)});
    registerStruct("Types/Other", {field("x", PinType::Float)});
    registerEnum("Types/Dir", {{"Up", 0, {}}, {"Down", 1, {}}});
    Graph g;
    Variable player;
    player.name = "player";
    player.type = PinType::Struct;
    player.typeName = "Types/Player";
    g.variables.push_back(player);
    Node set = kind(NodeType::SetVariable, "player");
    set.propType = PinType::Struct;
    const int32_t setId = g.addNode(set);
    const int32_t make = g.addNode(kind(NodeType::MakeStruct));
    const int32_t name = g.addNode(kind(NodeType::StringLiteral));
    // Make Struct has no inputs yet: its output "Struct" is data out 0.
    g.links = {{make, 0, setId, 2}};

    inferUserTypeNames(g);
    EXPECT_EQ(g.findNode(setId)->typeName, "Types/Player"); // from the variable
    const Node& m = *g.findNode(make);
    EXPECT_EQ(m.typeName, "Types/Player");
    EXPECT_EQ(paramNames(m), (std::vector<std::string>{"name", "level"}));
    EXPECT_EQ(g.links, (std::vector<Link>{{make, 2, setId, 2}})); // behind the two new inputs
    EXPECT_TRUE(g.connect(name, 0, make, 0));

    // Wired to two struct types at once: nothing is inferred.
    Graph two;
    const int32_t brk = two.addNode(kind(NodeType::BreakStruct));
    Node a = kind(NodeType::MakeStruct, "", "Types/Player");
    Node b = kind(NodeType::MakeStruct, "", "Types/Other");
    const int32_t aId = two.addNode(a);
    const int32_t bId = two.addNode(b);
    two.links = {{aId, 0, brk, 0}, {bId, 0, brk, 0}};
    inferUserTypeNames(two);
    EXPECT_TRUE(two.findNode(brk)->typeName.empty());

    // A Switch on Enum that learns its enum puts the old Default behind the new cases.
    Graph sw;
    Node dir = kind(NodeType::GetVariable, "d", "Types/Dir");
    dir.propType = PinType::Enum;
    const int32_t dirId = sw.addNode(dir);
    const int32_t switchId = sw.addNode(kind(NodeType::SwitchOnEnum));
    const int32_t print = sw.addNode(kind(NodeType::Print));
    // Switch: exec in 0, exec out 1 (Default), data in 2 (Value).
    sw.links = {{dirId, 0, switchId, 2}, {switchId, 1, print, 0}};
    inferUserTypeNames(sw);
    EXPECT_EQ(paramNames(*sw.findNode(switchId)), (std::vector<std::string>{"Up", "Down"}));
    EXPECT_EQ(sw.links, (std::vector<Link>{{dirId, 0, switchId, 4}, {switchId, 3, print, 0}}));
}
