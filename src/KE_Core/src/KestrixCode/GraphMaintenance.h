#pragma once
// Keeping the copies that nodes hold of definitions elsewhere (a function's
// interface, a user struct's fields, a user enum's entries, a variable's type
// name, declared custom events) in step with those definitions, and moving
// links to the pins that now mean what their old pins meant. Every operation
// changes the graph in place and reports nothing; a missing definition leaves
// the node concerned unchanged.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "KestrixCode/Graph.h"

namespace KestrixCode {

// The pin names of a set of nodes, taken before an edit so that links can be
// moved by name afterwards.
struct LinkRemapSnapshot {
    struct Sig {
        std::vector<std::string> execIns;
        std::vector<std::string> execOuts;
        std::vector<std::string> dataIns;
        std::vector<std::string> dataOuts;
        // Former field or entry name -> current name (Make Struct, Break
        // Struct and Switch on Enum nodes of a known type).
        std::unordered_map<std::string, std::string> renames;
    };
    std::unordered_map<int32_t, Sig> nodes;

    bool empty() const { return nodes.empty(); }
};

// Declares the custom events that Event and Emit Event nodes use but the
// graph does not declare (engine events excepted).
void inferEventDecls(Graph& graph);
// Call Function and Return nodes copy the lists of the Function of their name.
void syncFunctionSignatures(Graph& graph);
// Variables and nodes that use user structs and enums follow the registry:
// renamed entries and fields, rebuilt field and case lists.
void syncTypeSignatures(Graph& graph);
// Fills in missing struct and enum type names from variables and wires, then
// remaps the links of the nodes that received one.
void inferUserTypeNames(Graph& graph);

// Ids not in the graph are skipped; an id listed twice is recorded once.
LinkRemapSnapshot captureLinkRemapSnapshot(const Graph& graph, const std::vector<int32_t>& ids);
// Moves each link end of a snapshot node to the pin of the same name (or
// renamed name, or same position when the group kept its size); links whose
// ends cannot be placed are dropped.
void remapLinksFromSnapshot(Graph& graph, const LinkRemapSnapshot& snapshot);
// For nodes whose parameter list was just emptied: runs syncTypeSignatures
// and shifts the listed nodes' link ends by pin group.
void remapLinksForMirror(Graph& graph, const std::vector<int32_t>& ids);

} // namespace KestrixCode
