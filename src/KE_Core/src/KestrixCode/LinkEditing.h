#pragma once
// How wires come into being and stay type-correct: the data-wire rule,
// conversion nodes for pins that cannot be wired directly, typing of Reroute
// knots and For Each loops from what is wired into them, and duplicating a
// selection with its inner wires. `Graph::connect` lives here too.

#include <cstdint>
#include <vector>

#include "KestrixCode/Graph.h"
#include "KestrixCode/NodeSignature.h"

namespace KestrixCode {

// Unified-index layout of one node: each group spans [start, next start).
struct PinRanges {
    int32_t execInStart = 0;
    int32_t execOutStart = 0;
    int32_t dataInStart = 0;
    int32_t dataOutStart = 0;
    int32_t end = 0;
};

PinRanges pinRanges(const Node& node);

// Whether data output `outIndex` of `src` may feed data input `inIndex` of
// `dst`; a missing pin counts as a single Float pin.
bool dataWireAllowed(const Node& src, int32_t outIndex, const Node& dst, int32_t inIndex);
// Whether a value flows between the two pin types without a conversion node.
bool canConvertPinType(PinType from, PinType to);
// The node kind that converts between two pin shapes that cannot be wired
// directly: Set To Array, Set From Array, To String or Enum to String.
bool conversionNodeFor(PinType from, ContainerKind fromKind, PinType to, ContainerKind toKind, NodeType& out);
// Inserts a conversion node halfway between the two nodes and wires it in;
// false (graph unchanged) when no conversion applies, the kind is forbidden,
// or wiring fails.
bool connectWithConversion(Graph& graph, int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin,
                           const std::vector<NodeType>& forbidden);

// Before a wire is connected: a data Reroute at either end takes the type of
// the pin at the other end.
void adoptRerouteType(Graph& graph, int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin);
// Writes a pin's shape into a Reroute; true when anything changed.
bool applyPinDesc(Node& reroute, const PinDesc& pin);
// Removes the wires leaving a Reroute that its type no longer fits (wires
// into other data Reroutes stay: propagation re-types those).
void dropStaleRerouteOutputs(Graph& graph, const Node& reroute);
// Re-types every data Reroute from its input wire until nothing changes;
// true when anything changed.
bool propagateRerouteTypes(Graph& graph);
// Walks upstream through Reroute knots from `pin` of `node`; `originPin`
// receives the pin reached (0 on a knot without an input wire).
const Node& rerouteOrigin(const Graph& graph, const Node& node, int32_t pin, int32_t& originPin);
// Before a container is wired into a For Each loop: the loop takes the
// container's element (and key) type.
void adoptForEachElementType(Graph& graph, int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin);
// Copies the listed nodes (not Event or Function entries) moved by (dx, dy)
// with the wires among them; returns the new ids in creation order.
std::vector<int32_t> duplicateNodes(Graph& graph, const std::vector<int32_t>& ids, float dx, float dy);

} // namespace KestrixCode
