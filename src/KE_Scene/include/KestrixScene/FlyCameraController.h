#pragma once
// Free flight of the scene's main camera with mouse look and keys: the
// fallback camera control that the game runtime and the editor's play mode
// run each frame when no sequence owns the camera and no camera rig drove one.
//
// The camera is the entity's TransformComponent: `position`, and `rotation`
// as Euler degrees (x pitch, y yaw, z roll; the transform hierarchy's
// convention). Keys come from the frame's Input by SDL scancode (W, A, S, D,
// E, Q, Space, Left Ctrl, either Shift); mouse motion from SDL.
// Main thread only (SDL mouse and window calls).

#include <entt/entt.hpp>

#include <functional>

class Input;
struct SDL_Window;

namespace KE {

struct FlyCameraConfig {
    float lookSensitivity = 0.12f; // degrees per pixel of relative mouse motion
    float moveSpeed = 6.0f;        // world units per second
    float fastMultiplier = 3.0f;   // while Shift is held
    float pitchLimit = 89.0f;      // degrees either side of level
    bool captureMouse = false;     // relative mouse mode, cursor hidden
    bool readMouseWithoutCamera = false;
};

// The SDL mouse and window calls the controller makes, gathered in one record
// so that a test can feed synthetic motion and watch the calls.
struct FlyCameraMouse {
    std::function<bool(SDL_Window*)> relativeMode;
    std::function<void(SDL_Window*, bool)> setRelativeMode;
    std::function<bool()> cursorVisible;
    std::function<void()> hideCursor;
    std::function<void(float& dx, float& dy)> readRelativeMotion; // since the last read
    std::function<void(SDL_Window*, int& width, int& height)> windowSize;
    std::function<void(SDL_Window*, float x, float y)> warp;

    // The real calls.
    static const FlyCameraMouse& sdl();
};

class FlyCameraController {
public:
    struct Result {
        entt::entity camera = entt::null; // null when none was driven
        float mouseX = 0.0f;              // relative motion of this frame; 0 when not read
        float mouseY = 0.0f;
        bool moved = false;
    };

    // Among entities with a transform and a camera (iterating the smaller
    // storage), the first marked main; else the first met; else null.
    static entt::entity findCamera(entt::registry& registry);
    // One frame: nothing at all for dt <= 0. Looks with the mouse (pitch
    // clamped, roll untouched), moves along the camera's forward and right and
    // the world's up, marks the transform dirty and reports it moved, even
    // when no key was held.
    static Result update(entt::registry& registry, Input& input, float dt, SDL_Window* window,
                         const FlyCameraConfig& config);
    static Result update(entt::registry& registry, Input& input, float dt, SDL_Window* window,
                         const FlyCameraConfig& config, const FlyCameraMouse& mouse);
};

} // namespace KE
