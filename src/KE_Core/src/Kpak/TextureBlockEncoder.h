#pragma once
// Block compression of RGBA8 texture levels for cooked archives: ASTC 4x4
// (astc-encoder), BC7 (bc7enc) and BC1, BC3, BC4 and BC5 (stb_dxt).

#include <cstdint>
#include <vector>

namespace Kpak {

struct TextureBlockEncoder {
    uint32_t width = 0; // of level 0
    uint32_t height = 0;
    uint8_t format = 0;  // TextureFormat code, 1 to 6
    uint8_t quality = 0; // 0 fast, 1 medium, 2 and above thorough

    // Encodes every level of every layer of `pixels` (layers one after another,
    // each its RGBA8 levels largest first) and appends the blocks to `out` in
    // the same order. Blocks past an edge repeat the last column and row.
    // False for an unknown format, an empty level, too few pixels or an encoder
    // error; true with nothing appended when `layers` or `mips` is 0.
    bool encode(const std::vector<uint8_t>& pixels, uint32_t layers, uint32_t mips,
                std::vector<uint8_t>& out) const;
};

} // namespace Kpak
