#include "KestrixCode/Graph.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace KestrixCode {

const ExtractMapEntry* ExtractSpec::entryFor(const std::string& member) const
{
    auto it =
        std::find_if(map.begin(), map.end(), [&](const ExtractMapEntry& e) { return e.member == member; });
    return it == map.end() ? nullptr : &*it;
}

Graph::Graph(Graph&& other) noexcept
    : nodes(std::move(other.nodes)), links(std::move(other.links)), variables(std::move(other.variables)),
      events(std::move(other.events)), comments(std::move(other.comments)), extract(std::move(other.extract)),
      nextId(other.nextId), inheritedVariables(std::move(other.inheritedVariables)),
      inheritedFunctions(std::move(other.inheritedFunctions))
{
    other = Graph();
}

Graph& Graph::operator=(Graph&& other) noexcept
{
    if (this == &other)
        return *this;
    nodes = std::move(other.nodes);
    links = std::move(other.links);
    variables = std::move(other.variables);
    events = std::move(other.events);
    comments = std::move(other.comments);
    extract = std::move(other.extract);
    nextId = other.nextId;
    inheritedVariables = std::move(other.inheritedVariables);
    inheritedFunctions = std::move(other.inheritedFunctions);
    // Leave the source a clean empty graph rather than moved-from leftovers.
    other.nodes.clear();
    other.links.clear();
    other.variables.clear();
    other.events.clear();
    other.comments.clear();
    other.extract = ExtractSpec();
    other.nextId = 1;
    other.inheritedVariables.clear();
    other.inheritedFunctions.clear();
    return *this;
}

Node* Graph::findNode(int32_t id)
{
    auto it = std::find_if(nodes.begin(), nodes.end(), [id](const Node& n) { return n.id == id; });
    return it == nodes.end() ? nullptr : &*it;
}

const Node* Graph::findNode(int32_t id) const
{
    return const_cast<Graph*>(this)->findNode(id);
}

int32_t Graph::addNode(Node node)
{
    const int32_t id = nextId;
    // At the top of the id range the counter stays put rather than overflowing.
    if (nextId < std::numeric_limits<int32_t>::max())
        ++nextId;
    node.id = id;
    nodes.push_back(std::move(node));
    return id;
}

void Graph::removeNode(int32_t id)
{
    const Node* node = findNode(id);
    if (node && node->type == NodeType::Function) {
        std::erase_if(variables, [id](const Variable& v) { return v.scope == id; });
        std::vector<int32_t> body;
        for (const Node& n : nodes)
            if (n.subgraph == id && n.id != id)
                body.push_back(n.id);
        for (int32_t member : body)
            KE::graph::removeNodeAndLinks(nodes, links, member);
    }
    KE::graph::removeNodeAndLinks(nodes, links, id);
}

Variable* Graph::findVariable(const std::string& name)
{
    auto it =
        std::find_if(variables.begin(), variables.end(), [&](const Variable& v) { return v.name == name; });
    return it == variables.end() ? nullptr : &*it;
}

const Variable* Graph::findVariable(const std::string& name) const
{
    return const_cast<Graph*>(this)->findVariable(name);
}

const Variable* Graph::findVariableOrInherited(const std::string& name) const
{
    if (const Variable* own = findVariable(name))
        return own;
    auto it = std::find_if(inheritedVariables.begin(), inheritedVariables.end(),
                           [&](const Variable& v) { return v.name == name; });
    return it == inheritedVariables.end() ? nullptr : &*it;
}

EventDecl* Graph::findEvent(const std::string& name)
{
    auto it = std::find_if(events.begin(), events.end(), [&](const EventDecl& e) { return e.name == name; });
    return it == events.end() ? nullptr : &*it;
}

const EventDecl* Graph::findEvent(const std::string& name) const
{
    return const_cast<Graph*>(this)->findEvent(name);
}

} // namespace KestrixCode
