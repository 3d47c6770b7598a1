#pragma once
// EngineProfiler — the process-wide profiler: capture state, per-thread CPU
// scopes and frame records. The frame loop brackets every frame with
// beginFrame/endFrame; code marks timed regions with ProfileScope.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ProfSessionInfo {
    std::string backend;
    std::string gpu;
    std::string os;
    uint32_t width = 0;
    uint32_t height = 0;
    bool vsync = false;
    std::string note;
};

struct ProfRenderStats {
    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    uint32_t uploads = 0;
    uint32_t pipelineSwitches = 0;
    uint32_t other = 0;
    uint64_t gpuMemoryBytes = 0;
    uint64_t uploadBytes = 0;
};

struct ProfGpuPass {
    std::string name;
    double ms = 0.0;
    uint8_t flag = 0;
};

struct ProfLiveFrame {
    double frameMs = 0.0;
    uint64_t frameIndex = 0;
    double gpuMs = -1.0;
    uint32_t counters[4] = {0, 0, 0, 0};
    double cpuScopeMs = 0.0;  // the profiler's own per-frame figures
    uint32_t scopeCount = 0;
};

class EngineProfiler {
public:
    static EngineProfiler& instance();

    // Capture state. `enabled` is the capturing flag, read with acquire ordering.
    bool isEnabled() const { return enabled.load(std::memory_order_acquire); }
    bool isStartPending() const { return startPending.load(std::memory_order_acquire); }
    bool isLiveView() const { return liveView.load(std::memory_order_acquire); }
    void setLiveView(bool on) { liveView.store(on, std::memory_order_release); }
    void setDetailedGpu(bool on) { detailedGpu.store(on, std::memory_order_release); }
    void setGpuCounters(bool on) { gpuCounters.store(on, std::memory_order_release); }
    bool detailedGpuTiming() const { return detailedGpu.load(std::memory_order_acquire); }
    bool gpuCountersEnabled() const { return gpuCounters.load(std::memory_order_acquire); }
    uint64_t frameIndex() const { return frameIndex_.load(std::memory_order_acquire); }

    void beginFrame(double frameMs);
    void endFrame();
    void beginScope(const char* label);
    void endScope();

    void requestStart(const ProfSessionInfo& info, uint64_t frameLimit);
    void requestStop();
    bool consumeJustDumped(std::string& path);

    void setRenderStats(const ProfRenderStats& stats);
    void setGpuTimes(double gpuFrameMs, const std::vector<ProfGpuPass>& passes,
                     const std::string& label);
    void pushLive(const ProfLiveFrame& frame);

    std::atomic<bool> enabled{false};
    std::atomic<bool> startPending{false};
    std::atomic<bool> liveView{false};
    std::atomic<bool> detailedGpu{false};
    std::atomic<bool> gpuCounters{true};

private:
    EngineProfiler() = default;
    std::atomic<uint64_t> frameIndex_{0};
    struct Impl;
    Impl* impl();
};

// Times the enclosing block while the profiler is capturing; closes its scope
// even when the timed code throws.
class ProfileScope {
public:
    explicit ProfileScope(const char* label)
    {
        EngineProfiler& p = EngineProfiler::instance();
        if (p.isEnabled()) {
            p.beginScope(label);
            opened = true;
        }
    }
    ~ProfileScope()
    {
        if (opened)
            EngineProfiler::instance().endScope();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool opened = false;
};
