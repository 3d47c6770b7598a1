#pragma once
// The material-function resolver handed to the material code generator: it
// turns a Material Function node's content path into the function's parsed
// graph, loading the function asset through the content manager.

#include "MaterialGraph/MatShaderGen.h"

#include <string>
#include <unordered_map>

class ContentManager;

// Parsed function graphs by content path, for the duration of one generation.
using MatFunctionCache = std::unordered_map<std::string, KE::MaterialGraph>;

// Answers from `cache`, else loads the asset, parses its graph and stores it
// there; null when the asset does not load, has no graph or does not parse.
// Both `manager` and `cache` must outlive the resolver.
KE::MatFunctionResolver makeMatFunctionLoader(ContentManager& manager, MatFunctionCache& cache);
