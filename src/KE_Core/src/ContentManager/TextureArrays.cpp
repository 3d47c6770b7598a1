#include "ContentManager/TextureArrays.h"

#include <algorithm>
#include <bit>

namespace KE {

uint32_t textureBlockBytes(TextureFormat format)
{
    return (static_cast<uint8_t>(format) & 6) == 4 ? 8 : 16;
}

uint64_t textureLevelBytes(uint32_t width, uint32_t height, TextureFormat format)
{
    const uint8_t code = static_cast<uint8_t>(format);
    if (code == 0 || code > 6)
        return uint64_t{width} * height * 4;
    return ((uint64_t{width} + 3) / 4) * ((uint64_t{height} + 3) / 4) * textureBlockBytes(format);
}

uint64_t textureArraySliceBytes(uint32_t width, uint32_t height, uint32_t mipCount, TextureFormat format)
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < mipCount; ++level) {
        if (width == 1 && height == 1) // every level from here on is 1 x 1
            return total + uint64_t{mipCount - level} * textureLevelBytes(1, 1, format);
        total += textureLevelBytes(width, height, format);
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

uint64_t textureArrayOffset(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t layer, uint32_t mip,
                            TextureFormat format)
{
    return uint64_t{layer} * textureArraySliceBytes(width, height, mipCount, format) +
           textureArraySliceBytes(width, height, std::min(mip, mipCount), format);
}

bool textureArrayPayloadValid(const TextureAsset& t)
{
    if (t.channels != 4 || static_cast<uint8_t>(t.format) > 6 || t.width == 0 || t.height == 0 ||
        t.layerCount == 0 || t.mipCount == 0)
        return false;
    const uint64_t slice = textureArraySliceBytes(t.width, t.height, t.mipCount, t.format);
    // A product that overflows cannot equal any payload that fits in memory.
    if (slice != 0 && t.layerCount > UINT64_MAX / slice)
        return false;
    return t.pixels.size() == t.layerCount * slice;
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
    if (t->pixels.size() < uint64_t{w} * h * 4)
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
    const uint64_t level0 = uint64_t{w} * h * 4;
    std::vector<uint8_t> payload;
    payload.reserve(slices.size() * textureArraySliceBytes(w, h, mips, TextureFormat::RGBA8));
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
