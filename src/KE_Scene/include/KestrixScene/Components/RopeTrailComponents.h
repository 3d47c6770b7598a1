#pragma once
// Curves and procedural geometry along them: ropes through control points,
// splines, and trails left behind moving entities.

#include "Platform/UUID.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

enum class RopeShape : uint8_t { Tube = 0, Ribbon = 1 };

struct RopeComponent {
    bool visible = true;
    // Control points in the entity's own space, in curve order; fewer than two build nothing.
    std::vector<glm::vec3> points{glm::vec3{0.0f, 0.0f, 0.0f}, glm::vec3{0.0f, -1.0f, 0.0f}};
    KE::UUID attachStart; // entity whose position replaces the first point
    KE::UUID attachEnd;   // entity whose position replaces the last point
    float sag = 0.0f;     // metres the middle droops
    RopeShape shape = RopeShape::Tube;
    float radius = 0.05f; // tube radius or half the ribbon's width
    int32_t radialSegments = 8;
    int32_t samplesPerSpan = 8;
    float uvTileLength = 1.0f; // metres per texture repeat; 0 = one repeat overall
    bool twoSided = false;
    bool castsShadow = true;
    KE::UUID material;

    // Run time: the generated mesh and the hash of the inputs it was built from (0 = never built).
    KE::UUID meshId;
    uint64_t builtHash = 0;
};

// A curve through control points in the entity's own space.
struct SplineComponent {
    std::vector<glm::vec3> points;
    bool closed = false; // fewer than three points stay open
};

enum class TrailAlignment : uint8_t { Camera = 0, Frame = 1 };

struct TrailComponent {
    struct Point {
        glm::vec3 position{0.0f, 0.0f, 0.0f}; // world space, where it was dropped
        float age = 0.0f;                     // seconds since it was dropped
    };

    bool visible = true;
    bool emitting = true;
    float lifetime = 0.5f;           // seconds a point survives
    float minVertexDistance = 0.05f; // metres travelled before the next point
    int32_t maxPoints = 64;
    float startWidth = 0.2f; // at the newest end
    float endWidth = 0.0f;   // at the oldest end
    TrailAlignment alignment = TrailAlignment::Camera;
    KE::UUID material;

    // Run time, world space.
    std::vector<Point> trailPoints; // oldest first
    glm::vec3 lastEmitPosition{0.0f, 0.0f, 0.0f};
    bool hasLastEmit = false;
};
