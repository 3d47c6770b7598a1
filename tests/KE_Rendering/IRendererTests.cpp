#include "IRenderer.h"

#include "ContentManager/ContentManager.h"
#include "KestrixScene/DebugDraw.h"
#include "KestrixScene/KestrixWorld.h"

#include <gtest/gtest.h>

namespace {

// A back end that implements the four pure operations and nothing else.
class BareRenderer : public IRenderer {
public:
    void Initialize(KE::Window* window) override { initialized = true; }
    void Shutdown() override { initialized = false; }
    void Render() override { ++frames; }
    Capabilities GetCapabilities() const override { return {}; }

    bool initialized = false;
    int frames = 0;
};

TEST(IRenderer, ABackEndOverridingNothingRunsAFrameOnTheDefaults)
{
    ContentManager content;
    KestrixWorld world;
    BareRenderer renderer;

    EXPECT_EQ(renderer.world, nullptr);
    EXPECT_EQ(renderer.contentManager, nullptr);
    EXPECT_FALSE(renderer.overlayCallback);
    EXPECT_EQ(renderer.renderPath, KE::RenderPath::Forward);
    EXPECT_EQ(renderer.viewMode, KE::ViewMode::Lit);
    EXPECT_FALSE(renderer.editorCamera.active);
    EXPECT_EQ(renderer.editorCamera.fovDegrees, 60.0f);
    EXPECT_EQ(renderer.editorCamera.farPlane, 5000.0f);
    EXPECT_TRUE(renderer.editorCamera.showEditorIcons);
    EXPECT_TRUE(renderer.environment.hasEnvironment);
    EXPECT_EQ(renderer.environment.sunIntensity, 2.2f);
    EXPECT_EQ(renderer.GetViewportTexture(), nullptr);

    // The calling order every back end expects.
    renderer.SetContentManager(&content);
    renderer.Initialize(nullptr);
    renderer.SetVSync(true);
    renderer.SetWorld(&world);
    renderer.SetBloomSettings({});
    renderer.SetAntiAliasingSettings({});
    renderer.SetSSAOSettings({});
    renderer.SetShadowSettings({});
    renderer.SetGISettings({});
    renderer.SetSSRSettings({});
    renderer.SetOcclusionCullingSettings({});
    renderer.SetDepthOfFieldSettings({});
    renderer.SetMotionBlurSettings({});
    renderer.SetGIReflectionSettings({});
    renderer.SetShadowDebug(true);
    renderer.SetGpuParticleParams({});
    renderer.SetViewportSize(640, 480);
    renderer.SetSwapchainPostProcessing(true);
    renderer.SetDebugLines({DebugLine{{0, 0, 0}, {1, 1, 1}, {1, 0, 0}}});
    renderer.WarmupMaterials({KE::UUID{1, 2}});
    renderer.InvalidateMaterial(KE::UUID{1, 2});
    renderer.InvalidateMesh(KE::UUID{3, 4});
    renderer.InvalidateTexture(KE::UUID{5, 6});
    renderer.SetMoonTexture(nullptr, 0, 0);
    renderer.AttachWindow(nullptr);
    renderer.WaitForFrame();
    renderer.Render();
    renderer.RenderWindow(nullptr);
    renderer.DetachWindow(nullptr);
    renderer.Shutdown();
    EXPECT_EQ(renderer.frames, 1);
    EXPECT_EQ(renderer.contentManager, &content);
    EXPECT_EQ(renderer.world, &world);

    const IRenderer::FrameGpuStats stats = renderer.GetFrameGpuStats();
    EXPECT_EQ(stats.gpuFrameMs, -1.0);
    EXPECT_TRUE(stats.passes.empty());
    EXPECT_EQ(stats.drawCalls + stats.triangles + stats.visibleObjects + stats.totalObjects, 0u);
    EXPECT_STREQ(stats.note, "");
}

TEST(IRenderer, DefaultPreviewsThumbnailsAndCapturesMakeNothing)
{
    ContentManager content;
    KestrixWorld world;
    BareRenderer renderer;
    std::vector<uint8_t> pixels{7};
    uint32_t width = 3, height = 4;
    const KE::UUID id{1, 1};

    EXPECT_FALSE(renderer.CaptureViewport(pixels, width, height));
    EXPECT_FALSE(renderer.RenderSceneImage({}, 16, 16, pixels));
    EXPECT_EQ(renderer.RenderMaterialPreview(content, id, 128, 0.5f, 0.2f, 3, 0, {}, 0), nullptr);
    EXPECT_EQ(renderer.RenderSkeletalPreview(content, id, {glm::mat4(1)}, 64, 64, 0, 0, 2, true, nullptr),
              nullptr);
    EXPECT_EQ(renderer.RenderWorldPreview(content, world, 64, 64, {}, {}, {}, nullptr, 1), nullptr);
    EXPECT_EQ(renderer.RenderParticlePreview(content, id, id, {ParticlePreviewInstance{}}, 64, 0, 0, 2),
              nullptr);
    EXPECT_FALSE(renderer.RenderAssetThumbnail(content, ThumbnailKind::StaticMesh, id, 64, pixels));
    EXPECT_FALSE(renderer.RenderParticleThumbnail(content, id, {}, 64, pixels));
    EXPECT_EQ(renderer.CreateImGuiTexture(pixels.data(), 1, 1), nullptr);
    renderer.DestroyImGuiTexture(nullptr);
    EXPECT_FALSE(renderer.SupportsTessellation());
    // Nothing was written to the outputs.
    EXPECT_EQ(pixels, std::vector<uint8_t>{7});
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 4u);
}

TEST(IRenderer, TheBaseKeepsItsOwnCopiesOfCameraAndEnvironment)
{
    BareRenderer renderer;
    EditorCameraOverride camera;
    camera.active = true;
    camera.position = {1, 2, 3};
    camera.orthographic = true;
    EnvironmentSettings environment;
    environment.hasEnvironment = false;
    environment.timeOfDay = 0.8f;

    renderer.SetEditorCamera(camera);
    renderer.SetEnvironmentSettings(environment);
    renderer.SetRenderPath(KE::RenderPath::Deferred);
    renderer.SetViewMode(KE::ViewMode::Normals);
    camera.position = {9, 9, 9};
    environment.timeOfDay = 0.1f;

    EXPECT_TRUE(renderer.editorCamera.active);
    EXPECT_TRUE(renderer.editorCamera.orthographic);
    EXPECT_EQ(renderer.editorCamera.position, glm::vec3(1, 2, 3));
    EXPECT_FALSE(renderer.environment.hasEnvironment);
    EXPECT_EQ(renderer.environment.timeOfDay, 0.8f);
    EXPECT_EQ(renderer.renderPath, KE::RenderPath::Deferred);
    EXPECT_EQ(renderer.viewMode, KE::ViewMode::Normals);

    int calls = 0;
    renderer.overlayCallback = [&calls](void*) { ++calls; };
    renderer.overlayCallback(nullptr);
    EXPECT_EQ(calls, 1);
    renderer.viewportTexture = &calls;
    EXPECT_EQ(renderer.GetViewportTexture(), &calls);
}

} // namespace
