#pragma once
// Texture asset record (type 3).

#include "ContentManager/AssetTypes.h"

#include <cstdint>
#include <vector>

// Pixel encodings. The block formats use 4x4 texel blocks of 8 bytes (BC1,
// BC4) or 16 bytes (ASTC 4x4, BC7, BC3, BC5). Values read from files outside
// this list are kept as they are.
enum class TextureFormat : uint8_t {
    RGBA8 = 0,
    ASTC4x4 = 1,
    BC7 = 2,
    BC3 = 3,
    BC1 = 4,
    BC4 = 5,
    BC5 = 6,
};

struct TextureAsset : RuntimeAsset {
    // Every layer in turn, each its mip chain from level 0; each level halves
    // width and height, never below 1.
    std::vector<uint8_t> pixels;
    uint32_t width = 0; // of mip level 0
    uint32_t height = 0;
    uint32_t channels = 0; // 4 for every format above
    uint32_t mipCount = 1; // per layer
    TextureFormat format = TextureFormat::RGBA8;
    bool srgb = false;
    uint32_t layerCount = 1;
};
