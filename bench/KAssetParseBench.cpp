// .kasset parse rate of the two heaviest asset kinds: a 50,000-vertex static
// mesh (separate streams and the cooked interleaved form) and a 1024x1024
// RGBA8 texture with its full mip chain. Each iteration opens the image from
// memory and decodes it into a fresh record, as loading does after the read.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshFamilyDecode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kGrid = 224; // 224 x 224 = 50,176 vertices

// A displaced grid: positions, normals and UVs per vertex, two triangles per cell.
StaticMeshAsset gridMesh(bool interleaved)
{
    StaticMeshAsset mesh;
    mesh.type = KE::AssetType::StaticMesh;
    mesh.name = "Terrain";
    mesh.path = "Meshes/Terrain.kasset";
    mesh.materialPath = "Materials/Ground.kasset";
    for (uint32_t y = 0; y < kGrid; ++y) {
        for (uint32_t x = 0; x < kGrid; ++x) {
            const float u = float(x) / (kGrid - 1), v = float(y) / (kGrid - 1);
            const float p[3] = {u * 100.0f, std::sin(u * 9.0f) * std::cos(v * 7.0f), v * 100.0f};
            const float n[3] = {0.0f, 1.0f, 0.0f};
            const float t[2] = {u, v};
            if (interleaved) {
                mesh.vertexData.insert(mesh.vertexData.end(), p, p + 3);
                mesh.vertexData.insert(mesh.vertexData.end(), n, n + 3);
                mesh.vertexData.insert(mesh.vertexData.end(), t, t + 2);
            } else {
                mesh.positions.insert(mesh.positions.end(), p, p + 3);
                mesh.normals.insert(mesh.normals.end(), n, n + 3);
                mesh.uvs.insert(mesh.uvs.end(), t, t + 2);
            }
        }
    }
    for (uint32_t y = 0; y + 1 < kGrid; ++y) {
        for (uint32_t x = 0; x + 1 < kGrid; ++x) {
            const uint32_t i = y * kGrid + x;
            mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + kGrid, i + 1, i + kGrid + 1, i + kGrid});
        }
    }
    mesh.sections = {KE::MeshSection{0, static_cast<uint32_t>(mesh.indices.size()), mesh.materialPath, {}}};
    mesh.interleaved = interleaved;
    mesh.vertexCount = interleaved ? kGrid * kGrid : 0;
    mesh.boundsMin = {0, -1, 0};
    mesh.boundsMax = {100, 1, 100};
    return mesh;
}

TextureAsset mippedTexture()
{
    TextureAsset texture;
    texture.type = KE::AssetType::Texture;
    texture.name = "Albedo";
    texture.path = "Textures/Albedo.kasset";
    texture.width = texture.height = 1024;
    texture.channels = 4;
    texture.srgb = true;
    uint32_t mips = 0;
    for (uint32_t size = 1024; size >= 1; size /= 2, ++mips)
        texture.pixels.resize(texture.pixels.size() + size_t(size) * size * 4, uint8_t(mips * 31));
    texture.mipCount = mips;
    return texture;
}

KAsset::Bytes imageOf(const RuntimeAsset& asset)
{
    KAsset::Writer writer;
    encodeAssetChunks(asset, writer);
    return writer.toBytes(static_cast<uint16_t>(asset.type));
}

template <class Record, void (*Decode)(const KAsset::Reader&, Record&)>
void parse(benchmark::State& state, const KAsset::Bytes& image)
{
    for (auto _ : state) {
        KAsset::Reader reader;
        if (!reader.openData(image)) {
            state.SkipWithError("the image did not open");
            return;
        }
        Record record;
        record.path = "Bench/Asset.kasset";
        Decode(reader, record);
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.SetItemsProcessed(int64_t(state.iterations())); // assets per second
    state.counters["imageMB"] = double(image.size()) / (1024.0 * 1024.0);
}

void BM_KAssetParseStaticMesh(benchmark::State& state)
{
    static const KAsset::Bytes image = imageOf(gridMesh(false));
    parse<StaticMeshAsset, KE::AssetChunks::decodeStaticMesh>(state, image);
}
BENCHMARK(BM_KAssetParseStaticMesh)->Unit(benchmark::kMillisecond);

void BM_KAssetParseStaticMeshInterleaved(benchmark::State& state)
{
    static const KAsset::Bytes image = imageOf(gridMesh(true));
    parse<StaticMeshAsset, KE::AssetChunks::decodeStaticMesh>(state, image);
}
BENCHMARK(BM_KAssetParseStaticMeshInterleaved)->Unit(benchmark::kMillisecond);

void BM_KAssetParseTexture1024Mipped(benchmark::State& state)
{
    static const KAsset::Bytes image = imageOf(mippedTexture());
    parse<TextureAsset, KE::AssetChunks::decodeTexture>(state, image);
}
BENCHMARK(BM_KAssetParseTexture1024Mipped)->Unit(benchmark::kMillisecond);

} // namespace
