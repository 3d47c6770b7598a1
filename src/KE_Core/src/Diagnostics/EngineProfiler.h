#pragma once
// EngineProfiler — the process-wide profiler: capture state, per-thread CPU
// scopes and frame records. The frame loop brackets every frame with
// beginFrame/endFrame; code marks timed regions with ProfileScope.
//
// The frame API and the members it uses belong to the frame thread and take
// no lock. beginScope/endScope run on any thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ProfSessionInfo {
    std::string backend = "unknown";
    std::string gpu = "unknown";
    std::string os = "unknown";
    int32_t width = 0; // 0: the window size in pixels
    int32_t height = 0;
    bool vsync = true;
    std::string note;
};

struct ProfRenderStats {
    uint32_t draws = 0;
    uint32_t tris = 0;
    uint32_t visible = 0;
    uint32_t total = 0;
    double vramUsedMB = 0.0;
    double vramBudgetMB = 0.0;
};

struct ProfSceneCounters {
    uint32_t entities = 0;
    uint32_t lights = 0;
    uint32_t particles = 0;
    uint32_t emitters = 0;
    uint32_t gpuParticles = 0;
    uint32_t rigidBodies = 0;
    uint32_t audioSources = 0;
    uint32_t scripts = 0;
    uint32_t streamingInFlight = 0;
};

struct ProfGpuPass {
    const char* name = ""; // owned by the renderer, stored as a pointer
    double ms = 0.0;
    bool approx = false; // derived between neighbouring sample points
};

// The streaming and build counters as plain values (one frame's worth).
struct ProfStreamCounters {
    uint32_t chunkBuilds = 0;
    uint32_t tessBuilds = 0;
    uint32_t tessReleases = 0;
    uint32_t stitchBuilds = 0;
    uint32_t lodSwitches = 0;
    uint64_t meshReplaceBytes = 0;
    uint32_t meshUploads = 0;
    uint64_t meshUploadBytes = 0;
    uint32_t meshInvalidations = 0;
    uint32_t gpuStalls = 0;
    uint32_t blasBuilds = 0;
    uint64_t blasTris = 0;
    uint32_t giInstances = 0;
};

// Process-wide counters that producers on any thread add to (relaxed).
struct MeshStreamCounters {
    std::atomic<uint32_t> chunkBuilds{0};
    std::atomic<uint32_t> tessBuilds{0};
    std::atomic<uint32_t> tessReleases{0};
    std::atomic<uint32_t> stitchBuilds{0};
    std::atomic<uint32_t> lodSwitches{0};
    std::atomic<uint64_t> meshReplaceBytes{0};
    std::atomic<uint32_t> meshUploads{0};
    std::atomic<uint64_t> meshUploadBytes{0};
    std::atomic<uint32_t> meshInvalidations{0};
    std::atomic<uint32_t> gpuStalls{0};
    std::atomic<uint32_t> blasBuilds{0};
    std::atomic<uint64_t> blasTris{0};
    std::atomic<uint32_t> giInstances{0}; // a gauge: stored, not added

    // Drains the accumulating counters; giInstances is read and kept.
    ProfStreamCounters take();
};
MeshStreamCounters& meshStreamCounters();

struct ProfOpenScope {
    const char* name = nullptr;
    uint64_t startNs = 0;
    uint32_t depth = 0;
};

struct ProfScopeSample {
    const char* name = nullptr;
    double ms = 0.0;
    uint32_t depth = 0;
};

struct ProfFrameRecord {
    uint64_t frameIndex = 0;
    double wallMs = 0.0;
    double deltaMs = 0.0;
    double cpuMs = 0.0;
    double gpuMs = -1.0; // -1: not reported
    std::vector<ProfGpuPass> gpuPasses;
    const char* gpuMode = "";
    ProfRenderStats renderStats;
    ProfSceneCounters sceneCounters;
    ProfStreamCounters stream;
    std::vector<ProfScopeSample> scopes; // main-thread scopes, in closing order
};

struct ProfFrameMark {
    uint64_t frameIndex = 0;
    uint64_t startNs = 0; // relative to the capture start
    uint64_t endNs = 0;
};

struct ProfLiveFrame {
    double deltaMs = 0.0;
    double cpuMs = 0.0;
    double gpuMs = -1.0;
    uint32_t draws = 0;
    uint32_t tris = 0;
    uint32_t visible = 0;
    uint32_t total = 0;
    uint32_t entities = 0;
    uint32_t lights = 0;
    uint32_t particles = 0;
    uint32_t streamingInFlight = 0;
};

struct ProfThreadSpan {
    const char* name = nullptr;
    uint64_t startNs = 0; // relative to the capture start
    uint64_t endNs = 0;
    uint32_t depth = 0;
};

struct ProfThreadTimeline {
    std::string name;
    bool main = false;
    uint64_t dropped = 0;
    std::vector<ProfThreadSpan> spans;
};

struct ThreadCapture;

class EngineProfiler {
public:
    static EngineProfiler& instance();

    // `enabled` is the capturing flag: stored with release, loaded with acquire.
    bool isEnabled() const { return enabled.load(std::memory_order_acquire); }
    bool isStartPending() const { return pendingRequest == 1; }
    bool isLiveView() const { return liveView.load(std::memory_order_acquire); }
    void setLiveView(bool on) { liveView.store(on, std::memory_order_release); }
    void setDetailedGpu(bool on) { detailedGpu.store(on, std::memory_order_release); }
    void setGpuCounters(bool on) { gpuCounters.store(on, std::memory_order_release); }
    bool detailedGpuTiming() const { return detailedGpu.load(std::memory_order_acquire); }
    bool gpuCountersEnabled() const { return gpuCounters.load(std::memory_order_acquire); }
    // Index of the next frame, counted from the capture start.
    uint64_t frameIndex() const { return frameCount; }

    void beginFrame(double deltaMs);
    void endFrame();
    void beginScope(const char* label);
    void endScope();

    // Applied at the next beginFrame; a later request before it wins.
    void requestStart(const ProfSessionInfo& info, uint64_t frameLimit);
    void requestStop();
    // Hands out, once, the path of the capture file written last.
    bool consumeJustDumped(std::string& path);

    void setRenderStats(const ProfRenderStats& stats);
    void setSceneCounters(const ProfSceneCounters& counters);
    void setGpuTimes(double gpuFrameMs, const std::vector<ProfGpuPass>& passes, const char* label);
    void pushLive(const ProfLiveFrame& frame);

    const ProfFrameRecord* lastFrame() const;
    std::vector<ProfFrameRecord> snapshot() const;
    std::vector<ProfThreadTimeline> timelineSnapshot() const;
    uint64_t timelineDroppedSpans() const;

    static constexpr size_t kMaxThreadSpans = size_t(1) << 18;

    std::atomic<bool> enabled{false};
    std::atomic<bool> detailedGpu{false};
    std::atomic<bool> gpuCounters{true};
    std::atomic<bool> threadTimelines{true};
    std::atomic<uint64_t> generation{0};
    bool singleFrameDetailedGpu = false;
    bool singleFrameDetailedRequest = false;
    std::atomic<std::thread::id> mainThread{};
    int32_t pendingRequest = 0; // 0 none, 1 start, 2 stop
    std::atomic<bool> liveView{false};
    std::deque<ProfLiveFrame> live;
    uint64_t liveCapacity = 240;
    double lastCpuMs = 0.0;
    bool singleFrameRequested = false;
    bool singleFrameActive = false;
    bool singleFrameReady = false;
    ProfFrameRecord singleFrame;
    ProfSessionInfo pendingSession;
    uint64_t pendingFrameLimit = 0;
    ProfSceneCounters lastSceneCounters;
    ProfSessionInfo session;
    uint64_t frameLimit = 0; // 0: no limit
    uint64_t frameCount = 0;
    std::atomic<uint64_t> captureStartNs{0};
    uint64_t frameStartNs = 0;
    std::vector<ProfOpenScope> scopeStack;
    ProfFrameRecord current;
    // Deques, so a frame limit slides its window without moving every record.
    std::deque<ProfFrameRecord> frames;
    std::deque<ProfFrameMark> frameMarks;
    bool justDumped = false;
    std::string lastDumpPath;

private:
    EngineProfiler() = default;
    void doStart();
    void doStop();
    ThreadCapture& threadBuffer(bool isMain);

    // Every thread buffer made so far, in the order they were made.
    mutable std::mutex registryLock_;
    std::vector<std::shared_ptr<ThreadCapture>> registry_;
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
