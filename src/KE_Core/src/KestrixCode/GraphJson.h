#pragma once
// The JSON text of KestrixCode graphs: whole documents (class assets, widget
// logic, level scripts, the game instance) and single records (clipboard,
// collaboration and agent tools). Members are written in key order, floats in
// their shortest round-trip form; the reader is tolerant and drops what it
// cannot read.

#include <string>

#include "KestrixCode/Graph.h"

namespace KestrixCode {

// The whole graph, indented by two spaces.
std::string toJson(const Graph& graph);
// False (graph untouched) when the text is not JSON or not an object;
// otherwise replaces the graph as a whole.
bool fromJson(const std::string& text, Graph& out);

// Single records as compact text.
std::string nodeToJson(const Node& node);
std::string variableToJson(const Variable& var);
std::string eventDeclToJson(const EventDecl& decl);
std::string commentToJson(const GraphComment& comment);
// "{}" for an empty setting.
std::string extractToJson(const ExtractSpec& spec);

// Each replaces `out` only when the text is an object the record reader accepts.
bool nodeFromJson(const std::string& text, Node& out);
bool variableFromJson(const std::string& text, Variable& out);
bool eventDeclFromJson(const std::string& text, EventDecl& out);
bool commentFromJson(const std::string& text, GraphComment& out);
bool extractFromJson(const std::string& text, ExtractSpec& out);

} // namespace KestrixCode
