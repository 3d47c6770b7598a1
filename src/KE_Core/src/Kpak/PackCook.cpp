#include "Kpak/PackCook.h"

#include "ContentManager/AssetTypes.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshChunkTags.h"

#include <algorithm>
#include <cstring>

namespace Kpak {

namespace {

using KAsset::Bytes;
using KAsset::Reader;
using KAsset::Writer;

// A u64 count of floats that fits its payload and holds at least one, or null.
struct FloatStream {
    const uint8_t* data = nullptr;
    uint64_t count = 0;

    float at(uint64_t i) const
    {
        float v;
        std::memcpy(&v, data + i * 4, 4);
        return v;
    }
};

FloatStream floatStream(const Reader::Chunk* chunk)
{
    if (!chunk || chunk->data.size() < 8)
        return {};
    uint64_t offset = 0, count = 0;
    Reader::readU64(chunk->data, offset, count);
    if (count < 1 || count > (chunk->data.size() - 8) / 4)
        return {};
    return {chunk->data.data() + 8, count};
}

const Reader::Chunk* lastChunk(const Reader& reader, uint32_t tag)
{
    const Reader::Chunk* found = nullptr;
    for (const Reader::Chunk& chunk : reader.chunks)
        if (chunk.tag == tag)
            found = &chunk;
    return found;
}

// Empty when the mesh has no usable positions.
Bytes cookStaticMesh(const Reader& reader)
{
    const FloatStream positions = floatStream(lastChunk(reader, KAsset::kTagPositions));
    if (!positions.data || positions.count % 3 != 0 || positions.count / 3 > UINT32_MAX)
        return {};
    const FloatStream normals = floatStream(lastChunk(reader, KAsset::kTagNormals));
    const FloatStream uvs = floatStream(lastChunk(reader, KAsset::kTagUVs));
    const uint64_t vertices = positions.count / 3;

    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    std::vector<float> interleaved;
    interleaved.reserve(vertices * 8);
    for (uint64_t i = 0; i < vertices; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float p = positions.at(3 * i + c);
            lo[c] = std::min(lo[c], p);
            hi[c] = std::max(hi[c], p);
            interleaved.push_back(p);
        }
        for (int c = 0; c < 3; ++c)
            interleaved.push_back(normals.count > 3 * i + 2 ? normals.at(3 * i + c) : 0.0f);
        for (int c = 0; c < 2; ++c)
            interleaved.push_back(uvs.count > 2 * i + 1 ? uvs.at(2 * i + c) : 0.0f);
    }

    Bytes vbo;
    vbo.reserve(36 + interleaved.size() * 4);
    Writer::appendU32(vbo, static_cast<uint32_t>(vertices));
    for (float v : lo)
        Writer::appendFloat(vbo, v);
    for (float v : hi)
        Writer::appendFloat(vbo, v);
    Writer::appendVec(vbo, interleaved);

    Writer out;
    for (const Reader::Chunk& chunk : reader.chunks)
        if (chunk.tag != KAsset::kTagPositions && chunk.tag != KAsset::kTagNormals &&
            chunk.tag != KAsset::kTagUVs)
            out.addChunk(chunk.tag, chunk.data.data(), chunk.data.size());
    out.addChunk(KAsset::kTagInterleavedVertices, std::move(vbo));
    return out.toBytes(reader.header.assetType);
}

} // namespace

std::vector<uint8_t> cookAssetForPack(const std::vector<uint8_t>& bytes, const PackSettings& settings)
{
    Reader reader;
    if (!reader.openData(bytes))
        return bytes;
    Bytes cooked;
    if (reader.header.assetType == static_cast<uint16_t>(KE::AssetType::StaticMesh))
        cooked = cookStaticMesh(reader);
    else if (reader.header.assetType == static_cast<uint16_t>(KE::AssetType::Texture))
        cooked = detail::cookTexture(reader, settings);
    return cooked.empty() ? bytes : cooked;
}

} // namespace Kpak
