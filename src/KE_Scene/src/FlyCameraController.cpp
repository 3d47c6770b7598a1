#include "KestrixScene/FlyCameraController.h"

#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/TransformHierarchy.h"

#include "Application/Input.h"

#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_video.h>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>

namespace KE {

const FlyCameraMouse& FlyCameraMouse::sdl()
{
    static const FlyCameraMouse mouse{
        [](SDL_Window* w) { return SDL_GetWindowRelativeMouseMode(w); },
        [](SDL_Window* w, bool on) { SDL_SetWindowRelativeMouseMode(w, on); },
        [] { return SDL_CursorVisible(); },
        [] { SDL_HideCursor(); },
        [](float& dx, float& dy) { SDL_GetRelativeMouseState(&dx, &dy); },
        [](SDL_Window* w, int& width, int& height) { SDL_GetWindowSize(w, &width, &height); },
        [](SDL_Window* w, float x, float y) { SDL_WarpMouseInWindow(w, x, y); },
    };
    return mouse;
}

entt::entity FlyCameraController::findCamera(entt::registry& registry)
{
    entt::entity first = entt::null;
    for (auto [e, transform, camera] : registry.view<TransformComponent, CameraComponent>().each()) {
        if (camera.isMain)
            return e;
        if (first == entt::null)
            first = e;
    }
    return first;
}

FlyCameraController::Result FlyCameraController::update(entt::registry& registry, Input& input, float dt,
                                                        SDL_Window* window, const FlyCameraConfig& config)
{
    return update(registry, input, dt, window, config, FlyCameraMouse::sdl());
}

FlyCameraController::Result FlyCameraController::update(entt::registry& registry, Input& input, float dt,
                                                        SDL_Window* window, const FlyCameraConfig& config,
                                                        const FlyCameraMouse& mouse)
{
    Result result;
    if (!(dt > 0.0f))
        return result;
    const entt::entity camera = findCamera(registry);

    if (config.captureMouse) {
        if (window && !mouse.relativeMode(window))
            mouse.setRelativeMode(window, true);
        if (mouse.cursorVisible())
            mouse.hideCursor();
    }
    if (camera == entt::null && !config.readMouseWithoutCamera)
        return result;

    mouse.readRelativeMotion(result.mouseX, result.mouseY);
    if (window) {
        int width = 0, height = 0;
        mouse.windowSize(window, width, height);
        mouse.warp(window, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
    }
    if (camera == entt::null)
        return result;

    TransformComponent& transform = registry.get<TransformComponent>(camera);
    const float limit = std::max(config.pitchLimit, 0.0f);
    transform.rotation.y -= result.mouseX * config.lookSensitivity;
    transform.rotation.x =
        std::clamp(transform.rotation.x - result.mouseY * config.lookSensitivity, -limit, limit);

    // The camera's axes from the same rotation the transform hierarchy builds.
    TransformComponent orientation;
    orientation.rotation = transform.rotation;
    const glm::mat4 rotation = localMatrix(orientation);
    const glm::vec3 forward = -glm::vec3(rotation[2]);
    const glm::vec3 right(rotation[0]);

    const auto held = [&input](SDL_Scancode key) { return input.keys[key]; };
    glm::vec3 direction(0.0f);
    if (held(SDL_SCANCODE_W))
        direction += forward;
    if (held(SDL_SCANCODE_S))
        direction -= forward;
    if (held(SDL_SCANCODE_D))
        direction += right;
    if (held(SDL_SCANCODE_A))
        direction -= right;
    if (held(SDL_SCANCODE_E) || held(SDL_SCANCODE_SPACE))
        direction.y += 1.0f;
    if (held(SDL_SCANCODE_Q) || held(SDL_SCANCODE_LCTRL))
        direction.y -= 1.0f;
    if (direction != glm::vec3(0.0f)) {
        const bool fast = held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT);
        const float speed = config.moveSpeed * (fast ? config.fastMultiplier : 1.0f);
        transform.position += glm::normalize(direction) * speed * dt;
    }
    transform.dirty = true;
    result.camera = camera;
    result.moved = true;
    return result;
}

} // namespace KE
