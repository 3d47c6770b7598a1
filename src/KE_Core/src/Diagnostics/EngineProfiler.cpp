#include "Diagnostics/EngineProfiler.h"

#include "Diagnostics/Log.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <limits>

// One thread's span buffer. The open stacks belong to the owner thread;
// spans, generation and dropped change under `lock`.
struct ThreadCapture {
    std::mutex lock;
    std::vector<ProfThreadSpan> spans;
    std::vector<uint64_t> openStarts;
    std::vector<const char*> openNames;
    uint64_t generation = std::numeric_limits<uint64_t>::max();
    uint64_t dropped = 0;
    std::string name;
    bool isMain = false;
};

namespace {

thread_local std::shared_ptr<ThreadCapture> tlsCapture;

uint64_t nowNs()
{
    return SDL_GetTicksNS();
}

uint64_t since(uint64_t t, uint64_t origin)
{
    return t > origin ? t - origin : 0;
}

} // namespace

ProfStreamCounters MeshStreamCounters::take()
{
    constexpr auto r = std::memory_order_relaxed;
    ProfStreamCounters v;
    v.chunkBuilds = chunkBuilds.exchange(0, r);
    v.tessBuilds = tessBuilds.exchange(0, r);
    v.tessReleases = tessReleases.exchange(0, r);
    v.stitchBuilds = stitchBuilds.exchange(0, r);
    v.lodSwitches = lodSwitches.exchange(0, r);
    v.meshReplaceBytes = meshReplaceBytes.exchange(0, r);
    v.meshUploads = meshUploads.exchange(0, r);
    v.meshUploadBytes = meshUploadBytes.exchange(0, r);
    v.meshInvalidations = meshInvalidations.exchange(0, r);
    v.gpuStalls = gpuStalls.exchange(0, r);
    v.blasBuilds = blasBuilds.exchange(0, r);
    v.blasTris = blasTris.exchange(0, r);
    v.giInstances = giInstances.load(r);
    return v;
}

MeshStreamCounters& meshStreamCounters()
{
    static MeshStreamCounters counters;
    return counters;
}

EngineProfiler& EngineProfiler::instance()
{
    static EngineProfiler profiler;
    return profiler;
}

void EngineProfiler::requestStart(const ProfSessionInfo& info, uint64_t maxFrames)
{
    pendingSession = info;
    pendingFrameLimit = maxFrames;
    pendingRequest = 1;
}

void EngineProfiler::requestStop()
{
    pendingRequest = 2;
}

bool EngineProfiler::consumeJustDumped(std::string& path)
{
    if (!justDumped)
        return false;
    path = lastDumpPath;
    justDumped = false;
    return true;
}

void EngineProfiler::doStart()
{
    session = pendingSession;
    frameLimit = pendingFrameLimit;
    frames.clear();
    frameMarks.clear();
    frameCount = 0;
    captureStartNs.store(nowNs(), std::memory_order_relaxed);
    scopeStack.clear();
    mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    {
        // Buffers held only by the registry belong to threads that have ended.
        std::lock_guard<std::mutex> lock(registryLock_);
        registry_.erase(
            std::remove_if(registry_.begin(), registry_.end(),
                           [](const std::shared_ptr<ThreadCapture>& b) { return b.use_count() == 1; }),
            registry_.end());
    }
    generation.fetch_add(1, std::memory_order_relaxed);
    meshStreamCounters().take();
    // Published last: a thread that sees `enabled` also sees the values above.
    enabled.store(true, std::memory_order_release);
    KE_LOG(Profiler, Info, "Profiler: capture started");
}

// Writing the capture file belongs to the capture writer; without it no file
// exists, so nothing is handed out through consumeJustDumped.
void EngineProfiler::doStop()
{
    KE_LOG(Profiler, Info, "Profiler: capture stopped — %zu frames", frames.size());
    enabled.store(false, std::memory_order_release);
}

void EngineProfiler::beginFrame(double deltaMs)
{
    const bool capturing = isEnabled();
    if (pendingRequest == 1 && !capturing)
        doStart();
    else if (pendingRequest == 2 && capturing)
        doStop();
    pendingRequest = 0;

    if (singleFrameRequested && !isEnabled()) {
        singleFrameRequested = false;
        singleFrameActive = true;
        singleFrameDetailedGpu = singleFrameDetailedRequest;
        singleFrameDetailedRequest = false;
        doStart();
    }

    frameStartNs = nowNs();
    if (!isEnabled())
        return;

    current = ProfFrameRecord{};
    current.frameIndex = frameCount;
    current.deltaMs = deltaMs;
    current.wallMs = since(frameStartNs, captureStartNs.load(std::memory_order_relaxed)) * 1e-6;
    scopeStack.clear();
}

void EngineProfiler::endFrame()
{
    const uint64_t now = nowNs();
    lastCpuMs = since(now, frameStartNs) * 1e-6;
    if (!isEnabled())
        return;

    // Scopes still open at the frame end are closed now (only the frame
    // thread's endScope pops them).
    if (std::this_thread::get_id() == mainThread.load(std::memory_order_relaxed)) {
        while (!scopeStack.empty())
            endScope();
    }
    scopeStack.clear();
    current.cpuMs = lastCpuMs;

    if (singleFrameActive) {
        singleFrame = std::move(current);
        current = ProfFrameRecord{};
        singleFrameActive = false;
        singleFrameReady = true;
        singleFrameDetailedGpu = false;
        enabled.store(false, std::memory_order_release);
        frameCount += 1;
        KE_LOG(Profiler, Info, "Profiler: single-frame capture taken");
        return;
    }

    const uint64_t start = captureStartNs.load(std::memory_order_relaxed);
    if (frameLimit != 0 && frameMarks.size() >= frameLimit)
        frameMarks.pop_front();
    frameMarks.push_back({current.frameIndex, since(frameStartNs, start), since(now, start)});
    if (frameLimit != 0 && frames.size() >= frameLimit)
        frames.pop_front();
    frames.push_back(std::move(current));
    current = ProfFrameRecord{};
    frameCount += 1;
}

ThreadCapture& EngineProfiler::threadBuffer(bool isMain)
{
    if (!tlsCapture) {
        auto buffer = std::make_shared<ThreadCapture>();
        buffer->isMain = isMain;
        std::lock_guard<std::mutex> lock(registryLock_);
        if (isMain) {
            buffer->name = "Main";
        } else {
            const auto workers =
                std::count_if(registry_.begin(), registry_.end(),
                              [](const std::shared_ptr<ThreadCapture>& b) { return !b->isMain; });
            buffer->name = "Worker " + std::to_string(workers);
        }
        registry_.push_back(buffer);
        tlsCapture = std::move(buffer);
    }
    return *tlsCapture;
}

void EngineProfiler::beginScope(const char* label)
{
    if (!enabled.load(std::memory_order_acquire))
        return;
    const bool isMain = std::this_thread::get_id() == mainThread.load(std::memory_order_relaxed);
    const uint64_t now = nowNs();
    if (threadTimelines.load(std::memory_order_relaxed)) {
        ThreadCapture& tc = threadBuffer(isMain);
        const uint64_t gen = generation.load(std::memory_order_relaxed);
        if (tc.generation != gen) {
            tc.openStarts.clear();
            tc.openNames.clear();
            std::lock_guard<std::mutex> lock(tc.lock);
            tc.generation = gen;
            tc.dropped = 0;
            tc.spans.clear();
        }
        tc.openStarts.push_back(now);
        tc.openNames.push_back(label);
    }
    if (isMain)
        scopeStack.push_back({label, now, static_cast<uint32_t>(scopeStack.size())});
}

void EngineProfiler::endScope()
{
    if (!enabled.load(std::memory_order_acquire))
        return;
    const bool isMain = std::this_thread::get_id() == mainThread.load(std::memory_order_relaxed);
    const uint64_t now = nowNs();
    if (threadTimelines.load(std::memory_order_relaxed)) {
        ThreadCapture& tc = threadBuffer(isMain);
        if (tc.generation == generation.load(std::memory_order_relaxed) && !tc.openStarts.empty()) {
            const uint64_t start = tc.openStarts.back();
            const char* name = tc.openNames.back();
            tc.openStarts.pop_back();
            tc.openNames.pop_back();
            const uint64_t origin = captureStartNs.load(std::memory_order_relaxed);
            const auto depth = static_cast<uint32_t>(tc.openStarts.size());
            std::lock_guard<std::mutex> lock(tc.lock);
            if (tc.spans.size() >= kMaxThreadSpans)
                ++tc.dropped;
            else
                tc.spans.push_back({name, since(start, origin), since(now, origin), depth});
        }
    }
    if (isMain && !scopeStack.empty()) {
        const ProfOpenScope top = scopeStack.back();
        scopeStack.pop_back();
        current.scopes.push_back({top.name, since(now, top.startNs) * 1e-6, top.depth});
    }
}

void EngineProfiler::setRenderStats(const ProfRenderStats& stats)
{
    const ProfStreamCounters stream = meshStreamCounters().take();
    if (!isEnabled())
        return;
    current.stream = stream;
    current.renderStats = stats;
}

void EngineProfiler::setSceneCounters(const ProfSceneCounters& counters)
{
    lastSceneCounters = counters;
    if (isEnabled())
        current.sceneCounters = counters;
}

void EngineProfiler::setGpuTimes(double gpuFrameMs, const std::vector<ProfGpuPass>& passes, const char* label)
{
    if (!isEnabled())
        return;
    current.gpuMs = gpuFrameMs;
    current.gpuPasses = passes;
    current.gpuMode = label ? label : "";
}

void EngineProfiler::pushLive(const ProfLiveFrame& frame)
{
    while (!live.empty() && live.size() >= liveCapacity)
        live.pop_front();
    live.push_back(frame);
}

const ProfFrameRecord* EngineProfiler::lastFrame() const
{
    return frames.empty() ? nullptr : &frames.back();
}

std::vector<ProfFrameRecord> EngineProfiler::snapshot() const
{
    return {frames.begin(), frames.end()};
}

std::vector<ProfThreadTimeline> EngineProfiler::timelineSnapshot() const
{
    const uint64_t gen = generation.load(std::memory_order_relaxed);
    std::vector<ProfThreadTimeline> lanes;
    std::lock_guard<std::mutex> registry(registryLock_);
    for (const auto& buffer : registry_) {
        std::lock_guard<std::mutex> lock(buffer->lock);
        if (buffer->generation == gen && !buffer->spans.empty())
            lanes.push_back({buffer->name, buffer->isMain, buffer->dropped, buffer->spans});
    }
    std::stable_partition(lanes.begin(), lanes.end(), [](const ProfThreadTimeline& l) { return l.main; });
    return lanes;
}

uint64_t EngineProfiler::timelineDroppedSpans() const
{
    const uint64_t gen = generation.load(std::memory_order_relaxed);
    uint64_t total = 0;
    std::lock_guard<std::mutex> registry(registryLock_);
    for (const auto& buffer : registry_) {
        std::lock_guard<std::mutex> lock(buffer->lock);
        if (buffer->generation == gen)
            total += buffer->dropped;
    }
    return total;
}
