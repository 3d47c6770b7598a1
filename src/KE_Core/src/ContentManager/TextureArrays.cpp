#include "ContentManager/TextureArrays.h"

#include <algorithm>
#include <bit>

namespace KE {

namespace {

// a x b, or the overflow marker when it does not fit (which also absorbs an
// operand that is already the marker).
uint64_t mulBytes(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kTextureBytesOverflow : product;
}

uint64_t addBytes(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kTextureBytesOverflow : sum;
}

} // namespace

uint32_t textureBlockBytes(TextureFormat format)
{
    return (static_cast<uint8_t>(format) & 6) == 4 ? 8 : 16;
}

uint64_t textureLevelBytes(uint32_t width, uint32_t height, TextureFormat format)
{
    const uint8_t code = static_cast<uint8_t>(format);
    if (code == 0 || code > 6)
        return mulBytes(mulBytes(width, height), 4);
    return mulBytes(mulBytes((uint64_t{width} + 3) / 4, (uint64_t{height} + 3) / 4),
                    textureBlockBytes(format));
}

uint64_t textureArraySliceBytes(uint32_t width, uint32_t height, uint32_t mipCount, TextureFormat format)
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < mipCount; ++level) {
        if (width == 1 && height == 1) // every level from here on is 1 x 1
            return addBytes(total, mulBytes(mipCount - level, textureLevelBytes(1, 1, format)));
        total = addBytes(total, textureLevelBytes(width, height, format));
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

uint64_t textureArrayBytes(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t layers,
                           TextureFormat format)
{
    return mulBytes(layers, textureArraySliceBytes(width, height, mipCount, format));
}

uint64_t textureArrayOffset(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t layer, uint32_t mip,
                            TextureFormat format)
{
    return addBytes(textureArrayBytes(width, height, mipCount, layer, format),
                    textureArraySliceBytes(width, height, std::min(mip, mipCount), format));
}

std::string texturePayloadMismatch(uint64_t have, uint64_t need)
{
    if (need == kTextureBytesOverflow)
        return "size does not fit in 64 bits";
    return "payload is " + std::to_string(have) + " bytes, its layers take " + std::to_string(need);
}

bool textureArrayPayloadValid(const TextureAsset& t, std::string* reason)
{
    auto fail = [reason](std::string text) {
        if (reason)
            *reason = std::move(text);
        return false;
    };
    if (t.channels != 4)
        return fail("not 4 channels");
    if (static_cast<uint8_t>(t.format) > 6)
        return fail("unknown format");
    if (t.width == 0 || t.height == 0 || t.layerCount == 0 || t.mipCount == 0)
        return fail("empty size, layer or mip count");
    const uint64_t need = textureArrayBytes(t.width, t.height, t.mipCount, t.layerCount, t.format);
    if (t.pixels.size() != need)
        return fail(texturePayloadMismatch(t.pixels.size(), need));
    return true;
}

void downsampleRGBA8Box(const uint8_t* in, uint32_t w, uint32_t h, uint8_t* out)
{
    const uint32_t nw = std::max(1u, w / 2);
    const uint32_t nh = std::max(1u, h / 2);
    for (uint32_t y = 0; y < nh; ++y) {
        const uint64_t r0 = std::min(2 * y, h - 1), r1 = std::min(2 * y + 1, h - 1);
        for (uint32_t x = 0; x < nw; ++x) {
            const uint64_t c0 = std::min(2 * x, w - 1), c1 = std::min(2 * x + 1, w - 1);
            const uint8_t* a = in + (r0 * w + c0) * 4;
            const uint8_t* b = in + (r0 * w + c1) * 4;
            const uint8_t* c = in + (r1 * w + c0) * 4;
            const uint8_t* d = in + (r1 * w + c1) * 4;
            uint8_t* o = out + (uint64_t{y} * nw + x) * 4;
            for (int ch = 0; ch < 4; ++ch)
                o[ch] = static_cast<uint8_t>((a[ch] + b[ch] + c[ch] + d[ch] + 2) / 4);
        }
    }
}

namespace {

// Why slice `t` cannot join an array of W x H, or null when it can.
const char* sliceProblem(const TextureAsset* t, uint32_t w, uint32_t h)
{
    if (!t)
        return "missing";
    if (t->channels != 4 || t->format != TextureFormat::RGBA8)
        return "not RGBA8";
    if (t->layerCount > 1)
        return "is itself an array";
    if (t->width != w || t->height != h)
        return "size differs from slice 0";
    if (t->pixels.size() < textureLevelBytes(w, h, TextureFormat::RGBA8))
        return "truncated";
    return nullptr;
}

} // namespace

bool buildTextureArray(const std::vector<const TextureAsset*>& slices, TextureAsset& out, bool generateMips,
                       std::string* reason)
{
    auto fail = [reason](std::string text) {
        if (reason)
            *reason = std::move(text);
        return false;
    };
    if (slices.empty())
        return fail("no slices");
    if (!slices[0])
        return fail("slice 0 missing");
    const uint32_t w = slices[0]->width;
    const uint32_t h = slices[0]->height;
    for (size_t i = 0; i < slices.size(); ++i)
        if (const char* problem = sliceProblem(slices[i], w, h))
            return fail("slice " + std::to_string(i) + ": " + problem);

    const uint32_t mips = generateMips && (w >= 2 || h >= 2) ? std::bit_width(std::max(w, h)) : 1;
    // Every slice holds its level 0, so these sizes are real and in range.
    const uint64_t level0 = textureLevelBytes(w, h, TextureFormat::RGBA8);
    std::vector<uint8_t> payload;
    payload.reserve(
        textureArrayBytes(w, h, mips, static_cast<uint32_t>(slices.size()), TextureFormat::RGBA8));
    for (const TextureAsset* slice : slices) {
        size_t prev = payload.size();
        payload.insert(payload.end(), slice->pixels.begin(), slice->pixels.begin() + level0);
        uint32_t lw = w, lh = h;
        for (uint32_t level = 1; level < mips; ++level) {
            const size_t at = payload.size();
            payload.resize(
                at + textureLevelBytes(std::max(1u, lw / 2), std::max(1u, lh / 2), TextureFormat::RGBA8));
            downsampleRGBA8Box(payload.data() + prev, lw, lh, payload.data() + at);
            prev = at;
            lw = std::max(1u, lw / 2);
            lh = std::max(1u, lh / 2);
        }
    }

    out.width = w;
    out.height = h;
    out.channels = 4;
    out.format = TextureFormat::RGBA8;
    out.srgb = slices[0]->srgb;
    out.mipCount = mips;
    out.layerCount = static_cast<uint32_t>(slices.size());
    out.pixels = std::move(payload);
    return true;
}

} // namespace KE
