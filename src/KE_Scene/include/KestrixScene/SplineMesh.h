#pragma once
// Triangle meshes from framed curves: a tube swept along frames (ropes) and a
// flat strip across sections, along the frames' binormals or turned towards
// the camera, optionally two-sided (flat ropes, trails). Pure functions.

#include "KestrixScene/Spline.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cfloat>
#include <cstdint>
#include <vector>

namespace KE::spline {

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // one per vertex
    std::vector<glm::vec2> uvs;     // one per vertex
    std::vector<uint32_t> indices;  // three per triangle
    // Bounds of all vertices; an empty mesh keeps these start values.
    glm::vec3 boundsMin{FLT_MAX, FLT_MAX, FLT_MAX};
    glm::vec3 boundsMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

struct TubeParams {
    float radius = 0.0f;
    int32_t radialSegments = 8; // below 4 counts as 3
    float uvTileLength = 0.0f;  // world length of one texture repeat; 0 or less: once over the whole tube
};

struct RibbonSection {
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    float halfWidth = 0.0f;
    float v = 0.0f; // texture coordinate along the ribbon
};

struct RibbonParams {
    bool faceCamera = false;
    glm::vec3 cameraPosition{0.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f}; // up hint for the frames
    bool twoSided = false;
};

// Rings of radialSegments + 1 vertices (the seam repeated with u = 1), one per
// frame; empty for fewer than two frames.
MeshData buildTube(const std::vector<Frame>& frames, const TubeParams& params);
// Two vertices per section (u 0 and 1), a back face with reversed winding and
// negated normals when two-sided; empty for fewer than two sections.
MeshData buildRibbon(const std::vector<RibbonSection>& sections, const RibbonParams& params);
// Eight floats per vertex: position, normal, uv. The normal and uv lists are
// meant to be as long as the position list; missing entries read as zeros.
std::vector<float> interleave(const MeshData& mesh);

} // namespace KE::spline
