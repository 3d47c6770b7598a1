#pragma once
// Navigation agents walking across the scene's nav mesh.

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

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
