#pragma once
// A landscape (`TerrainComponent`) and the markers of the entities the
// terrain systems generate under it. Generated entities are never stored in
// scenes: loading removes any a file carried and the terrain rebuilds them.

#include "KestrixScene/Components/TerrainWater.h"
#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One landscape centred on its entity. Stored settings first, then the
// terrain systems' working state.
struct TerrainComponent {
    float sizeX = 100.0f;
    float sizeZ = 100.0f;
    uint32_t resolution = 128; // height-grid vertices per side, as stored
    float heightScale = 20.0f;
    int32_t seed = 0; // 0 and no usable sculpted heights: flat
    float lodDistanceScale = 1.0f;
    int32_t octaves = 4;
    float frequency = 1.0f;
    float lacunarity = 2.0f;
    float gain = 0.5f;
    float uvTiling = 1.0f;
    KE::UUID heightmapTexture;
    int32_t tessellationFactor = 1;
    float tessellationDistance = 50.0f;
    KE::UUID displacementTexture;
    float displacementStrength = 0.0f;
    float displacementTiling = 0.0f;
    bool dirty = true;                                     // run time: every chunk must be rebuilt
    std::vector<float> sculptHeights;                      // vertex (x, z) at z * n + x; final heights
    std::shared_ptr<const std::vector<float>> heightField; // run time
    uint32_t heightFieldRes = 0;                           // run time
    uint64_t heightFieldVersion = 0;                       // run time
    uint32_t weightRes = 512;                              // texels per side of each weight page
    std::vector<uint8_t> weightsPage1;                     // paint layers 1-4, RGBA per texel
    std::vector<uint8_t> weightsPage2;                     // paint layers 5-8; empty or page 1's size
    KE::water::Field water;

    // Run time.
    KE::UUID weightTexture;
    bool weightsDirty = false;
    std::array<float, 8> layerAverages{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool regionDirty = false;
    std::array<float, 4> dirtyRegion{0.0f, 0.0f, 0.0f, 0.0f}; // minX, minZ, maxX, maxZ
    uint32_t builtRes = 0;                                    // resolution of the last build; 0 = never built
    uint32_t builtChunks = 0;                                 // chunks per side of the last build
};

// Marks a chunk mesh entity generated under a terrain.
struct TerrainChunkComponent {
    entt::entity terrain = entt::null;
    uint32_t chunkX = 0;
    uint32_t chunkZ = 0;
    KE::UUID tessMesh;
    uint8_t tessActive = 0;
    KE::UUID stitchedMesh;
    uint64_t stitchKey = 0;
};

// Marks a water surface entity generated under a terrain for one water body.
struct WaterSurfaceComponent {
    entt::entity terrain = entt::null;
    uint16_t bodyId = 0;
    KE::UUID mesh;
    uint64_t contentHash = 0;
    uint64_t settingsHash = 0;
    float level = 0.0f;
    KE::water::CellRect rect;
    uint32_t triangles = 0;
};
