#pragma once
// Detail levels of a static mesh: cheaper meshes and the camera distance up to
// which each is used. The LOD system swaps the chosen level's mesh into the
// entity's `MeshComponent`; the terrain uses it for its chunk meshes.

#include "Platform/UUID.h"

#include <cstdint>
#include <limits>
#include <vector>

struct LODComponent {
    struct Level {
        KE::UUID meshId;
        float maxDistance = std::numeric_limits<float>::max(); // metres
    };

    static constexpr uint8_t kNearMeshLevel = 255;

    std::vector<Level> levels; // authored order, near to far

    // Run time.
    uint8_t currentLevel = 0; // `kNearMeshLevel`: `nearMesh` is in use, not a level
    KE::UUID nearMesh;        // used ahead of every level within `nearDistance`
    float nearDistance = 0.0f;
    KE::UUID overrideMesh; // stands in for the mesh of level `overrideLevel`
    uint8_t overrideLevel = 0;
};
