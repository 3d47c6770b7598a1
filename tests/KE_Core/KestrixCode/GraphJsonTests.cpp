#include "KestrixCode/GraphJson.h"
#include "Project/TypeRegistry.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace KestrixCode;
using ke::test::CaptureSink;

namespace {

Graph parsed(const std::string& text)
{
    Graph g;
    EXPECT_TRUE(fromJson(text, g)) << text;
    return g;
}

} // namespace

TEST(KestrixCodeGraphJson, EmptyGraphWritesTheFourMembersInKeyOrder)
{
    EXPECT_EQ(toJson(Graph()),
              "{\n  \"links\": [],\n  \"nextId\": 1,\n  \"nodes\": [],\n  \"variables\": []\n}");
}

TEST(KestrixCodeGraphJson, WritesTheDocumentShapeExactly)
{
    Graph g;
    Node event;
    event.type = NodeType::Event;
    event.s = "Construct";
    event.pos = {100.0f, 100.0f};
    Node print;
    print.type = NodeType::Print;
    print.pos = {400.0f, 100.0f};
    print.pinDefaults[0] = Value::ofString("Hello");
    g.addNode(event);
    g.addNode(print);
    g.links.push_back({1, 0, 2, 0});

    const std::string expected = R"({
  "links": [
    [
      1,
      0,
      2,
      0
    ]
  ],
  "nextId": 3,
  "nodes": [
    {
      "id": 1,
      "pos": [
        100.0,
        100.0
      ],
      "s": "Construct",
      "type": "Event"
    },
    {
      "id": 2,
      "pinDefaults": [
        {
          "i": 0,
          "t": 4,
          "v": "Hello"
        }
      ],
      "pos": [
        400.0,
        100.0
      ],
      "type": "Print"
    }
  ],
  "variables": []
})";
    EXPECT_EQ(toJson(g), expected);
    EXPECT_EQ(toJson(parsed(expected)), expected);
}

TEST(KestrixCodeGraphJson, RoundTripKeepsEveryWrittenField)
{
    Graph g;
    Node fn;
    fn.type = NodeType::Function;
    fn.s = "Heal";
    fn.access = 1;
    fn.isVirtual = true;
    fn.runOn = 1;
    fn.anyClient = true;
    fn.f = {0.1f, 0.0f, 0.0f, 2.0f};
    fn.params = {FuncParam{"amount", PinType::Float, false, "", ContainerKind::None, PinType::String, ""}};
    fn.ctr = ContainerKind::Map;
    fn.arr = true;
    fn.keyType = PinType::Int;
    fn.keyTypeName = "K";
    g.addNode(fn);
    Variable hp;
    hp.name = "hp";
    hp.type = PinType::Int;
    hp.arr = true;
    hp.ctr = ContainerKind::Map;
    hp.keyType = PinType::String;
    hp.keys = {Value::ofString("a")};
    hp.items = {Value::ofInt(7)};
    hp.rep = true;
    hp.repNotify = true;
    hp.saveGame = true;
    hp.pullSrc = "GameInstance";
    hp.pullVar = "level";
    g.variables.push_back(hp);
    g.events.push_back({"Hit", true, PinType::Int, ""});
    g.comments.push_back({5, "note", {1.0f, 2.0f}, {3.0f, 4.0f}, 0});
    g.nextId = 6;
    g.extract = {"Loot", {{"gold", "hp"}}};

    const Graph back = parsed(toJson(g));
    EXPECT_EQ(toJson(back), toJson(g));
    ASSERT_EQ(back.nodes.size(), 1u);
    EXPECT_EQ(back.nodes[0].f[0], 0.1f);
    EXPECT_TRUE(back.nodes[0].anyClient);
    ASSERT_EQ(back.variables.size(), 1u);
    EXPECT_EQ(back.variables[0].keys[0].s, "a");
    EXPECT_EQ(back.variables[0].items[0].i, 7);
    EXPECT_EQ(back.variables[0].pullVar, "level");
    EXPECT_EQ(back.extract.map[0].member, "gold");
}

TEST(KestrixCodeGraphJson, FloatsAreWrittenInTheirShortestDoubleForm)
{
    Graph g;
    Node n;
    n.pos = {0.1f, 100.0f};
    g.addNode(n);
    const auto doc = nlohmann::json::parse(toJson(g));
    EXPECT_NE(toJson(g).find("0.10000000149011612"), std::string::npos);
    EXPECT_TRUE(doc["nodes"][0]["pos"][1].is_number_float());
}

TEST(KestrixCodeGraphJson, IdsRaiseNextIdAndCommentsWithoutIdGetTheNext)
{
    const Graph g = parsed(R"({"nodes": [{"id": 4, "type": "Event"}, {"id": 9, "type": "Branch"}],
                               "comments": [{"id": 0, "text": "a"}]})");
    ASSERT_EQ(g.comments.size(), 1u);
    EXPECT_EQ(g.comments[0].id, 10);
    EXPECT_EQ(g.nextId, 11);
}

TEST(KestrixCodeGraphJson, NodeKindsAreMatchedExactlyWithOneLegacyName)
{
    const Graph g = parsed(R"({"nodes": [{"id": 1, "type": "Array Add"}, {"id": 2, "type": "branch"},
                                         {"id": 3, "type": "Branch"}],
                               "links": [[1, 0, 2, 0], [1, 0, 3, 0], [3, 0], "x"]})");
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.nodes[0].type, NodeType::ArrayAppend);
    ASSERT_EQ(g.links.size(), 1u);
    EXPECT_EQ(g.links[0].dstNode, 3);
}

TEST(KestrixCodeGraphJson, CreateObjectOutputPinTwoMovesToFour)
{
    const Graph g = parsed(R"({"nodes": [{"id": 1, "type": "Create Object"}, {"id": 2, "type": "Print"}],
                               "links": [[1, 2, 2, 1], [1, 3, 2, 2]]})");
    ASSERT_EQ(g.links.size(), 2u);
    EXPECT_EQ(g.links[0].srcPin, 4);
    EXPECT_EQ(g.links[1].srcPin, 3);
}

TEST(KestrixCodeGraphJson, VariableFlagsFollowTheirRules)
{
    const Graph g = parsed(R"({"variables": [
        {"name": "target", "type": 7, "rep": true, "repNotify": true},
        {"name": "local", "type": 1, "saveGame": true, "scope": 5, "notifyChange": true, "spawn": true},
        {"name": "", "type": 1},
        {"name": "priv", "type": 3, "access": 1, "spawn": true, "saveGame": true}]})");
    ASSERT_EQ(g.variables.size(), 3u);
    EXPECT_FALSE(g.variables[0].rep);
    EXPECT_FALSE(g.variables[0].repNotify);
    EXPECT_FALSE(g.variables[1].saveGame);
    EXPECT_FALSE(g.variables[1].notifyChange);
    EXPECT_FALSE(g.variables[1].spawn);
    EXPECT_FALSE(g.variables[2].spawn);
    EXPECT_TRUE(g.variables[2].saveGame);
}

TEST(KestrixCodeGraphJson, PullsAreCheckedAndExplained)
{
    CaptureSink sink;
    const Graph g = parsed(R"({"variables": [
        {"name": "a", "pull": {"src": "Ref", "var": "hp"}},
        {"name": "b", "pull": {"src": "Moon", "var": "hp"}},
        {"name": "c", "rep": true, "pull": {"src": "Creator", "var": "hp", "class": "K", "bind": true}},
        {"name": "d", "pull": {"src": "Ref", "var": "hp", "bind": true, "ref": "owner"}}]})");
    EXPECT_TRUE(g.variables[0].pullSrc.empty());
    EXPECT_EQ(
        sink.count("KestrixCode: variable 'a' takes a reference source without Bind To - Bind To dropped"),
        1);
    EXPECT_TRUE(g.variables[1].pullSrc.empty());
    EXPECT_EQ(sink.count("variable 'b' pulls from unknown source 'Moon' (saved by a newer engine?)"), 1);
    EXPECT_EQ(g.variables[2].pullClass, "K");
    EXPECT_FALSE(g.variables[2].pullBind);
    EXPECT_EQ(sink.count("variable 'c' is Replicated and cannot be bound"), 1);
    EXPECT_TRUE(g.variables[3].pullBind);
    EXPECT_EQ(g.variables[3].pullRef, "owner");
}

TEST(KestrixCodeGraphJson, EventsKeepTheFirstOfAName)
{
    const Graph g =
        parsed(R"({"events": [{"name": "Hit", "hasArg": true, "argType": 3}, {"name": "Hit"}, {}]})");
    ASSERT_EQ(g.events.size(), 1u);
    EXPECT_TRUE(g.events[0].hasArg);
}

TEST(KestrixCodeGraphJson, RunOnAndAnyClientAreSanitised)
{
    const Graph g = parsed(R"({"nodes": [{"id": 1, "type": "Function", "runOn": 7, "anyClient": true},
                                         {"id": 2, "type": "Function", "runOn": 2, "anyClient": true},
                                         {"id": 3, "type": "Function", "runOn": 1, "anyClient": true}]})");
    EXPECT_EQ(g.nodes[0].runOn, 0);
    EXPECT_FALSE(g.nodes[1].anyClient);
    EXPECT_TRUE(g.nodes[2].anyClient);
}

TEST(KestrixCodeGraphJson, RefusedTextLeavesTheGraphUntouched)
{
    Graph g;
    g.addNode(Node());
    g.inheritedVariables.push_back(Variable{});
    for (const char* text : {"", "not json", "[1, 2]", "42"}) {
        EXPECT_FALSE(fromJson(text, g)) << text;
        EXPECT_EQ(g.nodes.size(), 1u);
    }
    EXPECT_TRUE(fromJson("{}", g));
    EXPECT_TRUE(g.nodes.empty());
    EXPECT_TRUE(g.inheritedVariables.empty());
}

TEST(KestrixCodeGraphJson, MistypedMembersReadAsDefaultsWithoutThrowing)
{
    const Graph g = parsed(R"({"nextId": "x", "nodes": [3, {"id": "1", "type": "Event", "pos": ["a", 1],
        "s": 5, "elem": 1e30, "pinDefaults": [{"i": 0, "t": 3, "v": "x"}, {"i": -1}, 7],
        "params": [1, {"name": 2}]}], "variables": [{"name": "v", "items": 3, "arr": "yes",
        "structDefaults": {"f": 1}}], "links": {"a": 1}, "comments": "c", "extract": 5})");
    ASSERT_EQ(g.nodes.size(), 1u);
    EXPECT_EQ(g.nodes[0].id, 0);
    EXPECT_EQ(g.nodes[0].elem, 2147483647);
    EXPECT_TRUE(g.nodes[0].s.empty());
    EXPECT_EQ(g.nodes[0].pos[0], 0.0f);
    ASSERT_EQ(g.nodes[0].pinDefaults.size(), 1u);
    EXPECT_EQ(g.nodes[0].pinDefaults.at(0).type, PinType::Int);
    EXPECT_EQ(g.nodes[0].params.size(), 2u);
    ASSERT_EQ(g.variables.size(), 1u);
    EXPECT_TRUE(g.variables[0].structDefaults.empty());
}

TEST(KestrixCodeGraphJson, SingleRecordsAreCompactAndValidated)
{
    EXPECT_EQ(extractToJson(ExtractSpec()), "{}");
    GraphComment c;
    EXPECT_FALSE(commentFromJson(R"({"id": 0})", c));
    EXPECT_TRUE(commentFromJson(R"({"id": 4, "text": "t"})", c));
    EXPECT_EQ(c.text, "t");
    EXPECT_EQ(commentToJson(c), R"({"id":4,"pos":[0.0,0.0],"size":[280.0,180.0],"text":"t"})");

    Node n;
    n.s = "keep";
    EXPECT_FALSE(nodeFromJson(R"({"id": 1, "type": "Nope"})", n));
    EXPECT_EQ(n.s, "keep");
    EXPECT_TRUE(nodeFromJson(R"({"id": 1, "type": "Transform"})", n));
    EXPECT_EQ(nodeToJson(n),
              R"({"id":1,"pos":[0.0,0.0],"type":"Transform","xform":[0.0,0.0,0.0,0.0,0.0,0.0,1.0,1.0,1.0]})");

    Variable v;
    EXPECT_FALSE(variableFromJson(R"({"type": 1})", v));
    EventDecl e;
    EXPECT_TRUE(eventDeclFromJson(R"({"name": "Go"})", e));
    EXPECT_EQ(eventDeclToJson(e), R"({"name":"Go"})");

    ExtractSpec spec{"S", {{"a", "b"}}};
    EXPECT_FALSE(extractFromJson("[]", spec));
    EXPECT_EQ(spec.map.size(), 1u);
    EXPECT_TRUE(
        extractFromJson(R"({"struct": "S", "map": [{"member": "m", "var": "v"}, {"member": "m", "var": "w"},
                                                            {"member": "", "var": "x"}]})",
                        spec));
    ASSERT_EQ(spec.map.size(), 1u);
    EXPECT_EQ(spec.map[0].var, "v");
}

TEST(KestrixCodeGraphJson, RenamedEngineEventsAreReported)
{
    CaptureSink sink;
    parsed(R"({"events": [{"name": "PreConstruct"}],
               "nodes": [{"id": 1, "type": "Emit Event", "s": "OnDestroyed"},
                         {"id": 2, "type": "Emit Event", "s": "OnDestroyed"}]})");
    EXPECT_EQ(sink.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Warning,
                         "Custom event 'PreConstruct' is now an engine"),
              1);
    EXPECT_EQ(
        sink.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Warning, "Custom event 'OnDestroyed' is emitted"),
        1);
}

TEST(KestrixCodeGraphJson, ExtractMembersFollowRenamedStructFields)
{
    KE::StructDef loot;
    loot.source = "Types/Loot";
    KE::StructField gold;
    gold.name = "gold";
    gold.formerNames = {"coins"};
    loot.fields = {gold};
    KE::TypeRegistry::instance().registerStruct(loot);
    ExtractSpec spec;
    ASSERT_TRUE(extractFromJson(
        R"({"struct": "Types/Loot", "map": [{"member": "coins", "var": "a"}, {"member": "gold", "var": "b"}]})",
        spec));
    ASSERT_EQ(spec.map.size(), 1u);
    EXPECT_EQ(spec.map[0].member, "gold");
    EXPECT_EQ(spec.map[0].var, "a");
}
