#include "Kpak/TextureBlockEncoder.h"

#include "ContentManager/TextureArrays.h"

#include <astcenc.h>
#include <bc7enc.h>
#include <stb/stb_dxt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace Kpak {

namespace {

// The 4 x 4 block at block coordinates (bx, by), edges clamped.
void gatherBlock(const uint8_t* level, uint32_t w, uint32_t h, uint32_t bx, uint32_t by, uint8_t out[64])
{
    for (uint32_t y = 0; y < 4; ++y) {
        const uint64_t row = std::min(by * 4 + y, h - 1);
        for (uint32_t x = 0; x < 4; ++x) {
            const uint64_t column = std::min(bx * 4 + x, w - 1);
            std::memcpy(out + (y * 4 + x) * 4, level + (row * w + column) * 4, 4);
        }
    }
}

bc7enc_compress_block_params bc7Params(uint8_t quality)
{
    static std::once_flag once;
    std::call_once(once, bc7enc_compress_block_init);
    bc7enc_compress_block_params params;
    bc7enc_compress_block_params_init(&params);
    params.m_max_partitions = quality == 0 ? 16 : 64;
    params.m_uber_level = quality >= 2 ? 1 : 0;
    return params;
}

// Codes 2 to 6, block by block.
bool encodeBlocks(const uint8_t* level, uint32_t w, uint32_t h, uint8_t format, uint8_t quality,
                  std::vector<uint8_t>& out)
{
    const uint32_t blockBytes = KE::textureBlockBytes(static_cast<TextureFormat>(format));
    const uint32_t blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
    const bc7enc_compress_block_params params =
        format == 2 ? bc7Params(quality) : bc7enc_compress_block_params{};
    const int dxtMode = quality != 0 ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL;
    size_t at = out.size();
    out.resize(at + uint64_t{blocksX} * blocksY * blockBytes);
    uint8_t texels[64], red[16], green[16];
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx, at += blockBytes) {
            gatherBlock(level, w, h, bx, by, texels);
            uint8_t* dst = out.data() + at;
            for (int i = 0; i < 16; ++i) {
                red[i] = texels[i * 4];
                green[i] = texels[i * 4 + 1];
            }
            switch (format) {
            case 2:
                bc7enc_compress_block(dst, texels, &params);
                break;
            case 3:
            case 4:
                stb_compress_dxt_block(dst, texels, format == 3 ? 1 : 0, dxtMode);
                break;
            case 5:
                stb_compress_bc4_block(dst, red);
                break;
            default:
                stb_compress_bc4_block(dst, red);
                stb_compress_bc4_block(dst + 8, green);
                break;
            }
        }
    return true;
}

struct AstcContextDeleter {
    void operator()(astcenc_context* context) const { astcenc_context_free(context); }
};

// One level through astc-encoder, with a fresh single-thread context. The
// level is padded to whole blocks first, repeating its edges like the other
// formats.
bool encodeAstc(const uint8_t* level, uint32_t w, uint32_t h, uint8_t quality, std::vector<uint8_t>& out)
{
    const float preset = quality == 0 ? 10.0f : quality == 1 ? 60.0f : 98.0f;
    astcenc_config config;
    if (astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, preset, 0, &config) != ASTCENC_SUCCESS)
        return false;
    astcenc_context* raw = nullptr;
    if (astcenc_context_alloc(&config, 1, &raw) != ASTCENC_SUCCESS)
        return false;
    const std::unique_ptr<astcenc_context, AstcContextDeleter> context(raw);

    const uint32_t blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
    const uint32_t pw = blocksX * 4, ph = blocksY * 4;
    std::vector<uint8_t> padded(uint64_t{pw} * ph * 4);
    for (uint32_t y = 0; y < ph; ++y)
        for (uint32_t x = 0; x < pw; ++x)
            std::memcpy(padded.data() + (uint64_t{y} * pw + x) * 4,
                        level + (uint64_t{std::min(y, h - 1)} * w + std::min(x, w - 1)) * 4, 4);
    void* slices[1] = {padded.data()};
    astcenc_image image{pw, ph, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const size_t at = out.size();
    const size_t bytes = uint64_t{blocksX} * blocksY * 16;
    out.resize(at + bytes);
    if (astcenc_compress_image(context.get(), &image, &swizzle, out.data() + at, bytes, 0) !=
        ASTCENC_SUCCESS) {
        out.resize(at);
        return false;
    }
    return true;
}

} // namespace

bool TextureBlockEncoder::encode(const std::vector<uint8_t>& pixels, uint32_t layers, uint32_t mips,
                                 std::vector<uint8_t>& out) const
{
    if (format < 1 || format > 6)
        return false;
    if (layers == 0 || mips == 0)
        return true;
    if (width == 0 || height == 0)
        return false;
    if (pixels.size() < KE::textureArrayBytes(width, height, mips, layers, TextureFormat::RGBA8))
        return false;
    std::vector<uint8_t> encoded;
    const uint8_t* level = pixels.data();
    for (uint32_t layer = 0; layer < layers; ++layer) {
        uint32_t w = width, h = height;
        for (uint32_t mip = 0; mip < mips; ++mip) {
            const bool ok = format == 1 ? encodeAstc(level, w, h, quality, encoded)
                                        : encodeBlocks(level, w, h, format, quality, encoded);
            if (!ok)
                return false;
            level += KE::textureLevelBytes(w, h, TextureFormat::RGBA8);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    out.insert(out.end(), encoded.begin(), encoded.end());
    return true;
}

} // namespace Kpak
