#pragma once
// Meshes scattered over a landscape (grass, pebbles, bushes) in up to 32
// layers. Only the settings are stored; the foliage system scatters at run time.

#include "Platform/UUID.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bucketed scatter result of one layer, built by the foliage system.
struct FoliageStore;

// One level of detail of a foliage layer.
struct FoliageLod {
    KE::UUID mesh;          // null: the layer's own
    KE::UUID material;      // null: the layer's own
    float distance = 50.0f; // used from this distance on
    float density = 1.0f;   // fraction of instances kept, 0..1
};

struct FoliageLayer {
    static constexpr size_t kMaxLods = 7;

    std::string name;
    bool visible = true;
    KE::UUID mesh;
    KE::UUID material;
    float density = 0.1f; // instances per square world unit
    int32_t seed = 42;
    float minScale = 0.8f;
    float maxScale = 1.2f;
    float drawDistance = 80.0f;
    bool dirty = true; // run time: must be scattered again
    uint32_t maskRes = 128;
    // maskRes x maskRes bytes from -Z to +Z, texel (x, z) at z * maskRes + x;
    // byte b scales the density by b / 255. Empty: unscaled.
    std::vector<uint8_t> densityMask;
    float bucketSize = 32.0f;
    bool castsShadow = true;
    bool contributesAO = true;
    float shadowDistance = 0.0f;  // 0 or less: the draw distance
    std::vector<FoliageLod> lods; // ordered by distance
    float lodHysteresis = 2.0f;
    float slopeMin = 0.0f; // 0..1
    float slopeMax = 1.0f;
    float heightMin = -10000.0f;
    float heightMax = 10000.0f;
    int32_t weightLayer = -1; // terrain paint layer 0..7 scaling the density; -1 none
    // Run time.
    std::vector<glm::mat4> instances;
    std::shared_ptr<const FoliageStore> store; // replaced whole on every rescatter
};

struct FoliageComponent {
    static constexpr size_t kMaxLayers = 32;

    bool visible = true;
    bool rescatterAll = true; // run time: every layer must be scattered again
    std::vector<FoliageLayer> layers{FoliageLayer{}};
    // Run time.
    uint32_t revision = 0;     // counts changes of the scattered result
    uint64_t settingsHash = 0; // of the layer settings at the last scatter
    int32_t selectedLayer = 0; // the layer the landscape tools work on
};
