#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/FlyCameraController.h"

#include "Application/Input.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

namespace {

using KE::FlyCameraController;

// A stand-in mouse: hands out the motion it is given and records the calls.
struct FakeMouse {
    float dx = 0, dy = 0;
    bool relative = false;
    bool cursorShown = true;
    std::vector<std::string> calls;

    KE::FlyCameraMouse hooks()
    {
        return {
            [this](SDL_Window*) { return relative; },
            [this](SDL_Window*, bool on) {
                calls.push_back("setRelative");
                relative = on;
            },
            [this] { return cursorShown; },
            [this] {
                calls.push_back("hideCursor");
                cursorShown = false;
            },
            [this](float& x, float& y) {
                calls.push_back("read");
                x = dx;
                y = dy;
            },
            [](SDL_Window*, int& w, int& h) {
                w = 800;
                h = 600;
            },
            [this](SDL_Window*, float x, float y) {
                calls.push_back("warp " + std::to_string(int(x)) + "," + std::to_string(int(y)));
            },
        };
    }
};

SDL_Window* const kWindow = reinterpret_cast<SDL_Window*>(0x1000); // never dereferenced by the fake

class FlyCamera : public ::testing::Test {
protected:
    entt::entity camera(glm::vec3 rotation = {}, bool isMain = false)
    {
        const entt::entity e = registry.create();
        registry.emplace<TransformComponent>(e).rotation = rotation;
        registry.emplace<CameraComponent>(e).isMain = isMain;
        return e;
    }
    FlyCameraController::Result step(float dt, SDL_Window* window = nullptr)
    {
        const KE::FlyCameraMouse hooks = mouse.hooks();
        return FlyCameraController::update(registry, input, dt, window, config, hooks);
    }
    TransformComponent& transformOf(entt::entity e) { return registry.get<TransformComponent>(e); }

    entt::registry registry;
    Input input;
    KE::FlyCameraConfig config; // 0.12, 6, 3, 89 as both programs pass
    FakeMouse mouse;
};

TEST_F(FlyCamera, TheMainCameraIsDrivenElseTheFirstMet)
{
    const entt::entity a = camera();
    const entt::entity b = camera({}, true);
    EXPECT_EQ(FlyCameraController::findCamera(registry), b);
    registry.get<CameraComponent>(b).isMain = false;
    const entt::entity firstMet = *registry.view<TransformComponent, CameraComponent>().begin();
    EXPECT_EQ(FlyCameraController::findCamera(registry), firstMet);
    registry.clear();
    EXPECT_EQ(FlyCameraController::findCamera(registry), entt::null);
    (void)a;
}

TEST_F(FlyCamera, MouseLookTurnsAndClampsThePitch)
{
    const entt::entity cam = camera({88, 10, 5});
    mouse.dx = 100;
    mouse.dy = -50;
    const FlyCameraController::Result r = step(0.016f);
    EXPECT_EQ(r.camera, cam);
    EXPECT_EQ(r.mouseX, 100);
    EXPECT_EQ(r.mouseY, -50);
    EXPECT_TRUE(r.moved);
    EXPECT_FLOAT_EQ(transformOf(cam).rotation.y, -2); // 10 - 12
    EXPECT_FLOAT_EQ(transformOf(cam).rotation.x, 89); // 88 + 6, clamped
    EXPECT_FLOAT_EQ(transformOf(cam).rotation.z, 5);
    EXPECT_TRUE(transformOf(cam).dirty);
}

TEST_F(FlyCamera, KeysMoveAlongTheViewAndShiftHurries)
{
    const entt::entity cam = camera();
    input.keys[SDL_SCANCODE_W] = true;
    input.keys[SDL_SCANCODE_D] = true;
    step(0.5f);
    const glm::vec3 expected = glm::normalize(glm::vec3(1, 0, -1)) * 3.0f;
    EXPECT_NEAR(glm::length(transformOf(cam).position - expected), 0.0f, 1e-5f);

    transformOf(cam).position = {};
    input.keys[SDL_SCANCODE_RSHIFT] = true;
    step(0.5f);
    EXPECT_NEAR(glm::length(transformOf(cam).position), 9.0f, 1e-5f);

    // Up and down are the world's, whatever the view.
    input = Input();
    transformOf(cam) = TransformComponent();
    transformOf(cam).rotation = {-60, 45, 0};
    input.keys[SDL_SCANCODE_SPACE] = true;
    input.keys[SDL_SCANCODE_E] = true;
    step(1.0f);
    EXPECT_NEAR(glm::length(transformOf(cam).position - glm::vec3(0, 6, 0)), 0.0f, 1e-5f);

    // A yawed camera walks where it looks: yaw 90 looks down -x.
    transformOf(cam) = TransformComponent();
    transformOf(cam).rotation = {0, 90, 0};
    input = Input();
    input.keys[SDL_SCANCODE_W] = true;
    step(1.0f);
    EXPECT_NEAR(glm::length(transformOf(cam).position - glm::vec3(-6, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(FlyCamera, OppositeKeysCancelButTheCameraStillCountsAsMoved)
{
    const entt::entity cam = camera();
    input.keys[SDL_SCANCODE_W] = true;
    input.keys[SDL_SCANCODE_S] = true;
    transformOf(cam).dirty = false;
    const FlyCameraController::Result r = step(0.1f);
    EXPECT_TRUE(r.moved);
    EXPECT_EQ(transformOf(cam).position, glm::vec3(0));
    EXPECT_TRUE(transformOf(cam).dirty);
}

TEST_F(FlyCamera, CaptureReadAndWarpHappenOnlyWhenTheyShould)
{
    config.captureMouse = true;
    mouse.dx = 7;

    // No frame time: nothing is touched at all.
    camera();
    EXPECT_EQ(step(0.0f, kWindow).camera, entt::null);
    EXPECT_TRUE(mouse.calls.empty());

    step(0.016f, kWindow);
    EXPECT_EQ(mouse.calls, (std::vector<std::string>{"setRelative", "hideCursor", "read", "warp 400,300"}));
    mouse.calls.clear();
    step(0.016f, kWindow); // already relative and hidden
    EXPECT_EQ(mouse.calls, (std::vector<std::string>{"read", "warp 400,300"}));

    // Without a camera the motion is left alone unless asked for.
    registry.clear();
    mouse.calls.clear();
    config.captureMouse = false;
    FlyCameraController::Result r = step(0.016f, kWindow);
    EXPECT_TRUE(mouse.calls.empty());
    EXPECT_EQ(r.mouseX, 0);
    config.readMouseWithoutCamera = true;
    r = step(0.016f, nullptr);
    EXPECT_EQ(mouse.calls, (std::vector<std::string>{"read"}));
    EXPECT_EQ(r.mouseX, 7);
    EXPECT_FALSE(r.moved);
}

TEST_F(FlyCamera, RunsOnTheRealSdlMouse)
{
    if (!SDL_Init(SDL_INIT_VIDEO))
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("fly", 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const entt::entity cam = camera();
    input.keys[SDL_SCANCODE_A] = true;
    config.captureMouse = true;
    const FlyCameraController::Result r = FlyCameraController::update(registry, input, 1.0f, window, config);
    EXPECT_EQ(r.camera, cam);
    EXPECT_NEAR(transformOf(cam).position.x, -6.0f, 1e-4f);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
