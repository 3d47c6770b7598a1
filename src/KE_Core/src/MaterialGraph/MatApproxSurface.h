#pragma once
// A material graph reduced to constants: base and emissive colour, metallic,
// roughness and the colours of landscape layers, folded from the constant
// parts of what feeds the Output node.

#include "MaterialGraph/MaterialGraph.h"

#include <map>
#include <string>

namespace KE {

struct MatApproxSurface {
    float baseColor[3] = {1.0f, 1.0f, 1.0f};
    float emissive[3] = {0.0f, 0.0f, 0.0f};
    float metallic = 0.0f;
    float roughness = 0.5f;
    std::string baseColorParam; // the colour parameter driving the base colour; empty when none
    std::string emissiveParam;
    float layerColors[8][3] = {};
    int32_t layerCount = 0; // meaningful entries of layerColors
};

// Static-switch values by switch name; null means every switch keeps its own default.
using MatSwitchOverrides = std::map<std::string, bool>;

// Never fails: whatever cannot be folded keeps its starting value.
MatApproxSurface matGraphApproxSurface(const MaterialGraph& graph, const MatSwitchOverrides* switches);

// Folds one node's value to four constants. False when `depth` is above 32
// (which is also how cycles end), no node has the id, or something upstream
// depends on per-pixel data.
bool approxFoldNode(const MaterialGraph& graph, int nodeId, int depth, float out[4],
                    const MatSwitchOverrides* switches);

// Folds what feeds input `pin` of node `nodeId`, a node of kind `type`: the
// first link's source at `depth`, else the pin's default in all four
// components (0 for a pin the kind does not have).
bool approxFoldInput(const MaterialGraph& graph, int nodeId, MatNodeType type, int pin, int depth,
                     float out[4], const MatSwitchOverrides* switches);

// A Landscape Layer Blend node as the plain average of its layers that fold
// (at depth + 1); false when none does.
bool approxFoldLayerBlend(const MaterialGraph& graph, const MatGraphNode& node, int depth, float out[4],
                          const MatSwitchOverrides* switches);

} // namespace KE
