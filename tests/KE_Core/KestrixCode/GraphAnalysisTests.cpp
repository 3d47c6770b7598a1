#include "KestrixCode/GraphAnalysis.h"

#include <gtest/gtest.h>

#include <set>

using namespace KestrixCode;

namespace {

Node kind(NodeType type, const std::string& s = "")
{
    Node n;
    n.type = type;
    n.s = s;
    return n;
}

std::set<int32_t> sorted(const std::unordered_set<int32_t>& ids)
{
    return std::set<int32_t>(ids.begin(), ids.end());
}

Variable spawnVar(const std::string& name, PinType type, float value)
{
    Variable v;
    v.name = name;
    v.type = type;
    v.f[0] = value;
    v.spawn = true;
    return v;
}

} // namespace

TEST(KestrixCodeAnalysis, BodiesFollowExecForwardAndDataBackward)
{
    Graph g;
    const int32_t fn = g.addNode(kind(NodeType::Function, "F"));
    const int32_t branch = g.addNode(kind(NodeType::Branch)); // exec in 0, out 1 and 2, Cond in 3
    const int32_t yes = g.addNode(kind(NodeType::Print));
    const int32_t no = g.addNode(kind(NodeType::Print));
    const int32_t flag = g.addNode(kind(NodeType::GetVariable, "flag"));
    const int32_t unrelated = g.addNode(kind(NodeType::Print));
    g.links = {
        {fn, 0, branch, 0}, {branch, 1, yes, 0}, {branch, 2, no, 0}, {flag, 0, branch, 3}, {yes, 1, 404, 0}};
    EXPECT_EQ(sorted(traceBody(g, fn)), (std::set<int32_t>{fn, branch, yes, no, flag, 404}));
    EXPECT_EQ(sorted(traceBody(g, unrelated)), std::set<int32_t>{unrelated});
}

TEST(KestrixCodeAnalysis, SubgraphsGoToTheFirstFunctionUnlessAnEventReachesThem)
{
    Graph g;
    const int32_t f1 = g.addNode(kind(NodeType::Function, "A"));
    const int32_t f2 = g.addNode(kind(NodeType::Function, "B"));
    const int32_t ev = g.addNode(kind(NodeType::Event, "Tick"));
    const int32_t shared = g.addNode(kind(NodeType::Print));
    const int32_t onlyB = g.addNode(kind(NodeType::Print));
    const int32_t both = g.addNode(kind(NodeType::Print));
    const int32_t text = g.addNode(kind(NodeType::StringLiteral));
    g.links = {{f1, 0, shared, 0}, {f2, 0, onlyB, 0},    {onlyB, 1, shared, 0},
               {ev, 0, both, 0},   {shared, 1, both, 0}, {text, 0, shared, 2}};
    Graph untouched = g;
    assignSubgraphs(g);
    EXPECT_EQ(g.findNode(f1)->subgraph, f1);
    EXPECT_EQ(g.findNode(f2)->subgraph, f2);
    EXPECT_EQ(g.findNode(shared)->subgraph, f1);
    EXPECT_EQ(g.findNode(text)->subgraph, f1);
    EXPECT_EQ(g.findNode(onlyB)->subgraph, f2);
    EXPECT_EQ(g.findNode(both)->subgraph, 0);
    EXPECT_EQ(g.findNode(ev)->subgraph, 0);

    untouched.nodes[3].subgraph = 9; // already recorded: nothing changes
    assignSubgraphs(untouched);
    EXPECT_EQ(untouched.findNode(f1)->subgraph, 0);
    Graph noFunctions;
    noFunctions.addNode(kind(NodeType::Event));
    noFunctions.addNode(kind(NodeType::Print));
    noFunctions.links = {{1, 0, 2, 0}};
    assignSubgraphs(noFunctions);
    EXPECT_EQ(noFunctions.nodes[1].subgraph, 0);
}

TEST(KestrixCodeAnalysis, WidgetsThatAreOnlyStoredHiddenOrUnwiredAreReported)
{
    Graph g;
    // Create Widget: exec in 0, exec out 1, Widget out 2. Set Variable: data in 2, out 3.
    const int32_t stored = g.addNode(kind(NodeType::CreateWidget));
    const int32_t unwired = g.addNode(kind(NodeType::CreateWidget));
    const int32_t hidden = g.addNode(kind(NodeType::CreateWidget));
    const int32_t shown = g.addNode(kind(NodeType::CreateWidget));
    const int32_t setMenu = g.addNode(kind(NodeType::SetVariable, "Menu"));
    const int32_t hide = g.addNode(kind(NodeType::HideWidget)); // Widget in 2
    const int32_t setOther = g.addNode(kind(NodeType::SetVariable, "Other"));
    const int32_t getOther = g.addNode(kind(NodeType::GetVariable, "Other"));
    const int32_t show = g.addNode(kind(NodeType::ShowWidget));
    g.links = {{stored, 2, setMenu, 2},
               {hidden, 2, hide, 2},
               {hidden, 2, 404, 0},
               {shown, 2, setOther, 2},
               {getOther, 0, show, 2}};
    EXPECT_EQ(widgetCreatorsWithoutShow(g), (std::vector<int32_t>{stored, unwired, hidden}));

    // A reader of Menu elsewhere that shows it makes the first one used.
    const int32_t getMenu = g.addNode(kind(NodeType::GetVariable, "Menu"));
    g.links.push_back({getMenu, 0, show, 2});
    EXPECT_EQ(widgetCreatorsWithoutShow(g), (std::vector<int32_t>{unwired, hidden}));

    // Variables that feed each other in a circle end the search.
    Graph loop;
    const int32_t w = loop.addNode(kind(NodeType::CreateWidget));
    const int32_t setA = loop.addNode(kind(NodeType::SetVariable, "A"));
    const int32_t getA = loop.addNode(kind(NodeType::GetVariable, "A"));
    loop.links = {{w, 2, setA, 2}, {getA, 0, setA, 2}, {setA, 3, setA, 2}};
    EXPECT_EQ(widgetCreatorsWithoutShow(loop), std::vector<int32_t>{w});
}

TEST(KestrixCodeAnalysis, SpawnPinsComeFromPublicClassVariables)
{
    Graph widget;
    widget.variables = {spawnVar("title", PinType::String, 0), spawnVar("count", PinType::Int, 3),
                        spawnVar("local", PinType::Int, 1), spawnVar("secret", PinType::Int, 1),
                        spawnVar("plain", PinType::Int, 1)};
    widget.variables[0].s = "Hello";
    widget.variables[2].scope = 4;
    widget.variables[3].access = 1;
    widget.variables[4].spawn = false;
    const std::vector<SpawnPin> pins = spawnPinsOf(widget);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].name, "title");
    EXPECT_EQ(pins[0].defaultValue.s, "Hello");
    EXPECT_EQ(pins[1].defaultValue.type, PinType::Int);
    EXPECT_EQ(pins[1].defaultValue.i, 3);

    FuncParam a = spawnParamOf(pins[1]);
    FuncParam b = a;
    EXPECT_TRUE(sameSpawnParam(a, b));
    b.arr = true;
    a.arr = true;
    a.ctr = ContainerKind::Array; // the same effective container kind
    EXPECT_TRUE(sameSpawnParam(a, b));
    b.keyTypeName = "K";
    EXPECT_FALSE(sameSpawnParam(a, b));
}

TEST(KestrixCodeAnalysis, SpawnPinSyncKeepsUserValuesAndFollowsUntouchedDefaults)
{
    Graph widget;
    widget.variables = {spawnVar("hp", PinType::Int, 1)};
    const std::vector<SpawnPin> v1 = spawnPinsOf(widget);

    Graph g;
    const int32_t create = g.addNode(kind(NodeType::CreateWidget));
    const int32_t other = g.addNode(kind(NodeType::Print));
    EXPECT_FALSE(syncSpawnPins(g, other, v1, nullptr));
    EXPECT_FALSE(syncSpawnPins(g, 404, v1, nullptr));

    EXPECT_TRUE(syncSpawnPins(g, create, v1, nullptr));
    EXPECT_FALSE(syncSpawnPins(g, create, v1, nullptr)); // the same pins again: no change
    EXPECT_EQ(g.findNode(create)->pinDefaults.at(0).i, 1);

    // The class default goes from 1 to 5: an untouched 1 follows, a typed 3 stays.
    widget.variables[0].f[0] = 5;
    const std::vector<SpawnPin> v2 = spawnPinsOf(widget);
    Graph typed = g;
    typed.findNode(create)->pinDefaults[0] = Value::ofInt(3);
    EXPECT_TRUE(syncSpawnPins(g, create, v2, &v1));
    EXPECT_EQ(g.findNode(create)->pinDefaults.at(0).i, 5);
    EXPECT_FALSE(syncSpawnPins(typed, create, v2, &v1));
    EXPECT_EQ(typed.findNode(create)->pinDefaults.at(0).i, 3);

    // Renaming the variable gives the pin the class default; a wire into it
    // stays on the same position.
    const int32_t lit = g.addNode(kind(NodeType::IntLiteral));
    g.findNode(create)->pinDefaults[0] = Value::ofInt(9);
    g.links = {{lit, 0, create, 2}}; // data in 0 of Create Widget
    widget.variables[0].name = "health";
    EXPECT_TRUE(syncSpawnPins(g, create, spawnPinsOf(widget), &v2));
    EXPECT_EQ(g.findNode(create)->params[0].name, "health");
    EXPECT_EQ(g.findNode(create)->pinDefaults.at(0).i, 5);
    EXPECT_EQ(g.links, (std::vector<Link>{{lit, 0, create, 2}}));

    // Container and non-scalar pins get no stored default.
    Variable list = spawnVar("items", PinType::Int, 0);
    list.arr = true;
    Variable colour = spawnVar("tint", PinType::Color, 0);
    widget.variables = {list, colour};
    EXPECT_TRUE(syncSpawnPins(g, create, spawnPinsOf(widget), nullptr));
    EXPECT_TRUE(g.findNode(create)->pinDefaults.empty());
    EXPECT_EQ(g.findNode(create)->params.size(), 2u);
}
