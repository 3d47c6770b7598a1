// Texture cooking: single RGBA8 textures get their mip chain and then, when a
// block format is chosen, blocks; RGBA8 texture arrays may be compressed as
// they are.

#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/TextureArrays.h"
#include "Kpak/PackCook.h"
#include "Kpak/TextureBlockEncoder.h"

#include <algorithm>

namespace Kpak::detail {

namespace {

using KAsset::Bytes;
using KAsset::Reader;
using KAsset::Writer;

struct TextureInfo {
    uint32_t width = 0, height = 0, channels = 0;
    uint32_t mips = 1; // as stored; absent counts as 1
    uint8_t format = 0;
    bool srgb = false;
    uint32_t layers = 1;
};

bool readInfo(const Bytes& payload, TextureInfo& info)
{
    uint64_t at = 0;
    if (!KAsset::readTextureHeader(payload, at, info.width, info.height, info.channels))
        return false;
    uint8_t srgb = 0;
    if (!Reader::readU32(payload, at, info.mips) || !Reader::readU8(payload, at, info.format) ||
        !Reader::readU8(payload, at, srgb))
        return true;
    info.srgb = srgb != 0;
    if (!Reader::readU32(payload, at, info.layers) || info.layers < 2)
        info.layers = 1;
    return true;
}

Bytes encodeInfo(const TextureInfo& info)
{
    Bytes out;
    Writer::appendU32(out, info.width);
    Writer::appendU32(out, info.height);
    Writer::appendU32(out, info.channels);
    Writer::appendU32(out, info.mips);
    Writer::appendU8(out, info.format);
    Writer::appendU8(out, info.srgb ? 1 : 0);
    if (info.layers >= 2)
        Writer::appendU32(out, info.layers);
    return out;
}

// Level 0 followed by every smaller level down to 1 x 1; returns the level count.
uint32_t appendMipChain(Bytes& pixels, uint32_t w, uint32_t h)
{
    uint32_t levels = 1;
    size_t previous = 0;
    while (w > 1 || h > 1) {
        const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        const size_t at = pixels.size();
        pixels.resize(at + uint64_t{nw} * nh * 4);
        KE::downsampleRGBA8Box(pixels.data() + previous, w, h, pixels.data() + at);
        previous = at;
        w = nw;
        h = nh;
        ++levels;
    }
    return levels;
}

bool cookSingle(TextureInfo& info, const Bytes& source, Bytes& pixels, const PackSettings& settings)
{
    if (info.channels != 4 || info.format != 0 || info.width < 2 || info.height < 2 || info.mips >= 2 ||
        source.size() != KE::textureLevelBytes(info.width, info.height, TextureFormat::RGBA8))
        return false;
    pixels = source;
    info.mips = appendMipChain(pixels, info.width, info.height);
    if (settings.textureFormat != 0) {
        const TextureBlockEncoder encoder{info.width, info.height, settings.textureFormat,
                                          settings.textureQuality};
        Bytes blocks;
        if (encoder.encode(pixels, 1, info.mips, blocks)) {
            pixels = std::move(blocks);
            info.format = settings.textureFormat;
        }
    }
    return true;
}

bool cookArray(TextureInfo& info, const Bytes& source, Bytes& pixels, const PackSettings& settings)
{
    if (!settings.cookTextureArrays || settings.textureFormat == 0 || info.format != 0 ||
        info.channels != 4 || info.width == 0 || info.height == 0)
        return false;
    const uint32_t mips = std::max(1u, info.mips);
    if (source.size() !=
        KE::textureArrayBytes(info.width, info.height, mips, info.layers, TextureFormat::RGBA8))
        return false;
    const TextureBlockEncoder encoder{info.width, info.height, settings.textureFormat,
                                      settings.textureQuality};
    if (!encoder.encode(source, info.layers, mips, pixels))
        return false;
    info.mips = mips;
    info.format = settings.textureFormat;
    return true;
}

} // namespace

Bytes cookTexture(const Reader& reader, const PackSettings& settings)
{
    const Reader::Chunk* infoChunk = reader.find(KAsset::kTagTextureInfo);
    const Reader::Chunk* pixelChunk = reader.find(KAsset::kTagPixels);
    TextureInfo info;
    if (!infoChunk || !pixelChunk || !readInfo(infoChunk->data, info))
        return {};
    Bytes pixels;
    const bool cooked = info.layers >= 2 ? cookArray(info, pixelChunk->data, pixels, settings)
                                         : cookSingle(info, pixelChunk->data, pixels, settings);
    if (!cooked)
        return {};

    Writer out;
    for (const Reader::Chunk& chunk : reader.chunks) {
        if (&chunk == infoChunk)
            out.addChunk(chunk.tag, encodeInfo(info));
        else if (&chunk == pixelChunk)
            out.addChunk(chunk.tag, std::move(pixels));
        else
            out.addChunk(chunk.tag, chunk.data.data(), chunk.data.size());
    }
    return out.toBytes(reader.header.assetType);
}

} // namespace Kpak::detail
