#pragma once
// Ids of the built-in assets every content manager registers at construction
// (and again after forgetting a project's content), and the rule that turns an
// icon's coverage mask into its editor billboard texture.

#include "Platform/UUID.h"

#include <cstdint>
#include <vector>

namespace KE {

inline constexpr UUID kDefaultCubeMeshId{1, 1};
inline constexpr UUID kDefaultMaterialId{3, 1};
inline constexpr UUID kDefaultTerrainMaterialId{5, 1};
inline constexpr UUID kDefaultLayer0WeightTextureId{8, 1};

inline constexpr int kEditorIconSize = 64;

// RGBA pixels of an editor icon texture from a 64 x 64 coverage mask (rows top
// down): flipped upside down, grey brightened to at least 20, and alpha given a
// soft outline (up to 217) around the shape.
std::vector<uint8_t> editorIconPixels(const std::vector<uint8_t>& mask);

} // namespace KE
