#pragma once
// Size arithmetic of texture payloads (layers one after another, each its mip
// levels largest first), the RGBA8 2 x 2 box filter that makes mip levels, and
// the construction of a texture array from single textures.

#include "ContentManager/TextureAsset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// The sizes below come from file headers, so they can be far beyond 64 bits.
// Such a size is reported as this value instead of wrapping to a small one: no
// payload in memory is that long, so every length check against it fails.
inline constexpr uint64_t kTextureBytesOverflow = UINT64_MAX;

// Bytes of one 4 x 4 block: 8 for BC1 and BC4, 16 for the other block formats.
uint32_t textureBlockBytes(TextureFormat format);
// Bytes of one w x h level; formats above BC5 are sized like RGBA8.
uint64_t textureLevelBytes(uint32_t width, uint32_t height, TextureFormat format);

// Bytes of one layer with `mipCount` levels (0 for no levels).
uint64_t textureArraySliceBytes(uint32_t width, uint32_t height, uint32_t mipCount, TextureFormat format);
// Bytes of `layers` such layers.
uint64_t textureArrayBytes(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t layers,
                           TextureFormat format);
// Byte offset of level `mip` of `layer`; a mip beyond the count is clamped to it.
uint64_t textureArrayOffset(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t layer, uint32_t mip,
                            TextureFormat format);
// Whether the payload is exactly the layers of a 4-channel texture in a known
// format; when it is not, `reason` (when given) says why.
bool textureArrayPayloadValid(const TextureAsset& texture, std::string* reason = nullptr);
// The reason text for a payload of `have` bytes where `need` are required.
std::string texturePayloadMismatch(uint64_t have, uint64_t need);

// The next mip level of a w x h RGBA8 image: max(1, w / 2) x max(1, h / 2),
// each texel the rounded average of a 2 x 2 square (edges clamped). `out` must
// hold the smaller level.
void downsampleRGBA8Box(const uint8_t* in, uint32_t width, uint32_t height, uint8_t* out);

// Stacks the level 0 of every slice into an RGBA8 array, with the full mip
// chain when `generateMips` is set. Null entries are missing slices. On
// failure `out` is unchanged and `reason` (when given) names the first bad
// slice.
bool buildTextureArray(const std::vector<const TextureAsset*>& slices, TextureAsset& out, bool generateMips,
                       std::string* reason = nullptr);

} // namespace KE
