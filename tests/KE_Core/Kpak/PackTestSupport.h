#pragma once
// Asset containers for the pack builder's tests, built with the container
// writer, and a reference BC7 mode 6 decoder to check the encoder against.

#include "ContentManager/AssetTypes.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshChunkTags.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

using Bytes = std::vector<uint8_t>;
using Chunks = std::vector<std::pair<uint32_t, Bytes>>;

inline Bytes metaPayload(KE::AssetType type, KE::UUID id, const std::string& name, const std::string& path,
                         const std::string& source = {})
{
    Bytes out;
    KAsset::Writer::appendU16(out, static_cast<uint16_t>(type));
    KAsset::Writer::appendUUID(out, id);
    KAsset::Writer::appendString(out, name);
    KAsset::Writer::appendString(out, path);
    KAsset::Writer::appendString(out, source);
    return out;
}

// META first (unless `id` is null and no path is given), then the chunks.
inline Bytes container(KE::AssetType type, KE::UUID id, const std::string& path, const Chunks& chunks,
                       const std::string& source = {})
{
    KAsset::Writer w;
    w.addChunk(KAsset::kTagMeta, metaPayload(type, id, "asset", path, source));
    for (const auto& [tag, payload] : chunks)
        w.addChunk(tag, payload.data(), payload.size());
    return w.toBytes(static_cast<uint16_t>(type));
}

inline Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes stringPayload(const std::string& s)
{
    Bytes out;
    KAsset::Writer::appendString(out, s);
    return out;
}

inline Bytes floatsPayload(const std::vector<float>& values)
{
    Bytes out;
    KAsset::Writer::appendVec(out, values);
    return out;
}

inline Bytes textureInfo(uint32_t w, uint32_t h, uint32_t mips = 1, uint8_t format = 0, uint32_t layers = 1,
                         uint32_t channels = 4)
{
    Bytes out;
    KAsset::Writer::appendU32(out, w);
    KAsset::Writer::appendU32(out, h);
    KAsset::Writer::appendU32(out, channels);
    KAsset::Writer::appendU32(out, mips);
    KAsset::Writer::appendU8(out, format);
    KAsset::Writer::appendU8(out, 1);
    if (layers > 1)
        KAsset::Writer::appendU32(out, layers);
    return out;
}

// A smooth diagonal RGBA gradient (colours on one line, as the BC1 colour
// blocks need), alpha falling from top to bottom, each layer a bit bluer.
inline Bytes gradient(uint32_t w, uint32_t h, uint32_t layers = 1)
{
    Bytes out;
    const uint32_t span = w + h > 2 ? w + h - 2 : 1;
    for (uint32_t l = 0; l < layers; ++l)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t t = (x + y) * 255 / span;
                out.push_back(static_cast<uint8_t>(t));
                out.push_back(static_cast<uint8_t>(255 - t));
                out.push_back(static_cast<uint8_t>(t / 2 + l * 20));
                out.push_back(static_cast<uint8_t>(255 - y * 16));
            }
    return out;
}

inline Bytes textureImage(KE::UUID id, uint32_t w, uint32_t h, const Bytes& pixels, uint32_t mips = 1,
                          uint8_t format = 0, uint32_t layers = 1)
{
    return container(
        KE::AssetType::Texture, id, "",
        {{KAsset::kTagTextureInfo, textureInfo(w, h, mips, format, layers)}, {KAsset::kTagPixels, pixels}});
}

// The payload of the first chunk with `tag`; empty when there is none.
inline Bytes chunkOf(const Bytes& image, uint32_t tag, bool* found = nullptr)
{
    KAsset::Reader r;
    const bool open = r.openData(image);
    const KAsset::Reader::Chunk* c = open ? r.find(tag) : nullptr;
    if (found)
        *found = c != nullptr;
    return c ? c->data : Bytes();
}

inline std::vector<uint32_t> tagsOf(const Bytes& image)
{
    KAsset::Reader r;
    std::vector<uint32_t> tags;
    if (r.openData(image))
        for (const auto& c : r.chunks)
            tags.push_back(c.tag);
    return tags;
}

// Reference decoder of a BC7 mode 6 block into 16 RGBA8 texels; false for other modes.
inline bool decodeBc7Mode6(const uint8_t* block, uint8_t out[64])
{
    int pos = 0;
    auto bits = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos)
            v |= static_cast<uint32_t>(block[pos >> 3] >> (pos & 7) & 1) << i;
        return v;
    };
    if (bits(7) != 0x40)
        return false;
    uint32_t e[2][4];
    for (int c = 0; c < 4; ++c) {
        e[0][c] = bits(7);
        e[1][c] = bits(7);
    }
    const uint32_t p0 = bits(1), p1 = bits(1);
    static const int w[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
    for (int t = 0; t < 16; ++t) {
        const uint32_t index = bits(t == 0 ? 3 : 4);
        for (int c = 0; c < 4; ++c) {
            const uint32_t a = e[0][c] << 1 | p0, b = e[1][c] << 1 | p1;
            out[t * 4 + c] = static_cast<uint8_t>(((64 - w[index]) * a + w[index] * b + 32) >> 6);
        }
    }
    return true;
}

} // namespace ke::test
