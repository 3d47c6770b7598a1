#pragma once
// The camera an editor view imposes on a renderer instead of the scene's
// camera. Copied by value: a renderer swaps its copy in and out whole.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct EditorCameraOverride {
    bool active = false;  // the override is in force
    glm::mat4 view{1.0f}; // world to camera
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    float fovDegrees = 60.0f; // vertical
    float nearPlane = 0.1f;
    float farPlane = 5000.0f;
    bool orthographic = false;
    float orthoHalfHeight = 5.0f; // half the visible height of an orthographic view
    bool showEditorIcons = true;  // light, camera and audio source icons
};
