#pragma once
// Analyses that follow a graph's links: which nodes make up an event's or a
// function's body, assigning nodes to function subgraphs for graphs that do
// not record it, Create Widget nodes whose widget is never used, and the
// expose-on-spawn pins of Create Widget nodes.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "KestrixCode/Graph.h"

namespace KestrixCode {

// The start node, everything reachable along exec wires, and every node that
// feeds data into any of them, transitively.
std::unordered_set<int32_t> traceBody(const Graph& graph, int32_t startId);
// Puts function bodies into their Function's subgraph, unless the graph
// already records subgraphs or has no functions. Nodes also reached from an
// event stay in the event graph; a node shared by two functions goes to the
// first in node order.
void assignSubgraphs(Graph& graph);
// Create Widget nodes (in node order) whose widget is only stored, hidden,
// destroyed or not wired at all.
std::vector<int32_t> widgetCreatorsWithoutShow(const Graph& graph);

// The public, class-level, expose-on-spawn variables of a class graph as pins.
std::vector<SpawnPin> spawnPinsOf(const Graph& classGraph);
// The parameter part of a spawn pin.
FuncParam spawnParamOf(const SpawnPin& pin);
// Same name, pin type, array flag, type name, effective container kind, key
// type and key type name.
bool sameSpawnParam(const FuncParam& a, const FuncParam& b);
// Makes a Create Widget node's inputs follow the widget's spawn pins, keeping
// the values the user typed and letting untouched values follow a changed
// class default (`previous`: the pins computed before the class last
// changed, or null). True when the node was changed.
bool syncSpawnPins(Graph& graph, int32_t nodeId, const std::vector<SpawnPin>& pins,
                   const std::vector<SpawnPin>* previous);

} // namespace KestrixCode
