#pragma once
// Navigation: the scene's nav mesh (its bake settings, the bake input and, at
// run time, the baked Detour mesh) and agents walking across it.

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

// Detour's own types; the navigation system owns and frees them.
class dtNavMesh;
class dtNavMeshQuery;

// The bake input: world-space triangle soup.
struct NavMeshGeometry {
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int32_t> tris; // three vertex indices per triangle
};

// One nav mesh serves the whole scene. Only the settings and the bake input are
// stored; loading bakes again.
struct NavMeshComponent {
    float cellSize = 0.3f;   // voxel size across the ground, world units
    float cellHeight = 0.2f; // vertical voxel size
    float walkableHeight = 2.0f;
    float walkableClimb = 0.9f;
    float walkableRadius = 0.6f;
    float maxSlope = 45.0f; // degrees
    float maxEdgeLen = 12.0f;
    float maxSimplification = 1.3f;
    float minRegionArea = 8.0f;    // cells
    float mergeRegionArea = 20.0f; // cells
    float detailSampleDist = 6.0f; // multiples of `cellSize`; below 0.9 none
    float detailMaxError = 1.0f;   // multiples of `cellHeight`
    NavMeshGeometry geometry;
    // Run time.
    std::shared_ptr<dtNavMesh> navMesh; // result of the last successful bake
    std::shared_ptr<dtNavMeshQuery> navQuery;
    bool bakePending = true;   // cleared when a bake starts
    bool showDebugMesh = true; // editor switch, not stored
};

struct NavAgentComponent {
    glm::vec3 targetPos{0.0f, 0.0f, 0.0f}; // world position to walk to
    float speed = 3.5f;
    float stoppingDist = 0.1f;
    bool autoStart = false;
    // Run time, in the world's current frame of reference.
    std::vector<glm::vec3> path;
    uint64_t pathIndex = 0; // next waypoint
    bool pathValid = false; // `path` belongs to `plannedTarget`
    bool moveRequested = false;
    glm::vec3 plannedTarget{0.0f, 0.0f, 0.0f};
    bool autoStarted = false;
    bool drivingCharacter = false;
};
