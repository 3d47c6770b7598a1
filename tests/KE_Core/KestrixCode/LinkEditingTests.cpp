#include "KestrixCode/GraphMaintenance.h"
#include "KestrixCode/LinkEditing.h"

#include <gtest/gtest.h>

using namespace KestrixCode;

namespace {

Node kind(NodeType type)
{
    Node n;
    n.type = type;
    return n;
}

// A Get Variable node is the most flexible data source: its one output
// (unified pin 0) takes the node's whole declared shape.
Node source(PinType type, ContainerKind ctr = ContainerKind::None, const std::string& typeName = "")
{
    Node n = kind(NodeType::GetVariable);
    n.propType = type;
    n.arr = ctr != ContainerKind::None;
    n.ctr = ctr == ContainerKind::Array ? ContainerKind::None : ctr;
    n.typeName = typeName;
    return n;
}

// A Set Variable node as the matching sink: its data input is unified pin 2.
Node sink(PinType type, ContainerKind ctr = ContainerKind::None, const std::string& typeName = "")
{
    Node n = source(type, ctr, typeName);
    n.type = NodeType::SetVariable;
    return n;
}

bool hasLink(const Graph& g, Link l)
{
    return std::find(g.links.begin(), g.links.end(), l) != g.links.end();
}

} // namespace

TEST(KestrixCodeLinkEditing, ExecOutputsAndDataInputsHoldOneWire)
{
    Graph g;
    const int32_t a = g.addNode(kind(NodeType::Branch)); // exec out 1 "True", 2 "False"
    const int32_t b = g.addNode(kind(NodeType::Print));  // exec in 0, data in 2
    const int32_t c = g.addNode(kind(NodeType::Print));
    const int32_t text = g.addNode(kind(NodeType::StringLiteral)); // data out 0
    const int32_t other = g.addNode(kind(NodeType::StringLiteral));

    EXPECT_TRUE(g.connect(a, 1, b, 0));
    EXPECT_TRUE(g.connect(a, 1, c, 0)); // replaces the wire leaving True
    EXPECT_EQ(g.links, (std::vector<Link>{{a, 1, c, 0}}));
    EXPECT_TRUE(g.connect(a, 2, c, 0)); // a second exec output into the same input
    EXPECT_EQ(g.links.size(), 2u);

    EXPECT_TRUE(g.connect(text, 0, b, 2));
    EXPECT_TRUE(g.connect(text, 0, c, 2));  // a data output fans out
    EXPECT_TRUE(g.connect(other, 0, b, 2)); // replaces the wire into b's text
    EXPECT_TRUE(hasLink(g, {other, 0, b, 2}));
    EXPECT_FALSE(hasLink(g, {text, 0, b, 2}));
    EXPECT_TRUE(hasLink(g, {text, 0, c, 2}));

    const std::vector<Link> before = g.links;
    EXPECT_FALSE(g.connect(b, 1, b, 0));    // to itself
    EXPECT_FALSE(g.connect(a, 1, b, 2));    // exec to data
    EXPECT_FALSE(g.connect(text, 0, b, 0)); // data to exec
    EXPECT_FALSE(g.connect(b, 2, c, 2));    // input to input
    EXPECT_FALSE(g.connect(a, 9, b, 0));    // no such pin
    EXPECT_FALSE(g.connect(a, 1, b, -1));
    EXPECT_FALSE(g.connect(a, 1, 99, 0)); // no such node
    EXPECT_EQ(g.links, before);
}

TEST(KestrixCodeLinkEditing, DataWireRule)
{
    struct Case {
        const char* what;
        Node src;
        Node dst;
        bool allowed;
    };
    const Case cases[] = {
        {"Int into Float", source(PinType::Int), sink(PinType::Float), true},
        {"Double into Bool", source(PinType::Double), sink(PinType::Bool), true},
        {"Int array into Float array", source(PinType::Int, ContainerKind::Array),
         sink(PinType::Float, ContainerKind::Array), false},
        {"Bool into Enum", source(PinType::Bool), sink(PinType::Enum), false},
        {"Enum into Bool", source(PinType::Enum), sink(PinType::Bool), false},
        {"Int into Enum", source(PinType::Int), sink(PinType::Enum), true},
        {"Enum into Double", source(PinType::Enum), sink(PinType::Double), true},
        {"Vec3 into Color", source(PinType::Vec3), sink(PinType::Color), true},
        {"Vec2 into Vec3", source(PinType::Vec2), sink(PinType::Vec3), false},
        {"String into Float", source(PinType::String), sink(PinType::Float), false},
        {"Enum A into Enum B", source(PinType::Enum, ContainerKind::None, "A"),
         sink(PinType::Enum, ContainerKind::None, "B"), false},
        {"Enum A into untyped Enum", source(PinType::Enum, ContainerKind::None, "A"), sink(PinType::Enum),
         true},
        {"Struct A into Struct A", source(PinType::Struct, ContainerKind::None, "A"),
         sink(PinType::Struct, ContainerKind::None, "A"), true},
        {"Struct A into Struct B", source(PinType::Struct, ContainerKind::None, "A"),
         sink(PinType::Struct, ContainerKind::None, "B"), false},
        {"array into single", source(PinType::Int, ContainerKind::Array), sink(PinType::Int), false},
        {"set into array", source(PinType::Int, ContainerKind::Set), sink(PinType::Int, ContainerKind::Array),
         false},
        {"set into set", source(PinType::Int, ContainerKind::Set), sink(PinType::Int, ContainerKind::Set),
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataWireAllowed(c.src, 0, c.dst, 0), c.allowed) << c.what;

    Node mapInt = source(PinType::Float, ContainerKind::Map);
    mapInt.keyType = PinType::Int;
    Node mapString = sink(PinType::Float, ContainerKind::Map);
    EXPECT_FALSE(dataWireAllowed(mapInt, 0, mapString, 0));
    Node enumKeysA = source(PinType::Float, ContainerKind::Map);
    enumKeysA.keyType = PinType::Enum;
    enumKeysA.keyTypeName = "A";
    Node enumKeysB = sink(PinType::Float, ContainerKind::Map);
    enumKeysB.keyType = PinType::Enum;
    enumKeysB.keyTypeName = "B";
    EXPECT_FALSE(dataWireAllowed(enumKeysA, 0, enumKeysB, 0));
    enumKeysB.keyTypeName.clear();
    EXPECT_TRUE(dataWireAllowed(enumKeysA, 0, enumKeysB, 0));
    // A missing pin counts as a single Float.
    EXPECT_TRUE(dataWireAllowed(source(PinType::Int), 0, kind(NodeType::Print), 5));
    EXPECT_FALSE(dataWireAllowed(source(PinType::String), 0, kind(NodeType::Print), 5));
}

TEST(KestrixCodeLinkEditing, ConversionKinds)
{
    using CK = ContainerKind;
    EXPECT_TRUE(canConvertPinType(PinType::Int, PinType::Float));
    EXPECT_TRUE(canConvertPinType(PinType::Vec4, PinType::Color));
    EXPECT_FALSE(canConvertPinType(PinType::Bool, PinType::Enum));
    EXPECT_FALSE(canConvertPinType(PinType::Object, PinType::Int));
    struct Case {
        PinType from;
        CK fromKind;
        PinType to;
        CK toKind;
        bool found;
        NodeType kind;
    };
    const Case cases[] = {
        {PinType::Int, CK::None, PinType::String, CK::None, true, NodeType::ToString},
        {PinType::Bool, CK::None, PinType::String, CK::None, true, NodeType::ToString},
        {PinType::Enum, CK::None, PinType::String, CK::None, true, NodeType::EnumToString},
        {PinType::Int, CK::Set, PinType::Int, CK::Array, true, NodeType::SetToArray},
        {PinType::Int, CK::Array, PinType::Int, CK::Set, true, NodeType::SetFromArray},
        {PinType::Int, CK::Array, PinType::Float, CK::Set, false, NodeType::Event},
        {PinType::Vec2, CK::None, PinType::Vec3, CK::None, false, NodeType::Event},
        {PinType::Int, CK::None, PinType::Float, CK::None, false, NodeType::Event},
        {PinType::Int, CK::Array, PinType::String, CK::None, false, NodeType::Event},
        {PinType::Vec3, CK::None, PinType::String, CK::None, false, NodeType::Event},
        {PinType::Exec, CK::Set, PinType::Exec, CK::Array, false, NodeType::Event},
    };
    for (const Case& c : cases) {
        NodeType out = NodeType::Event;
        EXPECT_EQ(conversionNodeFor(c.from, c.fromKind, c.to, c.toKind, out), c.found)
            << static_cast<int>(c.kind);
        EXPECT_EQ(out, c.kind);
    }
}

TEST(KestrixCodeLinkEditing, ConnectWithConversionInsertsAndWiresTheNode)
{
    Graph g;
    Node count = source(PinType::Int);
    count.pos = {0.0f, 0.0f};
    count.subgraph = 0;
    const int32_t src = g.addNode(count);
    Node print = kind(NodeType::Print);
    print.pos = {200.0f, 100.0f};
    const int32_t dst = g.addNode(print);

    EXPECT_FALSE(g.connect(src, 0, dst, 2));
    EXPECT_FALSE(connectWithConversion(g, src, 0, dst, 2, {NodeType::ToString}));
    EXPECT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.nextId, 3);

    ASSERT_TRUE(connectWithConversion(g, src, 0, dst, 2, {}));
    ASSERT_EQ(g.nodes.size(), 3u);
    const Node& conv = g.nodes.back();
    EXPECT_EQ(conv.type, NodeType::ToString);
    EXPECT_EQ(conv.pos[0], 100.0f);
    EXPECT_EQ(conv.pos[1], 50.0f);
    EXPECT_EQ(g.links, (std::vector<Link>{{src, 0, conv.id, 0}, {conv.id, 1, dst, 2}}));

    // Containers: the element type travels through the set/array conversions.
    Graph s;
    Node set = source(PinType::Int, ContainerKind::Set);
    set.subgraph = 7;
    const int32_t setId = s.addNode(set);
    const int32_t arrayIn = s.addNode(sink(PinType::Int, ContainerKind::Array));
    ASSERT_TRUE(connectWithConversion(s, setId, 0, arrayIn, 2, {}));
    EXPECT_EQ(s.nodes.back().type, NodeType::SetToArray);
    EXPECT_EQ(s.nodes.back().propType, PinType::Int);
    EXPECT_EQ(s.nodes.back().subgraph, 7);
    const int32_t array = s.addNode(source(PinType::Int, ContainerKind::Array));
    const int32_t setIn = s.addNode(sink(PinType::Int, ContainerKind::Set));
    ASSERT_TRUE(connectWithConversion(s, array, 0, setIn, 2, {}));
    EXPECT_EQ(s.nodes.back().type, NodeType::SetFromArray);
    EXPECT_EQ(s.nodes.back().propType, PinType::Int);

    // An enum keeps its type name on the Enum to String node.
    Graph e;
    const int32_t dir = e.addNode(source(PinType::Enum, ContainerKind::None, "Types/Dir"));
    const int32_t out = e.addNode(kind(NodeType::Print));
    ASSERT_TRUE(connectWithConversion(e, dir, 0, out, 2, {}));
    EXPECT_EQ(e.nodes.back().type, NodeType::EnumToString);
    EXPECT_EQ(e.nodes.back().typeName, "Types/Dir");

    // Nothing converts Vec2 into Vec3, and exec pins never convert.
    Graph v;
    const int32_t v2 = v.addNode(source(PinType::Vec2));
    const int32_t v3 = v.addNode(sink(PinType::Vec3));
    EXPECT_FALSE(connectWithConversion(v, v2, 0, v3, 2, {}));
    EXPECT_FALSE(connectWithConversion(v, v3, 1, v3, 0, {}));
    EXPECT_EQ(v.nodes.size(), 2u);
}

TEST(KestrixCodeLinkEditing, RerouteKnotsTakeTheTypeWiredIntoThem)
{
    Graph g;
    const int32_t floatSrc = g.addNode(source(PinType::Float));
    const int32_t knot = g.addNode(kind(NodeType::Reroute)); // in 0, out 1
    const int32_t next = g.addNode(kind(NodeType::Reroute));
    const int32_t floatSink = g.addNode(sink(PinType::Float));
    const int32_t colourSink = g.addNode(sink(PinType::Color));
    ASSERT_TRUE(g.connect(floatSrc, 0, knot, 0));
    ASSERT_TRUE(g.connect(knot, 1, floatSink, 2));
    EXPECT_FALSE(g.connect(knot, 1, colourSink, 2)); // a Float knot does not feed a Color input
    ASSERT_TRUE(g.connect(knot, 1, next, 0));
    const int32_t nextSink = g.addNode(sink(PinType::Float));
    ASSERT_TRUE(g.connect(next, 1, nextSink, 2));

    const int32_t vec = g.addNode(source(PinType::Vec3));
    adoptRerouteType(g, vec, 0, knot, 0);
    ASSERT_TRUE(g.connect(vec, 0, knot, 0));
    EXPECT_EQ(g.findNode(knot)->propType, PinType::Vec3);
    EXPECT_EQ(g.findNode(next)->propType, PinType::Vec3); // propagated through the wire between knots
    EXPECT_TRUE(hasLink(g, {knot, 1, next, 0}));
    EXPECT_FALSE(hasLink(g, {next, 1, nextSink, 2}));
    EXPECT_FALSE(hasLink(g, {knot, 1, floatSink, 2}));
    EXPECT_FALSE(hasLink(g, {floatSrc, 0, knot, 0}));
    EXPECT_TRUE(g.connect(knot, 1, colourSink, 2));

    // A knot that is already fed keeps its type when dragged onto another input.
    adoptRerouteType(g, knot, 1, floatSink, 2);
    EXPECT_EQ(g.findNode(knot)->propType, PinType::Vec3);
    // An unfed knot takes the type of the input it is dragged to.
    const int32_t loose = g.addNode(kind(NodeType::Reroute));
    const int32_t textSink = g.addNode(kind(NodeType::Print));
    adoptRerouteType(g, loose, 1, textSink, 2);
    EXPECT_EQ(g.findNode(loose)->propType, PinType::String);
    // An exec knot never changes type.
    Node execKnot = kind(NodeType::Reroute);
    execKnot.hasArg = true;
    const int32_t ek = g.addNode(execKnot);
    adoptRerouteType(g, vec, 0, ek, 0);
    EXPECT_EQ(g.findNode(ek)->propType, PinType::Float);
}

TEST(KestrixCodeLinkEditing, PropagationStopsOnKnotCyclesAndOriginsWalkUpstream)
{
    Graph g;
    const int32_t a = g.addNode(kind(NodeType::Reroute));
    const int32_t b = g.addNode(kind(NodeType::Reroute));
    g.links = {{a, 1, b, 0}, {b, 1, a, 0}};
    EXPECT_FALSE(propagateRerouteTypes(g));
    int32_t pin = 5;
    const Node& loopEnd = rerouteOrigin(g, *g.findNode(a), 1, pin);
    EXPECT_EQ(loopEnd.type, NodeType::Reroute); // the walk ends instead of circling

    Graph h;
    const int32_t src = h.addNode(source(PinType::Vec3));
    const int32_t k1 = h.addNode(kind(NodeType::Reroute));
    const int32_t k2 = h.addNode(kind(NodeType::Reroute));
    h.links = {{src, 0, k1, 0}, {k1, 1, k2, 0}};
    EXPECT_TRUE(propagateRerouteTypes(h));
    EXPECT_EQ(h.findNode(k2)->propType, PinType::Vec3);
    EXPECT_FALSE(propagateRerouteTypes(h));
    const Node& origin = rerouteOrigin(h, *h.findNode(k2), 1, pin);
    EXPECT_EQ(origin.id, src);
    EXPECT_EQ(pin, 0);
    const int32_t lone = h.addNode(kind(NodeType::Reroute));
    pin = 1;
    EXPECT_EQ(rerouteOrigin(h, *h.findNode(lone), 1, pin).id, lone);
    EXPECT_EQ(pin, 0);
    pin = 3;
    EXPECT_EQ(rerouteOrigin(h, *h.findNode(src), 3, pin).id, src);
    EXPECT_EQ(pin, 3);
}

TEST(KestrixCodeLinkEditing, ForEachLoopsAdoptTheElementType)
{
    Graph g;
    Variable enemies;
    enemies.name = "enemies";
    enemies.type = PinType::Object;
    enemies.arr = true;
    enemies.className = "Enemy";
    g.variables.push_back(enemies);
    Node get = source(PinType::Object, ContainerKind::Array);
    get.s = "enemies";
    const int32_t list = g.addNode(get);
    const int32_t loop = g.addNode(kind(NodeType::ForEach)); // container in 3, element out 4
    const int32_t use = g.addNode(sink(PinType::Float));
    g.links = {{loop, 4, use, 2}};
    adoptForEachElementType(g, list, 0, loop, 3);
    EXPECT_EQ(g.findNode(loop)->propType, PinType::Object);
    EXPECT_EQ(g.findNode(loop)->s, "Enemy");
    EXPECT_TRUE(g.links.empty());

    // A set does not fit an array loop; a structured map fits a map loop.
    const int32_t set = g.addNode(source(PinType::Int, ContainerKind::Set));
    adoptForEachElementType(g, set, 0, loop, 3);
    EXPECT_EQ(g.findNode(loop)->propType, PinType::Object);

    Node scores = source(PinType::Struct, ContainerKind::Map, "Types/Score");
    scores.keyType = PinType::Enum;
    scores.keyTypeName = "Types/Team";
    const int32_t map = g.addNode(scores);
    const int32_t mapLoop = g.addNode(kind(NodeType::ForEachMap)); // Key out 4, Value out 5
    g.links = {{mapLoop, 4, use, 2}, {mapLoop, 5, use, 2}, {mapLoop, 6, use, 2}};
    adoptForEachElementType(g, map, 0, mapLoop, 3);
    const Node& m = *g.findNode(mapLoop);
    EXPECT_EQ(m.keyType, PinType::Enum);
    EXPECT_EQ(m.keyTypeName, "Types/Team");
    EXPECT_EQ(m.propType, PinType::Struct);
    EXPECT_EQ(m.typeName, "Types/Score");
    EXPECT_EQ(g.links, (std::vector<Link>{{mapLoop, 6, use, 2}}));
    adoptForEachElementType(g, map, 0, mapLoop, 2); // not the container input
    adoptForEachElementType(g, map, 0, use, 3);     // not a loop
    EXPECT_EQ(g.links.size(), 1u);
}

TEST(KestrixCodeLinkEditing, DuplicatingASelectionCopiesOnlyInnerWires)
{
    Graph g;
    g.nextId = 5;
    const int32_t five = g.addNode(kind(NodeType::StringLiteral));
    Node print = kind(NodeType::Print);
    print.pos = {10.0f, 20.0f};
    print.pinDefaults[0] = Value::ofString("hi");
    const int32_t six = g.addNode(print);
    const int32_t event = g.addNode(kind(NodeType::Event));
    g.nextId = 9;
    const int32_t nine = g.addNode(kind(NodeType::Print));
    g.links = {{five, 0, six, 2}, {six, 1, nine, 0}, {event, 0, six, 0}};

    const std::vector<int32_t> made = duplicateNodes(g, {five, six, event, 404}, 30.0f, 40.0f);
    ASSERT_EQ(made.size(), 2u);
    const Node& copy = *g.findNode(made[1]);
    EXPECT_EQ(copy.type, NodeType::Print);
    EXPECT_EQ(copy.pos[0], 40.0f);
    EXPECT_EQ(copy.pos[1], 60.0f);
    EXPECT_EQ(copy.pinDefaults.at(0).s, "hi");
    ASSERT_EQ(g.links.size(), 4u);
    EXPECT_EQ(g.links.back(), (Link{made[0], 0, made[1], 2}));
}
