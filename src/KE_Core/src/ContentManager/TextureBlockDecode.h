#pragma once
// Processor decoders of the BC1, BC3, BC4 and BC5 block formats into RGBA8,
// for consumers that cannot sample those blocks directly.

#include "ContentManager/TextureAsset.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace KE {

// True for BC3, BC1, BC4 and BC5.
bool textureFormatCpuDecodable(TextureFormat format);

// One BC1 block (8 bytes) into 16 RGBA8 texels, row by row.
void decodeBc1Block(const uint8_t* block, uint8_t outRGBA[64]);
// One BC4 block (8 bytes) into 16 single-channel values, row by row.
void decodeBc4Block(const uint8_t* block, uint8_t outValues[16]);

// One w x h level of blocks into w x h x 4 bytes at `out`. False for a format
// that cannot be decoded, an empty size, missing buffers or too little data.
bool decodeBlockLevelToRGBA8(TextureFormat format, const uint8_t* data, size_t length, uint32_t width,
                             uint32_t height, uint8_t* out);

// Every layer and level of a block-compressed texture into RGBA8. On success
// `out` (which may be `source`) takes the source's record fields and the
// decoded payload; on failure it is unchanged and `reason` (when given) says
// why.
bool decodeTextureToRGBA8(const TextureAsset& source, TextureAsset& out, std::string* reason = nullptr);

} // namespace KE
