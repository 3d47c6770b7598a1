#pragma once
// The KestrixCode graph model: one visual script (a class, a widget's logic, a
// level script, the game instance) as a plain value record owning its nodes,
// links, variables, custom events, comment boxes and extract settings.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "KestrixCode/KestrixCode.h"
#include "KestrixCode/NodeKinds.h"

namespace KestrixCode {

// A wire between two pins, identified by its four endpoints. Pin numbers are
// unified indices: exec inputs, exec outputs, data inputs, data outputs.
struct Link {
    int32_t srcNode = 0;
    int32_t srcPin = 0;
    int32_t dstNode = 0;
    int32_t dstPin = 0;

    bool operator==(const Link&) const = default;
};

// One parameter or result of a graph function.
struct FuncParam {
    std::string name;
    PinType type = PinType::Float;
    bool arr = false;
    std::string typeName;
    ContainerKind ctr = ContainerKind::None;
    PinType keyType = PinType::String;
    std::string keyTypeName;
};

struct Node {
    int32_t id = 0;
    NodeType type = NodeType::Event;
    int32_t elem = 0; // widget element the node is bound to; 0 = none
    std::string s;    // name payload: event, function, variable, engine call, string literal
    PinType propType = PinType::Float;
    bool hasArg = false;
    int32_t access = 0; // Function entry: 0 public, 1 private
    bool isVirtual = false;
    uint8_t runOn = 0; // 0 Local, 1 Server, 2 Owning Client, 3 All Clients
    bool anyClient = false;
    std::array<float, 4> f{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 9> xform{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    bool arr = false;
    std::array<float, 2> pos{0.0f, 0.0f};
    int32_t subgraph = 0; // Function entry node whose body holds this node; 0 = event graph
    std::vector<FuncParam> params;
    std::vector<FuncParam> results;
    std::unordered_map<int32_t, Value> pinDefaults; // keyed by data-input index
    std::string typeName;
    std::string className;
    ContainerKind ctr = ContainerKind::None;
    PinType keyType = PinType::String;
    std::string keyTypeName;
};

struct Variable {
    std::string name;
    PinType type = PinType::Float;
    bool arr = false;
    std::array<float, 4> f{0.0f, 0.0f, 0.0f, 0.0f};
    std::string s;
    std::array<float, 9> xform{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    std::vector<Value> items;
    std::vector<Value> keys;
    ContainerKind ctr = ContainerKind::None;
    PinType keyType = PinType::String;
    std::string keyTypeName;
    int32_t access = 0; // 0 public, 1 private
    int32_t scope = 0;  // Function entry node owning a local; 0 = class level
    std::string className;
    std::string typeName;
    std::unordered_map<std::string, Value> structDefaults;
    bool rep = false;
    bool repNotify = false;
    bool saveGame = false;
    std::string pullSrc;
    std::string pullVar;
    std::string pullMember;
    std::string pullClass;
    bool pullBind = false;
    std::string pullRef;
    bool notifyChange = false;
    bool spawn = false;
};

// A custom event the graph declares.
struct EventDecl {
    std::string name;
    bool hasArg = false;
    PinType argType = PinType::Float;
    std::string typeName;
};

struct GraphComment {
    int32_t id = 0;
    std::string text;
    std::array<float, 2> pos{0.0f, 0.0f};
    std::array<float, 2> size{280.0f, 180.0f};
    int32_t subgraph = 0;
};

struct ExtractMapEntry {
    std::string member;
    std::string var;
};

// What an instance hands out when it is destroyed; empty structName = nothing.
struct ExtractSpec {
    std::string structName;
    std::vector<ExtractMapEntry> map; // members are unique

    // The first entry for `member` (exact name), or null.
    const ExtractMapEntry* entryFor(const std::string& member) const;
};

// An expose-on-spawn variable offered as an input pin on creator nodes.
struct SpawnPin {
    std::string name;
    PinType type = PinType::Float;
    bool arr = false;
    std::string typeName;
    ContainerKind ctr = ContainerKind::None;
    PinType keyType = PinType::String;
    std::string keyTypeName;
    Value defaultValue;
};

struct Graph {
    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<Variable> variables;
    std::vector<EventDecl> events;
    std::vector<GraphComment> comments;
    ExtractSpec extract;
    int32_t nextId = 1;
    // Copies from the base classes; never written to or read from documents.
    std::vector<Variable> inheritedVariables;
    std::vector<Node> inheritedFunctions;

    Graph() = default;
    Graph(const Graph&) = default;
    Graph& operator=(const Graph&) = default;
    // Moving leaves the source an empty graph (next id 1), not a half-valid one.
    Graph(Graph&& other) noexcept;
    Graph& operator=(Graph&& other) noexcept;

    Node* findNode(int32_t id);
    const Node* findNode(int32_t id) const;
    // Stores the node under `nextId` (overwriting its id) and returns that id.
    int32_t addNode(Node node);
    // Removes the node with its links; a Function entry takes its body and locals.
    void removeNode(int32_t id);
    // Adds a type-correct wire, replacing the wire an exec output or a data
    // input already had; false (graph unchanged) when refused.
    bool connect(int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin);
    Variable* findVariable(const std::string& name);
    const Variable* findVariable(const std::string& name) const;
    const Variable* findVariableOrInherited(const std::string& name) const;
    EventDecl* findEvent(const std::string& name);
    const EventDecl* findEvent(const std::string& name) const;
};

} // namespace KestrixCode

namespace KE::graph {

// Removes every link touching `id`, then every node with that id; the rest
// keep their order. Generic over the node graphs of the engine.
template <typename NodeT, typename LinkT>
void removeNodeAndLinks(std::vector<NodeT>& nodes, std::vector<LinkT>& links, int32_t id)
{
    std::erase_if(links, [id](const LinkT& l) { return l.srcNode == id || l.dstNode == id; });
    std::erase_if(nodes, [id](const NodeT& n) { return n.id == id; });
}

} // namespace KE::graph
