#pragma once
// The water of a landscape: a square grid of water cells over the terrain and
// the bodies that own them. Terrain-local coordinates; cell (x, z) is entry
// z * res + x, counted from -X and -Z.

#include "Platform/UUID.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace KE::water {

struct BodyPhysics {
    bool enabled = true;
    float density = 1000.0f;
    float linearDrag = 0.5f;
    float angularDrag = 0.05f;
    glm::vec2 flow{0.0f, 0.0f}; // x, z
    float splash = 1.0f;
};

struct UnderwaterFogParams {
    glm::vec3 shallowColor{0.045f, 0.2f, 0.22f};
    glm::vec3 deepColor{0.004f, 0.028f, 0.052f};
    float density = 0.45f;
    float falloff = 1.0f;
};

struct UnderwaterCausticsParams {
    float intensity = 0.55f;
    float scale = 1.0f;
    float speed = 1.0f;
    float depth = 10.0f;
};

struct TessellationParams {
    float height = 0.6f;
    float shoreWidth = 1.8f;
};

struct BrushBedParams {
    bool enabled = false;
    float maxDepth = 1.0f;
    float slope = 0.25f;
    float roughness = 0.0f;
};

// A rectangle of height-grid vertices and the height change dug into each:
// the value of vertex (x + i, y + j) is delta[j * w + i]; y counts along Z.
struct GroundPatch {
    uint32_t res = 0; // the height-grid resolution it was made for
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    std::vector<float> delta;
};

// An inclusive rectangle of water cells; (0, 0, -1, -1) is empty.
struct CellRect {
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t x1 = -1;
    int32_t z1 = -1;
};

struct Body {
    uint16_t id = 0; // 1..65535; 0 is no body
    float level = 0.0f;
    KE::UUID sourceSpline; // the spline entity of a spline lake
    BodyPhysics physics;
    UnderwaterFogParams fog;
    UnderwaterCausticsParams caustics;
    TessellationParams tessellation;
    BrushBedParams brushBed;
    GroundPatch brushGround;
    std::vector<glm::vec2> polygon; // lake outline, (x, z) per point
    uint64_t fingerprint = 0;       // run time: source spline shape at the last lake update
    bool hasLakeBed = false;
    GroundPatch lakeGround;
    float lakeDepth = 0.0f;
    float lakeBank = 0.0f;
};

struct Field {
    uint32_t res = 256;            // cells per side
    std::vector<uint8_t> coverage; // per cell; empty or res * res entries
    std::vector<uint16_t> bodyIds; // per cell, 0 = none; empty or res * res entries
    std::vector<Body> bodies;
    uint16_t nextId = 1;
    bool shoreClip = true;
    float shoreOvershoot = 0.05f;
    bool tessellate = false;

    // Run time.
    bool dirty = false;                                     // `dirtyRect` must be rebuilt
    int32_t materialRetry = 0;                              // frames before retrying a missing material
    std::array<float, 4> dirtyRect{0.0f, 0.0f, 0.0f, 0.0f}; // minX, minZ, maxX, maxZ
    uint64_t revision = 0;
};

} // namespace KE::water
