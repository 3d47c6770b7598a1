#include "KestrixCode/GraphJson.h"
#include "Project/TypeRegistry.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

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
    fn.subgraph = 1; // reading assigns a Function its own subgraph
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

    const Graph top = parsed(R"({"nextId": 2147483647, "nodes": [{"id": 2147483647, "type": "Event"}],
                                 "comments": [{"id": 0}, {"id": 2147483647}]})");
    EXPECT_EQ(top.nextId, 2147483647);
    EXPECT_EQ(top.comments[0].id, 2147483647);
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

TEST(KestrixCodeGraphJson, DamagedDocumentsAreRefusedWholeWithTheGraphUnchanged)
{
    const char* damaged[] = {
        R"({"nextId": "x"})",
        R"({"nodes": {}})",
        R"({"nodes": [3]})",
        R"({"nodes": [{"id": "1", "type": "Event"}]})",
        R"({"nodes": [{"id": 1, "type": 5}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "pos": ["a", 1]}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "pos": 7}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "f": [1, 2, 3, "x"]}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "s": 5}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "hasArg": 1}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "runOn": "1"}]})",
        R"({"nodes": [{"id": 1, "type": "Function", "params": [1]}]})",
        R"({"nodes": [{"id": 1, "type": "Function", "params": {"name": "x"}}]})",
        R"({"nodes": [{"id": 1, "type": "Function", "params": [{"name": 2}]}]})",
        R"({"nodes": [{"id": 1, "type": "Print", "pinDefaults": {}}]})",
        R"({"nodes": [{"id": 1, "type": "Print", "pinDefaults": [{"i": "0", "t": 4, "v": "a"}]}]})",
        R"({"nodes": [{"id": 1, "type": "Print", "pinDefaults": [{"i": 0, "t": 5, "v": [1, "x"]}]}]})",
        R"({"links": {"a": 1}})",
        R"({"nodes": [{"id": 1, "type": "Event"}], "links": [[1, "x", 1, 0]]})",
        R"({"variables": [3]})",
        R"({"variables": [{"name": "v", "arr": true, "items": 3}]})",
        R"({"variables": [{"name": "v", "arr": "yes"}]})",
        R"({"variables": [{"name": "v", "structDefaults": 5}]})",
        R"({"variables": [{"name": "v", "pull": "GameInstance"}]})",
        R"({"variables": [{"name": "v", "pull": {"src": "Creator", "var": "x", "bind": "yes"}}]})",
        R"({"variables": [{"name": "v", "type": 11, "arr": true, "items": [[1, 2, null]]}]})",
        R"({"variables": [{"name": 7}]})",
        R"({"events": {}})",
        R"({"events": [{"name": "E", "hasArg": "yes"}]})",
        R"({"comments": "c"})",
        R"({"comments": [{"id": 1, "pos": [1, null]}]})",
        R"({"extract": 5})",
        R"({"extract": {"struct": "S", "map": {}}})",
        R"({"extract": {"struct": "S", "map": [{"member": 5, "var": "v"}]}})",
        "{\"nodes\": [{\"id\": 1, \"type\": \"Event\", \"s\": \"\xff\xfe\"}]}",
        R"({"nodes": [{"id": 1, "type": "Event", "f": [1e400, 0, 0, 0]}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "f": [NaN, 0, 0, 0]}]})",
        R"({"nodes": [{"id": 1, "type": "Event", "f": [Infinity, 0, 0, 0]}]})",
    };
    Graph g;
    g.addNode(Node());
    g.variables.push_back(Variable{"kept"});
    const std::string before = toJson(g);
    for (const char* text : damaged) {
        EXPECT_FALSE(fromJson(text, g)) << text;
        EXPECT_EQ(toJson(g), before) << text;
    }
    // The same members, well typed, load.
    EXPECT_TRUE(fromJson(R"({"nodes": [{"id": 1, "type": "Function", "params": [{"name": "x"}],
        "pos": [1, 2]}], "variables": [{"name": "v", "arr": true, "items": [1]}]})",
                         g));
    EXPECT_EQ(g.nodes[0].params[0].name, "x");
}

TEST(KestrixCodeGraphJson, UnreadablePartsOfAGoodDocumentAreDroppedAndMissingKeysDefault)
{
    const Graph g = parsed(R"({"nodes": [{"type": "Print", "pinDefaults": [7, {"i": -1, "t": 4, "v": "x"},
                                   {"i": 0, "t": 3, "v": "not a number"}, {"t": 4}]},
                                   {"id": 2, "type": "Nope"}, {"id": 3, "type": "Event", "pos": [5]}],
                               "links": [[0, 0, 3, 0], [0, 1], "x", 5, [0, 1, 3, 0, "extra"]],
                               "variables": [{"type": 3}, {"name": "", "type": 3}],
                               "events": [5, {"name": ""}, {"name": "Hit"}],
                               "comments": [5, {"text": "auto id"}],
                               "extract": {"struct": "S", "map": [5, {"member": "m"}, {"member": "m", "var": "v"}]},
                               "version": 2, "future": {"x": 1}})");
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.nodes[0].id, 0);
    ASSERT_EQ(g.nodes[0].pinDefaults.size(), 1u);
    EXPECT_EQ(g.nodes[0].pinDefaults.at(0).type, PinType::Int);
    EXPECT_EQ(g.nodes[0].pinDefaults.at(0).i, 0); // JSON of another kind leaves the slot at its default
    EXPECT_EQ(g.nodes[1].pos[0], 0.0f);           // too short to read
    EXPECT_EQ(g.links, (std::vector<Link>{{0, 0, 3, 0}, {0, 1, 3, 0}}));
    EXPECT_TRUE(g.variables.empty());
    ASSERT_EQ(g.events.size(), 1u);
    ASSERT_EQ(g.comments.size(), 1u);
    EXPECT_EQ(g.comments[0].id, 4);
    EXPECT_EQ(g.nextId, 5);
    ASSERT_EQ(g.extract.map.size(), 1u);
    EXPECT_EQ(g.extract.map[0].var, "v");
    // Unknown members, a version among them, are ignored and never written.
    const std::string text = toJson(g);
    EXPECT_EQ(text.find("version"), std::string::npos);
    EXPECT_EQ(text.find("future"), std::string::npos);
}

TEST(KestrixCodeGraphJson, NonFiniteNumbersAreWrittenSoTheGraphLoadsAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Graph g;
    Node n;
    n.type = NodeType::TransformLiteral;
    n.pos = {nan, 3.0f};
    n.f = {inf, -inf, 1.0f, 0.0f};
    n.xform[6] = nan;
    Value d;
    d.type = PinType::Double;
    d.d = std::numeric_limits<double>::infinity();
    n.pinDefaults[0] = d;
    n.pinDefaults[1] = Value::ofVec3({nan, 1.0f, 2.0f});
    g.addNode(n);
    Variable v;
    v.name = "v";
    v.arr = true;
    Value item;
    item.f = nan;
    v.items = {item};
    g.variables.push_back(v);
    GraphComment c{1, "c", {inf, 0.0f}, {280.0f, 180.0f}, 0};
    g.comments.push_back(c);
    g.nextId = 2;

    const std::string text = toJson(g);
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    Graph back;
    ASSERT_TRUE(fromJson(text, back)) << text;
    const Node& r = back.nodes[0];
    EXPECT_EQ(r.pos[0], 0.0f);
    EXPECT_EQ(r.pos[1], 3.0f);
    EXPECT_EQ(r.f[0], 0.0f);
    EXPECT_EQ(r.f[2], 1.0f);
    EXPECT_EQ(r.xform[6], 0.0f);
    EXPECT_EQ(r.pinDefaults.at(0).d, 0.0);
    EXPECT_EQ(r.pinDefaults.at(1).vec3, glm::vec3(0.0f, 1.0f, 2.0f));
    EXPECT_EQ(back.variables[0].items[0].f, 0.0f);
    EXPECT_EQ(back.comments[0].pos[0], 0.0f);

    // A finite number beyond the float range keeps its sign at the largest float.
    const Graph big = parsed(R"({"nodes": [{"id": 1, "type": "Float", "f": [1e39, -1e39, 0, 0]}]})");
    EXPECT_EQ(big.nodes[0].f[0], std::numeric_limits<float>::max());
    EXPECT_EQ(big.nodes[0].f[1], -std::numeric_limits<float>::max());
    EXPECT_TRUE(fromJson(toJson(big), back));
}

TEST(KestrixCodeGraphJson, InvalidUtf8IsReplacedByTheWriters)
{
    Graph g;
    Node n;
    n.s = "bad \xff\xfe text";
    n.pinDefaults[0] = Value::ofString("\xc3");
    g.addNode(n);
    Variable v;
    v.name = "v\x80";
    v.structDefaults["\xff"] = Value::ofInt(1);
    g.variables.push_back(v);
    std::string text;
    ASSERT_NO_THROW(text = toJson(g));
    Graph back;
    ASSERT_TRUE(fromJson(text, back));
    EXPECT_EQ(back.nodes[0].s, "bad \xEF\xBF\xBD\xEF\xBF\xBD text");
    EXPECT_EQ(back.variables[0].name, "v\xEF\xBF\xBD");
    std::string one;
    ASSERT_NO_THROW(one = nodeToJson(n));
    Node node;
    EXPECT_TRUE(nodeFromJson(one, node));
    ASSERT_NO_THROW(one = variableToJson(v));
    EXPECT_NO_THROW(eventDeclToJson(EventDecl{"\xff"}));
    EXPECT_NO_THROW(commentToJson(GraphComment{1, "\xff"}));
    EXPECT_NO_THROW(extractToJson(ExtractSpec{"\xff", {{"\xfe", "x"}}}));
}

TEST(KestrixCodeGraphJson, DamagedSingleRecordsLeaveTheTargetAlone)
{
    Node n;
    n.s = "keep";
    EXPECT_FALSE(nodeFromJson(R"({"id": 1, "type": "Print", "pos": [1, "x"]})", n));
    EXPECT_FALSE(nodeFromJson("{\"id\": 1, \"type\": \"Print\", \"s\": \"\xff\"}", n));
    EXPECT_EQ(n.s, "keep");
    Variable v;
    v.name = "keep";
    EXPECT_FALSE(variableFromJson(R"({"name": "x", "scope": "1"})", v));
    EXPECT_EQ(v.name, "keep");
    EventDecl e;
    EXPECT_FALSE(eventDeclFromJson(R"({"name": "x", "argType": []})", e));
    EXPECT_FALSE(eventDeclFromJson(R"({"name": ""})", e));
    GraphComment c;
    EXPECT_FALSE(commentFromJson(R"({"id": 3, "size": {}})", c));
    ExtractSpec spec{"S", {{"a", "b"}}};
    EXPECT_FALSE(extractFromJson(R"({"struct": 1})", spec));
    EXPECT_EQ(spec.map.size(), 1u);
    EXPECT_TRUE(extractFromJson(R"({"struct": ""})", spec));
    EXPECT_TRUE(spec.structName.empty());
    EXPECT_TRUE(spec.map.empty());
}

TEST(KestrixCodeGraphJson, WritesExactlyTheKeysOfEachRecord)
{
    auto keysOf = [](const std::string& text) {
        std::vector<std::string> keys;
        const nlohmann::json doc = nlohmann::json::parse(text);
        for (const auto& [key, value] : doc.items())
            keys.push_back(key);
        return keys;
    };
    Node plain;
    EXPECT_EQ(keysOf(nodeToJson(plain)), (std::vector<std::string>{"id", "pos", "type"}));
    Node full;
    full.type = NodeType::TransformLiteral;
    full.elem = 3;
    full.s = "s";
    full.propType = PinType::Int;
    full.hasArg = true;
    full.access = 1;
    full.isVirtual = true;
    full.runOn = 1;
    full.anyClient = true;
    full.f = {1, 0, 0, 0};
    full.params = {FuncParam{"p"}};
    full.results = {FuncParam{"r"}};
    full.subgraph = 2;
    full.arr = true;
    full.ctr = ContainerKind::Map;
    full.keyTypeName = "K";
    full.typeName = "T";
    full.className = "C";
    full.pinDefaults[0] = Value::ofInt(1);
    EXPECT_EQ(keysOf(nodeToJson(full)),
              (std::vector<std::string>{"access",      "anyClient", "arr",         "className", "ctr",
                                        "elem",        "f",         "hasArg",      "id",        "keyType",
                                        "keyTypeName", "params",    "pinDefaults", "pos",       "propType",
                                        "results",     "runOn",     "s",           "subgraph",  "type",
                                        "typeName",    "virtual",   "xform"}));
    full.ctr = ContainerKind::Set;
    full.type = NodeType::Print;
    const std::vector<std::string> setKeys = keysOf(nodeToJson(full));
    EXPECT_EQ(std::count(setKeys.begin(), setKeys.end(), "keyType"), 0);
    EXPECT_EQ(std::count(setKeys.begin(), setKeys.end(), "xform"), 0);
    full.ctr = ContainerKind::None; // an array is "arr" without "ctr"
    const std::vector<std::string> arrayKeys = keysOf(nodeToJson(full));
    EXPECT_EQ(std::count(arrayKeys.begin(), arrayKeys.end(), "ctr"), 0);

    Variable v;
    v.name = "v";
    EXPECT_EQ(keysOf(variableToJson(v)), (std::vector<std::string>{"name", "type"}));
    v.type = PinType::Transform;
    v.f = {0, 0, 0, 1};
    v.s = "s";
    v.access = 1;
    v.scope = 2;
    v.rep = v.repNotify = v.saveGame = v.spawn = v.notifyChange = true;
    v.arr = true;
    v.items = {Value()};
    v.ctr = ContainerKind::Map;
    v.keyTypeName = "K";
    v.keys = {Value::ofString("k")};
    v.className = "C";
    v.typeName = "T";
    v.structDefaults["a"] = Value::ofInt(1);
    v.pullSrc = "Ref";
    v.pullVar = "x";
    v.pullMember = "m";
    v.pullClass = "c";
    v.pullBind = true;
    v.pullRef = "r";
    EXPECT_EQ(
        keysOf(variableToJson(v)),
        (std::vector<std::string>{
            "access", "arr",   "className",      "ctr",  "f",        "items",     "keyType", "keyTypeName",
            "keys",   "name",  "notifyChange",   "pull", "rep",      "repNotify", "s",       "saveGame",
            "scope",  "spawn", "structDefaults", "type", "typeName", "xform"}));
    EXPECT_EQ(nlohmann::json::parse(variableToJson(v))["pull"].size(), 6u);
    EXPECT_EQ(eventDeclToJson(EventDecl{"Hit", true, PinType::Enum, "Types/Dir"}),
              R"({"argType":9,"hasArg":true,"name":"Hit","typeName":"Types/Dir"})");
    EXPECT_EQ(commentToJson(GraphComment{2, "t", {1, 2}, {3, 4}, 9}),
              R"({"id":2,"pos":[1.0,2.0],"size":[3.0,4.0],"subgraph":9,"text":"t"})");
    EXPECT_EQ(extractToJson(ExtractSpec{"S", {{"m", "v"}}}),
              R"({"map":[{"member":"m","var":"v"}],"struct":"S"})");
}

TEST(KestrixCodeGraphJson, StructPinDefaultsAreWrittenAsFieldsAndReadBackEmpty)
{
    KE::StructDef point;
    point.source = "Types/Point";
    KE::StructField x;
    x.name = "x";
    x.type = PinType::Int;
    KE::StructField label;
    label.name = "label";
    label.type = PinType::String;
    point.fields = {x, label};
    KE::TypeRegistry::instance().registerStruct(point);
    Node n;
    n.type = NodeType::Print;
    Value s;
    s.type = PinType::Struct;
    s.typeName = "Types/Point";
    s.items = {Value::ofInt(4)}; // fewer elements than fields
    n.pinDefaults[0] = s;
    Value unknown = s;
    unknown.typeName = "Types/Unknown";
    n.pinDefaults[1] = unknown;
    const std::string text = nodeToJson(n);
    EXPECT_NE(text.find(R"({"i":0,"t":10,"v":{"x":4}})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"i":1,"t":10,"v":{}})"), std::string::npos) << text;
    Node back;
    ASSERT_TRUE(nodeFromJson(text, back));
    EXPECT_EQ(back.pinDefaults.at(0).type, PinType::Struct);
    EXPECT_TRUE(back.pinDefaults.at(0).items.empty());
}

TEST(KestrixCodeGraphJson, ReadingRunsTheMaintenancePasses)
{
    KE::StructDef stats;
    stats.source = "Types/Stats";
    KE::StructField armor;
    armor.name = "armor";
    KE::StructField health;
    health.name = "health";
    health.type = PinType::Int;
    health.formerNames = {"hp"};
    stats.fields = {armor, health};
    KE::TypeRegistry::instance().registerStruct(stats);

    // Saved when Heal took one parameter and Stats was {hp, armor}.
    const Graph g = parsed(R"({"nodes": [
        {"id": 1, "type": "Function", "s": "Heal", "params": [{"name": "amount", "type": 1},
                                                            {"name": "target", "type": 7}]},
        {"id": 2, "type": "Call Function", "s": "Heal", "params": [{"name": "target", "type": 7}]},
        {"id": 3, "type": "Get Self"},
        {"id": 4, "type": "Emit Event", "s": "Exploded", "hasArg": true, "propType": 3},
        {"id": 5, "type": "Break Struct", "typeName": "Types/Stats",
         "params": [{"name": "hp", "type": 3}, {"name": "armor", "type": 1}]},
        {"id": 6, "type": "Print"},
        {"id": 7, "type": "Reroute"},
        {"id": 9, "type": "Make Vector 3"},
        {"id": 10, "type": "Event", "s": "Tick"}],
      "links": [[3, 0, 2, 2], [1, 0, 2, 0], [5, 1, 6, 2], [9, 3, 7, 0], [10, 0, 6, 0]]})");
    // The custom event is declared.
    ASSERT_EQ(g.events.size(), 1u);
    EXPECT_EQ(g.events[0].name, "Exploded");
    EXPECT_EQ(g.events[0].argType, PinType::Int);
    // The call follows the function, and its target wire follows the pin by name.
    EXPECT_EQ(g.findNode(2)->params.size(), 2u);
    EXPECT_NE(std::find(g.links.begin(), g.links.end(), Link{3, 0, 2, 3}), g.links.end());
    // hp became health and moved; the wire from it follows the rename.
    EXPECT_EQ(g.findNode(5)->params[1].name, "health");
    EXPECT_NE(std::find(g.links.begin(), g.links.end(), Link{5, 2, 6, 2}), g.links.end());
    // The knot took the Vec3 wired into it.
    EXPECT_EQ(g.findNode(7)->propType, PinType::Vec3);
    // The function owns its entry; the event's chain stays in the event graph.
    EXPECT_EQ(g.findNode(1)->subgraph, 1);
    EXPECT_EQ(g.findNode(2)->subgraph, 1);
    EXPECT_EQ(g.findNode(6)->subgraph, 0);
}
