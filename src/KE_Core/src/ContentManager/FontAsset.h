#pragma once
// Font asset (type 8): the font file, stored whole, and the size its glyphs are
// baked at.

#include "ContentManager/AssetTypes.h"

#include <cstdint>
#include <vector>

struct FontAsset : RuntimeAsset {
    std::vector<uint8_t> faceData;
    uint32_t pixelSize = 0; // 0 means the baking default of 48
};
