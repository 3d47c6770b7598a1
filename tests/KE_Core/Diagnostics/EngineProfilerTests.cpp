// Engine profiler: capture state machine, frame records, CPU scopes and
// thread timelines, frame counters and the live ring. Every test runs in its
// own process, so each one sees a fresh profiler.

#include "Diagnostics/EngineProfiler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

EngineProfiler& prof()
{
    return EngineProfiler::instance();
}

void frame(const std::function<void()>& work = {})
{
    prof().beginFrame(16.0);
    if (work)
        work();
    prof().endFrame();
}

ProfSessionInfo sessionNamed(const char* note)
{
    ProfSessionInfo s;
    s.note = note;
    return s;
}

void runOnNewThread(const std::function<void()>& fn)
{
    std::thread t(fn);
    t.join();
}

} // namespace

TEST(EngineProfiler, StartsAndStopsAtFrameBoundaries)
{
    EngineProfiler& p = prof();
    EXPECT_EQ(p.lastFrame(), nullptr);
    EXPECT_TRUE(p.snapshot().empty());
    frame();

    p.requestStart(sessionNamed("run"), 0);
    EXPECT_TRUE(p.isStartPending());
    EXPECT_FALSE(p.isEnabled());
    for (int i = 0; i < 10; ++i) {
        frame([&] {
            EXPECT_TRUE(p.isEnabled());
            if (i == 9)
                p.requestStop();
        });
    }
    EXPECT_TRUE(p.isEnabled()); // the stop lands at the next frame start
    p.beginFrame(16.0);
    EXPECT_FALSE(p.isEnabled());
    p.endFrame();

    ASSERT_EQ(p.frames.size(), 10u);
    for (uint64_t i = 0; i < 10; ++i) {
        EXPECT_EQ(p.frames[i].frameIndex, i);
        EXPECT_EQ(p.frameMarks[i].frameIndex, i);
        EXPECT_LE(p.frameMarks[i].startNs, p.frameMarks[i].endNs);
        EXPECT_DOUBLE_EQ(p.frames[i].deltaMs, 16.0);
        EXPECT_EQ(p.frames[i].gpuMs, -1.0);
    }
    EXPECT_EQ(p.lastFrame()->frameIndex, 9u);
    EXPECT_EQ(p.snapshot().size(), 10u);
    EXPECT_EQ(p.session.note, "run");
    EXPECT_EQ(p.session.backend, "unknown");
    // No capture file is written here, so there is no path to hand out.
    std::string path = "unchanged";
    EXPECT_FALSE(p.consumeJustDumped(path));
    EXPECT_EQ(path, "unchanged");
}

TEST(EngineProfiler, RequestsThatDoNotApplyAreDropped)
{
    EngineProfiler& p = prof();
    p.requestStop();
    frame();
    EXPECT_FALSE(p.isEnabled());

    p.requestStart(sessionNamed("never"), 0);
    p.requestStop();
    frame();
    EXPECT_FALSE(p.isEnabled());
    EXPECT_FALSE(p.isStartPending());

    p.requestStart(sessionNamed("first"), 5);
    frame();
    p.requestStart(sessionNamed("second"), 50);
    frame();
    EXPECT_TRUE(p.isEnabled());
    EXPECT_EQ(p.session.note, "first");
    EXPECT_EQ(p.frameLimit, 5u);
    EXPECT_EQ(p.frames.size(), 2u);
}

TEST(EngineProfiler, FrameLimitKeepsTheMostRecentFrames)
{
    EngineProfiler& p = prof();
    p.requestStart({}, 20000);
    for (int i = 0; i < 30000; ++i)
        frame();
    ASSERT_EQ(p.frames.size(), 20000u);
    ASSERT_EQ(p.frameMarks.size(), 20000u);
    EXPECT_EQ(p.frames.front().frameIndex, 10000u);
    EXPECT_EQ(p.frames.back().frameIndex, 29999u);
    EXPECT_EQ(p.frameMarks.front().frameIndex, 10000u);
    EXPECT_EQ(p.frameIndex(), 30000u);
}

TEST(EngineProfiler, SingleFrameCaptureWaitsForARunningCaptureThenTakesOneFrame)
{
    EngineProfiler& p = prof();
    p.requestStart({}, 0);
    frame();
    p.singleFrameRequested = true;
    p.singleFrameDetailedRequest = true;
    frame();
    EXPECT_FALSE(p.singleFrameActive);
    EXPECT_EQ(p.frames.size(), 2u);

    p.requestStop();
    p.beginFrame(8.0); // stops the capture, then starts the single frame
    EXPECT_TRUE(p.isEnabled());
    EXPECT_TRUE(p.singleFrameActive);
    EXPECT_TRUE(p.singleFrameDetailedGpu);
    EXPECT_TRUE(p.frames.empty());
    EXPECT_TRUE(p.frameMarks.empty());
    p.endFrame();

    EXPECT_FALSE(p.isEnabled());
    EXPECT_TRUE(p.singleFrameReady);
    EXPECT_FALSE(p.singleFrameDetailedGpu);
    EXPECT_EQ(p.frameCount, 1u);
    EXPECT_EQ(p.singleFrame.frameIndex, 0u);
    EXPECT_DOUBLE_EQ(p.singleFrame.deltaMs, 8.0);
    EXPECT_TRUE(p.frames.empty());
    frame();
    EXPECT_TRUE(p.singleFrameReady);
}

TEST(EngineProfiler, MainThreadScopesNestAndOpenOnesCloseAtFrameEnd)
{
    EngineProfiler& p = prof();
    static const char* const kOuter = "Outer";
    static const char* const kMid = "Mid";
    static const char* const kInner = "Inner";
    static const char* const kLeftOpen = "LeftOpen";
    p.requestStart({}, 0);
    frame([&] {
        {
            ProfileScope a(kOuter);
            ProfileScope b(kMid);
            ProfileScope c(kInner);
        }
        p.beginScope(kLeftOpen);
    });
    const auto& scopes = p.frames.at(0).scopes;
    ASSERT_EQ(scopes.size(), 4u);
    EXPECT_EQ(scopes[0].name, kInner);
    EXPECT_EQ(scopes[0].depth, 2u);
    EXPECT_EQ(scopes[1].name, kMid);
    EXPECT_EQ(scopes[1].depth, 1u);
    EXPECT_EQ(scopes[2].name, kOuter);
    EXPECT_EQ(scopes[2].depth, 0u);
    EXPECT_EQ(scopes[3].name, kLeftOpen);
    EXPECT_GE(scopes[2].ms, scopes[0].ms);
    EXPECT_TRUE(p.scopeStack.empty());

    const auto lanes = p.timelineSnapshot();
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].name, "Main");
    EXPECT_TRUE(lanes[0].main);
    ASSERT_EQ(lanes[0].spans.size(), 4u);
    EXPECT_EQ(lanes[0].spans[0].depth, 2u);
    EXPECT_EQ(lanes[0].spans[2].depth, 0u);
}

TEST(EngineProfiler, WorkerThreadsGetNumberedLanesListedAfterMain)
{
    EngineProfiler& p = prof();
    p.requestStart({}, 0);
    p.beginFrame(16.0);
    runOnNewThread([] {
        ProfileScope a("A");
        ProfileScope b("B");
        ProfileScope c("C");
    });
    runOnNewThread([] { ProfileScope a("Second"); });
    {
        ProfileScope m("MainWork");
    }
    p.endFrame();

    const auto lanes = p.timelineSnapshot();
    ASSERT_EQ(lanes.size(), 3u);
    EXPECT_EQ(lanes[0].name, "Main");
    EXPECT_EQ(lanes[1].name, "Worker 0"); // ended threads stay listed for their capture
    EXPECT_EQ(lanes[2].name, "Worker 1");
    ASSERT_EQ(lanes[1].spans.size(), 3u);
    EXPECT_STREQ(lanes[1].spans[0].name, "C");
    EXPECT_EQ(lanes[1].spans[0].depth, 2u);
    EXPECT_EQ(lanes[1].spans[1].depth, 1u);
    EXPECT_EQ(lanes[1].spans[2].depth, 0u);
    EXPECT_LE(lanes[1].spans[0].startNs, lanes[1].spans[0].endNs);
    // Worker scopes never reach the main thread's frame record.
    ASSERT_EQ(p.frames.at(0).scopes.size(), 1u);
    EXPECT_STREQ(p.frames[0].scopes[0].name, "MainWork");

    // A new capture frees the buffers of ended threads; numbering restarts.
    p.requestStop();
    frame();
    p.requestStart({}, 0);
    p.beginFrame(16.0);
    runOnNewThread([] { ProfileScope a("Later"); });
    p.endFrame();
    const auto later = p.timelineSnapshot();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].name, "Worker 0");
    EXPECT_STREQ(later[0].spans.at(0).name, "Later");
}

TEST(EngineProfiler, TimelinesOffStillRecordFrameScopes)
{
    EngineProfiler& p = prof();
    p.threadTimelines = false;
    p.requestStart({}, 0);
    frame([] {
        ProfileScope s("Work");
        runOnNewThread([] { ProfileScope w("Worker"); });
    });
    EXPECT_EQ(p.frames.at(0).scopes.size(), 1u);
    EXPECT_TRUE(p.timelineSnapshot().empty());
}

TEST(EngineProfiler, ScopeOpenedBeforeTheCaptureClosesNothing)
{
    EngineProfiler& p = prof();
    p.requestStart({}, 0);
    {
        ProfileScope early("Early"); // opened while idle
        p.beginFrame(16.0);
        p.beginScope("Manual");
    }
    EXPECT_EQ(p.scopeStack.size(), 1u);
    p.endFrame();
    ASSERT_EQ(p.frames.at(0).scopes.size(), 1u);
    EXPECT_STREQ(p.frames[0].scopes[0].name, "Manual");
}

TEST(EngineProfiler, FullThreadBufferDropsAndCountsSpans)
{
    EngineProfiler& p = prof();
    p.requestStart({}, 0);
    p.beginFrame(16.0);
    runOnNewThread([&] {
        for (size_t i = 0; i < EngineProfiler::kMaxThreadSpans + 1; ++i) {
            p.beginScope("Tiny");
            p.endScope();
        }
        p.endScope(); // nothing open: records nothing
    });
    p.endFrame();
    EXPECT_EQ(p.timelineDroppedSpans(), 1u);
    const auto lanes = p.timelineSnapshot();
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].spans.size(), EngineProfiler::kMaxThreadSpans);
    EXPECT_EQ(lanes[0].dropped, 1u);
}

TEST(EngineProfiler, CounterSettersStoreOnlyWhileCapturing)
{
    EngineProfiler& p = prof();
    ProfSceneCounters scene;
    scene.entities = 7;
    p.setSceneCounters(scene);
    p.setGpuTimes(3.0, {{"Pass", 1.0, false}}, "counter");
    EXPECT_EQ(p.lastSceneCounters.entities, 7u);
    EXPECT_EQ(p.current.sceneCounters.entities, 0u);
    EXPECT_EQ(p.current.gpuMs, -1.0);
    EXPECT_TRUE(p.current.gpuPasses.empty());

    p.requestStart({}, 0);
    frame([&] {
        p.setSceneCounters(scene);
        ProfRenderStats stats;
        stats.draws = 12;
        p.setRenderStats(stats);
        p.setGpuTimes(4.5, {{"Shadow", 1.5, true}, {"Main", 3.0, false}}, nullptr);
    });
    const ProfFrameRecord& r = p.frames.at(0);
    EXPECT_EQ(r.sceneCounters.entities, 7u);
    EXPECT_EQ(r.renderStats.draws, 12u);
    EXPECT_DOUBLE_EQ(r.gpuMs, 4.5);
    ASSERT_EQ(r.gpuPasses.size(), 2u);
    EXPECT_STREQ(r.gpuPasses[0].name, "Shadow");
    EXPECT_TRUE(r.gpuPasses[0].approx);
    EXPECT_STREQ(r.gpuMode, "");
}

TEST(EngineProfiler, StreamCountersDrainIntoTheFrameThatReportsThem)
{
    EngineProfiler& p = prof();
    MeshStreamCounters& c = meshStreamCounters();
    c.meshUploads += 5; // before the capture: discarded at its start
    c.giInstances = 12;
    p.requestStart({}, 0);
    frame([&] {
        for (int i = 0; i < 3; ++i) {
            c.meshUploads.fetch_add(1);
            c.meshUploadBytes.fetch_add(1000);
        }
        p.setRenderStats({});
    });
    frame([&] { p.setRenderStats({}); });
    ASSERT_EQ(p.frames.size(), 2u);
    EXPECT_EQ(p.frames[0].stream.meshUploads, 3u);
    EXPECT_EQ(p.frames[0].stream.meshUploadBytes, 3000u);
    EXPECT_EQ(p.frames[1].stream.meshUploads, 0u);
    EXPECT_EQ(p.frames[1].stream.meshUploadBytes, 0u);
    for (const auto& f : p.frames) {
        EXPECT_EQ(f.stream.giInstances, 12u);
        EXPECT_EQ(f.stream.gpuStalls, 0u);
    }
}

TEST(EngineProfiler, LiveRingKeepsTheNewestSamples)
{
    EngineProfiler& p = prof();
    for (int i = 0; i < 241; ++i) {
        ProfLiveFrame f;
        f.deltaMs = i;
        p.pushLive(f);
    }
    ASSERT_EQ(p.live.size(), 240u);
    EXPECT_DOUBLE_EQ(p.live.front().deltaMs, 1.0);
    EXPECT_DOUBLE_EQ(p.live.back().deltaMs, 240.0);
}
