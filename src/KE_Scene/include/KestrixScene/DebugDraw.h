#pragma once
// A frame's coloured debug line segments. Engine systems (nav-mesh wireframes,
// rope and trail guides) and the editor's viewport overlays append to one
// buffer, and its owner hands the list to the renderer
// (IRenderer::SetDebugLines), which draws it over the scene. A plain value:
// it keeps no GPU state, and clearing it is the owner's business.

#include <glm/vec3.hpp>

#include <vector>

struct DebugLine {
    glm::vec3 from;
    glm::vec3 to;
    glm::vec3 color; // linear RGB, usually 0 to 1
};

struct DebugDrawBuffer {
    // In the order they were added.
    std::vector<DebugLine> lines;

    void line(const glm::vec3& from, const glm::vec3& to, const glm::vec3& color);
    // The twelve edges of the box: the loop at minimum z, the loop at maximum
    // z, then the four edges joining them, corners in the same order.
    void aabb(const glm::vec3& min, const glm::vec3& max, const glm::vec3& color);
    // Three great circles (XZ, XY, YZ planes) of `segments` lines each,
    // interleaved step by step; nothing for a count of 0 or less.
    void sphere(const glm::vec3& center, float radius, const glm::vec3& color, int segments);
};
