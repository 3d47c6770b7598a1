#pragma once
// IRenderer — the one interface through which the application, the editor,
// the scene systems and the game runtime talk to a graphics back end (Metal,
// OpenGL, or the software back end that draws user interfaces only).
//
// Four operations are pure; every other one has a default body here that does
// nothing or reports "nothing made" (previews return a null handle,
// thumbnails and captures false), so a back end that lacks a feature simply
// keeps the default. The base keeps a small block of public state that the
// default setters write and the back ends read directly.
//
// Calling order every back end expects: construct; SetContentManager;
// Initialize with the main window; SetVSync; afterwards the owner sets the
// world, the camera and the settings whenever they change, and each frame
// calls WaitForFrame, Render, and RenderWindow for every attached secondary
// window; Shutdown comes before destruction. Initialize reports failure by
// throwing std::runtime_error whose message starts with the back end's name.
// The application attaches secondary windows only when the capabilities have
// `secondaryWindows`.
//
// The default bodies are inline, so the application frame in the core library
// drives a renderer without linking the rendering library.
//
// Threading: every operation is called from the main thread. Settings records
// and the editor camera are copied by value; later changes to the caller's
// records reach the renderer only through the setters.

#include "EditorCameraOverride.h"

#include "KestrixScene/EnvironmentSettings.h"
#include "Platform/UUID.h"
#include "Window/RendererBackend.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <vector>

class ContentManager;
class KestrixWorld;
struct DebugLine;
struct UIRenderObject;

namespace KE {
class Window;

enum class RenderPath : uint8_t { Forward = 0, Deferred = 1 };

enum class ViewMode : int32_t {
    Lit = 0,
    Unlit = 1,
    Wireframe = 2,
    BaseColor = 3, // 3 to 6 show one G-buffer attachment each
    Normals = 4,
    RoughSpecMetal = 5,
    Emissive = 6,
};
} // namespace KE

// What a world preview draws around the world.
struct WorldPreviewEnv {
    bool sky = false; // build the preview's sky and light from the two values below
    float timeOfDay = 0.5f;
    float cloudCoverage = 0.5f;
    bool grid = false; // draw the ground grid
};

// Any value outside these produces no thumbnail.
enum class ThumbnailKind : uint8_t { Material = 0, StaticMesh = 1, SkeletalMesh = 2 };

// One billboard of a particle preview: the preview shader's instance layout.
struct ParticlePreviewInstance {
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    float size = 0.0f; // full edge length
    glm::vec3 color{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
};

class IRenderer {
public:
    // An opaque, pointer-sized image the editor hands to its interface
    // library; null means "no image".
    using TextureHandle = void*;

    // Eleven flags in a fixed order.
    struct Capabilities {
        // General GPU features: set by the GPU back ends, clear on the software one.
        bool gpuFeature1 = false;
        bool gpuFeature2 = false;
        bool gpuFeature3 = false;
        bool gpuWeatherParticles = false; // GPU rain and snow
        bool rayTracedGI = false;         // GISettings::enabled is honoured only with this
        bool deferredPath = false;        // deferred path and the G-buffer view modes
        bool screenSpaceReflections = false;
        bool giReflections = false;
        bool temporalAA = false;
        bool metalFX = false;          // MetalFX upscaling (needs temporalAA)
        bool secondaryWindows = false; // further windows may be attached
    };

    struct GpuPassTime {
        const char* name = ""; // static text
        double ms = 0.0;
        uint8_t flag = 0;
    };

    // The last measured frame's GPU figures; -1 ms when nothing was measured.
    struct FrameGpuStats {
        double gpuFrameMs = -1.0;
        std::vector<GpuPassTime> passes;
        uint32_t drawCalls = 0;
        uint32_t triangles = 0;
        uint32_t visibleObjects = 0;
        uint32_t totalObjects = 0;
        int32_t occludedObjects = 0;
        double vramUsedMB = 0.0;
        double vramBudgetMB = 0.0; // 0 when unknown
        const char* note = "";     // names the GPU timing source; static text
    };

    // Settings records. The GPU back ends clamp each value to its range; the
    // defaults are what a back end uses before the first setter call.
    struct BloomSettings {
        bool enabled = true;
        float threshold = 1.0f;
        float intensity = 0.6f;
    };
    struct AntiAliasingSettings {
        // 0 off, 1 FXAA, 2 SMAA, 3 TAA, 4 MetalFX; anything else means FXAA.
        // MetalFX falls back to TAA without the metalFX flag, TAA to SMAA without temporalAA.
        int32_t mode = 1;
        float sharpness = 0.35f;
        float renderScale = 1.0f; // only the Metal back end renders at a scale
        bool specularAA = true;
        float specularAAStrength = 1.0f;
    };
    struct SSAOSettings {
        bool enabled = true;
        float radius = 0.5f;
        float intensity = 1.0f;
        int32_t method = 0; // 0 AO, 1 HBAO, 2 GTAO
    };
    struct ShadowSettings {
        float distance = 250.0f;   // at least 1
        int32_t cascadeCount = 3;  // 1 to 3
        int32_t resolution = 2048; // shadow map size; a change recreates the maps
        float splitLambda = 0.5f;  // 0 to 1
        float slopeBias = 0.0008f;
        float minBias = 0.0002f;
    };
    struct GISettings {
        bool enabled = false;            // honoured only with Capabilities::rayTracedGI
        float indirectIntensity = 1.0f;  // at least 0
        float lightRadiusDegrees = 0.5f; // 0 to 10
        int32_t raysPerProbe = 128;      // 8 to 1024
        int32_t probesPerFrame = 256;    // 1 to 4096
        int32_t shadowRays = 2;          // 1 to 256
        float temporalWeight = 0.9f;     // 0 to 0.98
        bool shadowFilter = true;
    };
    struct SSRSettings {
        bool enabled = false;
        float intensity = 1.0f;    // 0 to 1
        float maxRoughness = 0.6f; // 0 to 1
        float maxDistance = 30.0f; // at least 1
        float thickness = 0.5f;    // at least 0.001
        int32_t quality = 1;       // 0 to 2
    };
    struct OcclusionCullingSettings {
        bool enabled = false;
    };
    struct DepthOfFieldSettings {
        bool enabled = false;
        float focusDistance = 10.0f; // metres
        float focusRange = 4.0f;     // metres
        float aperture = 2.8f;       // f-number
    };
    struct MotionBlurSettings {
        bool enabled = false;
        float shutter = 0.5f;
        float maxBlur = 24.0f; // pixels
    };
    struct GIReflectionSettings {
        bool enabled = false;       // honoured only when the back end supports GI
        float intensity = 1.0f;     // 0 to 1
        float maxRoughness = 0.6f;  // 0 to 1
        float maxDistance = 200.0f; // at least 1
        int32_t bounces = 1;
        int32_t quality = 1;
        bool blur = true;
    };
    // The parameter block of the GPU weather particles (rain or snow), copied
    // whole into the simulation shader's inputs. Defaults: the inactive block.
    struct GpuParticleParams {
        uint8_t enabled = 0;
        uint8_t isSnow = 0;
        int32_t maxParticles = 0;
        float dt = 0.0f;
        float time = 0.0f;
        glm::vec3 camPos{0.0f, 0.0f, 0.0f};
        glm::vec3 wind{0.0f, 0.0f, 0.0f}; // world units per second
        float coverage = 0.0f;
        float fallSpeed = 18.0f;
        float lifeSpan = 5.0f;
        float groundLevel = 0.0f;
        float boxHalf = 16.0f;
        float boxTop = 24.0f;
    };

    virtual ~IRenderer() = default;

    virtual void Initialize(KE::Window* window) = 0;
    virtual void Shutdown() = 0;
    virtual void Render() = 0;
    virtual Capabilities GetCapabilities() const = 0;

    // Blocks until the back end can take the next frame.
    virtual void WaitForFrame() {}
    virtual FrameGpuStats GetFrameGpuStats() const { return FrameGpuStats{}; }
    virtual void AttachWindow(KE::Window* window) {}
    virtual void DetachWindow(KE::Window* window) {}
    // Draws a secondary window after Render in the same frame.
    virtual void RenderWindow(KE::Window* window) {}
    virtual void SetWorld(KestrixWorld* w) { world = w; }
    virtual void SetContentManager(ContentManager* cm) { contentManager = cm; }
    virtual void SetVSync(bool enabled) {}
    virtual void SetEditorCamera(const EditorCameraOverride& camera) { editorCamera = camera; }
    virtual void SetBloomSettings(const BloomSettings& settings) {}
    virtual void SetAntiAliasingSettings(const AntiAliasingSettings& settings) {}
    virtual void SetSSAOSettings(const SSAOSettings& settings) {}
    virtual void SetShadowSettings(const ShadowSettings& settings) {}
    virtual void SetGISettings(const GISettings& settings) {}
    virtual void SetSSRSettings(const SSRSettings& settings) {}
    virtual void SetOcclusionCullingSettings(const OcclusionCullingSettings& settings) {}
    virtual void SetDepthOfFieldSettings(const DepthOfFieldSettings& settings) {}
    virtual void SetMotionBlurSettings(const MotionBlurSettings& settings) {}
    virtual void SetGIReflectionSettings(const GIReflectionSettings& settings) {}
    virtual void SetRenderPath(KE::RenderPath path) { renderPath = path; }
    virtual void SetShadowDebug(bool enabled) {}
    virtual void SetViewMode(KE::ViewMode mode) { viewMode = mode; }
    virtual void SetEnvironmentSettings(const EnvironmentSettings& settings) { environment = settings; }
    virtual void SetGpuParticleParams(const GpuParticleParams& params) {}
    virtual void SetViewportSize(uint32_t width, uint32_t height) {}
    virtual TextureHandle GetViewportTexture() { return viewportTexture; }
    // True with tightly packed RGBA8 rows when a frame is available.
    virtual bool CaptureViewport(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height)
    {
        return false;
    }
    virtual bool RenderSceneImage(const EditorCameraOverride& camera, uint32_t width, uint32_t height,
                                  std::vector<uint8_t>& pixels)
    {
        return false;
    }
    // Drops what the back end cached for the material; the null id does nothing.
    virtual void InvalidateMaterial(const KE::UUID& material) {}
    virtual void WarmupMaterials(const std::vector<KE::UUID>& materials) {}
    // A square preview of `size` pixels (the GPU back ends clamp it to 32..1024),
    // orbited by yaw and pitch (radians) at `distance`; `meshKind` is a preview
    // mesh kind, `mesh` a mesh to use instead (zero: the built-in shape).
    virtual TextureHandle RenderMaterialPreview(ContentManager& content, const KE::UUID& material,
                                                uint32_t size, float yaw, float pitch, float distance,
                                                int32_t meshKind, const KE::UUID& mesh, float windTime)
    {
        return nullptr;
    }
    virtual bool SupportsTessellation() const { return false; }
    virtual TextureHandle RenderSkeletalPreview(ContentManager& content, const KE::UUID& mesh,
                                                const std::vector<glm::mat4>& boneMatrices, uint32_t width,
                                                uint32_t height, float yaw, float pitch, float distance,
                                                bool showSkeleton, glm::mat4* outViewProjection)
    {
        return nullptr;
    }
    virtual TextureHandle RenderWorldPreview(ContentManager& content, KestrixWorld& world, uint32_t width,
                                             uint32_t height, const EditorCameraOverride& camera,
                                             const glm::vec3& focusPoint, const WorldPreviewEnv& env,
                                             glm::mat4* outViewProjection, uint32_t slot)
    {
        return nullptr;
    }
    virtual TextureHandle RenderParticlePreview(ContentManager& content, const KE::UUID& particleGraph,
                                                const KE::UUID& material,
                                                const std::vector<ParticlePreviewInstance>& instances,
                                                uint32_t size, float yaw, float pitch, float distance)
    {
        return nullptr;
    }
    virtual bool RenderAssetThumbnail(ContentManager& content, ThumbnailKind kind, const KE::UUID& asset,
                                      uint32_t size, std::vector<uint8_t>& pixels)
    {
        return false;
    }
    virtual bool RenderParticleThumbnail(ContentManager& content, const KE::UUID& material,
                                         const std::vector<ParticlePreviewInstance>& instances, uint32_t size,
                                         std::vector<uint8_t>& pixels)
    {
        return false;
    }
    virtual bool RenderWidgetThumbnail(const std::vector<UIRenderObject>& objects, uint32_t size,
                                       std::vector<uint8_t>& pixels)
    {
        return false;
    }
    virtual void InvalidateMesh(const KE::UUID& mesh) {}
    virtual void InvalidateTexture(const KE::UUID& texture) {}
    // RGBA8 pixels; a null handle when the back end makes none.
    virtual TextureHandle CreateImGuiTexture(const void* pixels, int32_t width, int32_t height)
    {
        return nullptr;
    }
    virtual void DestroyImGuiTexture(TextureHandle texture) {}
    virtual void SetMoonTexture(const void* pixels, int32_t width, int32_t height) {}
    // The lines drawn over the next frame.
    virtual void SetDebugLines(const std::vector<DebugLine>& lines) {}
    virtual void SetSwapchainPostProcessing(bool enabled) {}

    // --- State the back ends read directly ---

    // Called once per frame while the window's last pass is open, so the owner
    // can draw its own interface on top; the argument is the back end's frame
    // context (null on OpenGL). Skipped while empty.
    std::function<void(void*)> overlayCallback;
    KE::RenderPath renderPath = KE::RenderPath::Forward;
    KE::ViewMode viewMode = KE::ViewMode::Lit;
    KestrixWorld* world = nullptr;            // not owned
    ContentManager* contentManager = nullptr; // not owned
    EditorCameraOverride editorCamera;
    EnvironmentSettings environment;
    TextureHandle viewportTexture = nullptr;
};
