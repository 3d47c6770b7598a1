#pragma once
// The JSON form of particle graphs and single particle nodes: the text of a
// particle graph asset, and the per-node form the collaboration sync sends.
// Output is compact with keys in byte order, so equal graphs give
// byte-identical text.

#include "MaterialGraph/ParticleGraph.h"

#include <string>

namespace KE {

std::string particleGraphToJson(const ParticleGraph& graph);
// Replaces the graph's nodes, links and `nextId` with the document's. False,
// graph unchanged, when the text is not a JSON object or a member has the
// wrong JSON type. Nodes of an unknown kind are dropped; links are kept as
// stored, dangling or duplicate ones included. `nextId` ends above every id.
bool particleGraphFromJson(const std::string& text, ParticleGraph& graph);

std::string particleNodeToJson(const ParticleGraphNode& node);
// False, node unchanged, unless the text is a well-typed node object of a
// known kind. Absent members read as zero, parameters included.
bool particleNodeFromJson(const std::string& text, ParticleGraphNode& node);

} // namespace KE
