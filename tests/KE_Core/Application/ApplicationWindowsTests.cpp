#include "AppHarness.h"
#include "Diagnostics/EngineProfiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using KE::LogLevel;
using KE::Log::Cat;
using ke::test::CaptureSink;

namespace {

KE::WindowProps smallWindow()
{
    KE::WindowProps props;
    props.title = "Second";
    props.width = 160;
    props.height = 120;
    return props;
}

void pushCloseRequest(KE::WindowHandle handle)
{
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    event.window.windowID = handle;
    SDL_PushEvent(&event);
}

} // namespace

TEST(ApplicationWindows, SecondaryWindowsAreDrawnClosedOnRequestAndReleasedAtShutdown)
{
    AppSandbox sandbox(4);
    RendererLog rlog;
    rlog.allowSecondaryWindows = true;
    CaptureSink log;
    TestApp app(sandbox.exePath());
    app.rendererLog = &rlog;
    EXPECT_EQ(app.createSecondaryWindow(smallWindow()), 0u);
    EXPECT_TRUE(
        log.has(Cat::Core, LogLevel::Warning, "createSecondaryWindow called before Run() — ignoring"));

    KE::WindowHandle closed = 0, kept = 0;
    std::vector<KE::WindowHandle> closing;
    std::optional<KE::RendererBackend> secondaryBackend;
    app.onInit = [&](TestApp& a) {
        closed = a.createSecondaryWindow(smallWindow()); // asks for OpenGL
        kept = a.createSecondaryWindow(smallWindow());
        if (KE::Window* w = a.getWindow(kept))
            secondaryBackend = w->GetBackend();
    };
    app.onWindowClosing = [&](KE::WindowHandle h) { closing.push_back(h); };
    bool closedGone = false;
    app.onRender = [&](TestApp& a, float) {
        if (a.frameCount == 1)
            pushCloseRequest(closed);
        if (a.frameCount == 2)
            closedGone = a.getWindow(closed) == nullptr && a.getWindow(kept) != nullptr;
    };
    EXPECT_EQ(runApp(app), 0);

    ASSERT_NE(closed, 0u);
    ASSERT_NE(kept, 0u);
    EXPECT_TRUE(closedGone);
    // The primary window's surface kind wins over the one the description asked for.
    EXPECT_EQ(secondaryBackend, KE::RendererBackend::Software);
    EXPECT_EQ(app.frameCount, 4u); // a secondary close request does not end the loop
    EXPECT_EQ(closing, (std::vector<KE::WindowHandle>{closed, kept}));
    EXPECT_EQ(rlog.attached.size(), 2u);
    EXPECT_EQ(rlog.detached, rlog.attached); // same windows, closing order = creation order here
    // Frame 1 draws both, later frames only the one kept.
    EXPECT_EQ(rlog.renderedWindows.size(), 2u + 3u);
    // Every window is detached before the renderer shuts down.
    EXPECT_EQ(rlog.calls.back(), "Shutdown");
    EXPECT_EQ(log.count("Secondary window created (id="), 2);
    EXPECT_TRUE(
        log.has(Cat::Core, LogLevel::Info, "Secondary window destroyed (id=" + std::to_string(closed) + ")"));
    // The primary window is not a secondary window.
    EXPECT_EQ(app.getWindow(0), nullptr);
}

TEST(ApplicationWindows, RendererWithoutSecondWindowPathRefusesThem)
{
    AppSandbox sandbox(1);
    RendererLog rlog;
    CaptureSink log;
    TestApp app(sandbox.exePath());
    app.rendererLog = &rlog;
    KE::WindowHandle handle = 1;
    app.onInit = [&](TestApp& a) { handle = a.createSecondaryWindow(smallWindow()); };
    EXPECT_EQ(runApp(app), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(rlog.attached.empty());
    EXPECT_TRUE(
        log.has(Cat::Core, LogLevel::Warning,
                "createSecondaryWindow: this renderer has no second-window path (Software and Metal do) — "
                "no window opened"));
}

TEST(ApplicationWindows, F9TwiceRequestsAStartWithVsyncOffThenAStopRestoringIt)
{
    AppSandbox sandbox(3);
    RendererLog rlog;
    CaptureSink log;
    TestApp app(sandbox.exePath());
    app.rendererLog = &rlog;
    bool startPendingAfterFirst = false;
    app.onRender = [&](TestApp& a, float) {
        if (a.frameCount == 1) {
            pushKey(SDLK_F9, SDL_SCANCODE_F9);
        } else if (a.frameCount == 2) {
            startPendingAfterFirst = EngineProfiler::instance().isStartPending();
            pushKey(SDLK_F9, SDL_SCANCODE_F9, /*repeat=*/true); // a held key does not toggle
            pushKey(SDLK_F9, SDL_SCANCODE_F9);
        }
    };
    EXPECT_EQ(runApp(app), 0);
    EXPECT_TRUE(startPendingAfterFirst);
    EXPECT_EQ(rlog.vsync, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Profiler: start requested (F9, vsync off)"));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Profiler: stop requested (F9)"));
    EXPECT_EQ(log.count("Profiler: start requested"), 1);
    // Only the repeat reached the application.
    ASSERT_EQ(app.events.size() >= 1, true);
    int f9Seen = 0;
    for (const SDL_Event& e : app.events)
        f9Seen += e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_F9;
    EXPECT_EQ(f9Seen, 1);
}

TEST(ApplicationWindows, IdleModeWaitsForEventsAndPresentsOnlyWhenForced)
{
    constexpr int kFrames = 7;
    AppSandbox sandbox(kFrames);
    RendererLog rlog;
    TestApp app(sandbox.exePath());
    app.rendererLog = &rlog;
    app.wantsPresent = false;
    struct FrameInfo {
        bool events;
        bool rendered;
        double gapMs;
    };
    std::vector<FrameInfo> frames;
    size_t eventsSeen = 0;
    int rendersSeen = 0;
    auto last = std::chrono::steady_clock::now();
    app.onInit = [&](TestApp& a) {
        a.idleMode = true;
        a.idleWaitMs = 300;
    };
    app.onRender = [&](TestApp& a, float) {
        // Render of this frame runs after OnRender; it is recorded next frame.
        if (!frames.empty())
            frames.back().rendered = rlog.renders > rendersSeen;
        rendersSeen = rlog.renders;
        const auto now = std::chrono::steady_clock::now();
        frames.push_back({a.events.size() > eventsSeen, false,
                          std::chrono::duration<double, std::milli>(now - last).count()});
        eventsSeen = a.events.size();
        last = now;
        if (a.frameCount == 3)
            a.wakeAfterMs = 0; // next wait: 1 ms
        if (a.frameCount == 5)
            a.redrawRequested = true; // next frame renders without waiting
    };
    EXPECT_EQ(runApp(app), 0);
    frames.back().rendered = rlog.renders > rendersSeen;
    ASSERT_EQ(frames.size(), size_t(kFrames)); // no frame was skipped here: every wait ran out or saw events

    for (size_t i = 1; i < frames.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const FrameInfo& f = frames[i];
        const bool redrawFrame = i + 1 == 6;
        EXPECT_EQ(f.rendered, f.events || redrawFrame);
        if (!f.events && !redrawFrame && i + 1 != 4) {
            EXPECT_GE(f.gapMs, 250.0); // slept through the idle wait
        }
    }
    if (!frames[3].events) {
        EXPECT_LT(frames[3].gapMs, 150.0); // the one-shot short wake
    }
    if (!frames[5].events) {
        EXPECT_LT(frames[5].gapMs, 150.0); // no wait before a requested redraw
    }
}

TEST(ApplicationWindows, InputLatencyProbeMeasuresAfterTheWarmUpAndReportsAtTheEnd)
{
    AppSandbox sandbox(10);
    ke::test::ScopedEnv hz("KE_PERF_INPUT_LATENCY_HZ", "250");
    ke::test::ScopedEnv warmup("KE_PROFILE_WARMUP", "2");
    CaptureSink log;
    TestApp app(sandbox.exePath());
    app.onRender = [](TestApp&, float) { std::this_thread::sleep_for(std::chrono::milliseconds(4)); };
    EXPECT_EQ(runApp(app), 0);
    for (const SDL_Event& e : app.events)
        EXPECT_LT(e.type, SDL_EVENT_USER); // probe events never reach the application
    EXPECT_TRUE(
        log.has(Cat::Core, LogLevel::Info,
                "KE_PERF_INPUT_LATENCY_HZ=250: pushing timestamped events from a thread, measuring after "
                "frame 2"));
    EXPECT_EQ(log.count("KE_PERF_INPUT_LATENCY (final): "), 1);
    EXPECT_EQ(log.count(" over 8 frames (from frame 3, pushed "), 1);
}
