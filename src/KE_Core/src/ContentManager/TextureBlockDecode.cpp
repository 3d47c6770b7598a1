#include "ContentManager/TextureBlockDecode.h"

#include "ContentManager/TextureArrays.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace KE {

bool textureFormatCpuDecodable(TextureFormat format)
{
    const uint8_t code = static_cast<uint8_t>(format);
    return code >= 3 && code <= 6;
}

void decodeBc1Block(const uint8_t* block, uint8_t out[64])
{
    const uint32_t c0 = block[0] | block[1] << 8;
    const uint32_t c1 = block[2] | block[3] << 8;
    uint8_t palette[4][4];
    auto widen = [](uint32_t c, uint8_t* rgba) {
        const uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
        rgba[0] = static_cast<uint8_t>(r << 3 | r >> 2);
        rgba[1] = static_cast<uint8_t>(g << 2 | g >> 4);
        rgba[2] = static_cast<uint8_t>(b << 3 | b >> 2);
        rgba[3] = 255;
    };
    widen(c0, palette[0]);
    widen(c1, palette[1]);
    for (int ch = 0; ch < 3; ++ch) {
        const int a = palette[0][ch], b = palette[1][ch];
        if (c0 > c1) {
            palette[2][ch] = static_cast<uint8_t>((2 * a + b) / 3);
            palette[3][ch] = static_cast<uint8_t>((a + 2 * b) / 3);
        } else {
            palette[2][ch] = static_cast<uint8_t>((a + b) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = c0 > c1 ? 255 : 0;
    const uint32_t bits = block[4] | block[5] << 8 | block[6] << 16 | static_cast<uint32_t>(block[7]) << 24;
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + i * 4, palette[bits >> (2 * i) & 3], 4);
}

void decodeBc4Block(const uint8_t* block, uint8_t out[16])
{
    const int a0 = block[0], a1 = block[1];
    uint8_t palette[8] = {block[0], block[1]};
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            palette[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (int i = 1; i <= 4; ++i)
            palette[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[bits >> (3 * i) & 7];
}

namespace {

// One block of `format` into 16 RGBA8 texels.
void decodeBlock(TextureFormat format, const uint8_t* block, uint8_t texels[64])
{
    uint8_t a[16], b[16];
    switch (format) {
    case TextureFormat::BC1:
        decodeBc1Block(block, texels);
        break;
    case TextureFormat::BC3:
        decodeBc1Block(block + 8, texels);
        decodeBc4Block(block, a);
        for (int i = 0; i < 16; ++i)
            texels[i * 4 + 3] = a[i];
        break;
    case TextureFormat::BC4:
        decodeBc4Block(block, a);
        for (int i = 0; i < 16; ++i) {
            const uint8_t texel[4] = {a[i], 0, 0, 255};
            std::memcpy(texels + i * 4, texel, 4);
        }
        break;
    default: // BC5
        decodeBc4Block(block, a);
        decodeBc4Block(block + 8, b);
        for (int i = 0; i < 16; ++i) {
            const uint8_t texel[4] = {a[i], b[i], 0, 255};
            std::memcpy(texels + i * 4, texel, 4);
        }
        break;
    }
}

} // namespace

bool decodeBlockLevelToRGBA8(TextureFormat format, const uint8_t* data, size_t length, uint32_t width,
                             uint32_t height, uint8_t* out)
{
    if (!textureFormatCpuDecodable(format) || width == 0 || height == 0 || !data || !out)
        return false;
    if (length < textureLevelBytes(width, height, format))
        return false;
    const uint32_t blockBytes = textureBlockBytes(format);
    const uint32_t blocksX = width / 4 + (width % 4 != 0), blocksY = height / 4 + (height % 4 != 0);
    uint8_t texels[64];
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            decodeBlock(format, data + (uint64_t{by} * blocksX + bx) * blockBytes, texels);
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                const uint32_t columns = std::min(4u, width - bx * 4);
                std::memcpy(out + ((uint64_t{by} * 4 + y) * width + bx * 4) * 4, texels + y * 16,
                            columns * 4);
            }
        }
    return true;
}

bool decodeTextureToRGBA8(const TextureAsset& source, TextureAsset& out, std::string* reason)
{
    auto fail = [reason](std::string text) {
        if (reason)
            *reason = std::move(text);
        return false;
    };
    if (!textureFormatCpuDecodable(source.format))
        return fail("format cannot be decoded");
    if (source.channels != 4)
        return fail("not 4 channels");
    if (source.width == 0 || source.height == 0)
        return fail("empty size");
    const uint32_t mips = std::max(1u, source.mipCount);
    const uint32_t layers = std::max(1u, source.layerCount);
    const uint64_t need = textureArrayBytes(source.width, source.height, mips, layers, source.format);
    if (source.pixels.size() < need)
        return fail(texturePayloadMismatch(source.pixels.size(), need));
    const uint64_t decodedBytes =
        textureArrayBytes(source.width, source.height, mips, layers, TextureFormat::RGBA8);

    std::vector<uint8_t> decoded;
    if (decodedBytes > decoded.max_size())
        return fail("decoded size does not fit in memory");
    try {
        decoded.assign(decodedBytes, 0);
    } catch (const std::bad_alloc&) {
        return fail("out of memory for " + std::to_string(decodedBytes) + " decoded bytes");
    }
    const uint8_t* src = source.pixels.data();
    uint8_t* dst = decoded.data();
    for (uint32_t layer = 0; layer < layers; ++layer) {
        uint32_t w = source.width, h = source.height;
        for (uint32_t level = 0; level < mips; ++level) {
            const uint64_t srcBytes = textureLevelBytes(w, h, source.format);
            if (!decodeBlockLevelToRGBA8(source.format, src, srcBytes, w, h, dst))
                return fail("level " + std::to_string(level) + " of layer " + std::to_string(layer) +
                            " does not decode");
            src += srcBytes;
            dst += textureLevelBytes(w, h, TextureFormat::RGBA8);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }

    if (&out != &source)
        static_cast<RuntimeAsset&>(out) = static_cast<const RuntimeAsset&>(source);
    out.width = source.width;
    out.height = source.height;
    out.srgb = source.srgb;
    out.format = TextureFormat::RGBA8;
    out.channels = 4;
    out.mipCount = mips;
    out.layerCount = layers;
    out.pixels = std::move(decoded); // last: `source` may be `out`
    return true;
}

} // namespace KE
