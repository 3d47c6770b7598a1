#pragma once
// The JSON form of material graphs, single nodes and single comment boxes.
// Output is compact with keys in byte order, so equal contents give
// byte-identical text. Whatever the graph holds, the text reads back: a
// non-finite number is written as 0 and invalid UTF-8 is replaced.

#include "MaterialGraph/MaterialGraph.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace KE {

std::string materialGraphToJson(const MaterialGraph& graph);
// False (graph unchanged) when the text is not a JSON object or holds a value
// of the wrong type where a node, link or comment field is read. Nodes of an
// unknown kind are dropped; dangling and duplicate links are kept as stored.
bool materialGraphFromJson(const std::string& text, MaterialGraph& graph);

std::string matNodeToJson(const MatGraphNode& node);
// False (node unchanged) unless the text is a node object of a known kind.
bool matNodeFromJson(const std::string& text, MatGraphNode& node);

std::string matCommentToJson(const MatGraphComment& comment);
// False (box unchanged) unless the text is a well-typed JSON object; absent
// keys take the defaults of a new box.
bool matCommentFromJson(const std::string& text, MatGraphComment& comment);

namespace graph {
// {"dn", "dp", "sn", "sp"}: the link object shared by the graph formats.
nlohmann::json linkToObject(int srcNode, int srcPin, int dstNode, int dstPin);
} // namespace graph

} // namespace KE
