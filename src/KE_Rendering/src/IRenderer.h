#pragma once
// IRenderer — the one interface through which the application, the editor and
// the scene systems talk to a graphics back end. Four operations are pure;
// every other one has a default body here, and the base keeps a small block
// of state that the default setters write and the back ends read directly.
//
// Calling order every back end expects: construct; SetContentManager;
// Initialize with the main window; SetVSync; then per frame WaitForFrame,
// Render and RenderWindow for each attached secondary window; Shutdown before
// destruction. Initialize reports failure by throwing std::runtime_error.

#include <cstdint>
#include <vector>

class ContentManager;
class KestrixWorld;

namespace KE {
class Window;
}

class IRenderer {
public:
    // Eleven flags in a fixed order.
    struct Capabilities {
        // General GPU features: set by the GPU back ends, clear on the software one.
        bool gpuFeature1 = false;
        bool gpuFeature2 = false;
        bool gpuFeature3 = false;
        bool gpuWeatherParticles = false;
        bool rayTracedGI = false;
        bool deferredPath = false;
        bool screenSpaceReflections = false;
        bool giReflections = false;
        bool temporalAA = false;
        bool metalFX = false;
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

    virtual ~IRenderer() = default;

    virtual void Initialize(KE::Window* window) = 0;
    virtual void Shutdown() = 0;
    virtual void Render() = 0;
    virtual Capabilities GetCapabilities() const = 0;

    virtual void WaitForFrame() {}
    virtual FrameGpuStats GetFrameGpuStats() const { return {}; }
    virtual void AttachWindow(KE::Window* window) {}
    virtual void DetachWindow(KE::Window* window) {}
    virtual void RenderWindow(KE::Window* window) {}
    virtual void SetWorld(KestrixWorld* w) { world = w; }
    virtual void SetContentManager(ContentManager* cm) { contentManager = cm; }
    virtual void SetVSync(bool enabled) {}
    virtual void SetViewportSize(uint32_t width, uint32_t height) {}
    // True with tightly packed RGBA8 rows when a frame is available.
    virtual bool CaptureViewport(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height)
    {
        return false;
    }

    KestrixWorld* world = nullptr;            // not owned
    ContentManager* contentManager = nullptr; // not owned
};
