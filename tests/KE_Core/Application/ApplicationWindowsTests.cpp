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
    RenderedApp t(4);
    t.rlog.allowSecondaryWindows = true;
    EXPECT_EQ(t.app.createSecondaryWindow(smallWindow()), 0u);
    EXPECT_TRUE(
        t.log.has(Cat::Core, LogLevel::Warning, "createSecondaryWindow called before Run() — ignoring"));

    KE::WindowHandle closed = 0, kept = 0;
    std::vector<KE::WindowHandle> closing;
    std::optional<KE::RendererBackend> secondaryBackend;
    t.app.onInit = [&](TestApp& a) {
        closed = a.createSecondaryWindow(smallWindow()); // asks for OpenGL
        kept = a.createSecondaryWindow(smallWindow());
        if (KE::Window* w = a.getWindow(kept))
            secondaryBackend = w->GetBackend();
    };
    t.app.onWindowClosing = [&](KE::WindowHandle h) { closing.push_back(h); };
    bool closedGone = false;
    t.app.onRender = [&](TestApp& a, float) {
        if (a.frameCount == 1)
            pushCloseRequest(closed);
        if (a.frameCount == 2)
            closedGone = a.getWindow(closed) == nullptr && a.getWindow(kept) != nullptr;
    };
    EXPECT_EQ(runApp(t.app), 0);

    ASSERT_NE(closed, 0u);
    ASSERT_NE(kept, 0u);
    EXPECT_TRUE(closedGone);
    // The primary window's surface kind wins over the one the description asked for.
    EXPECT_EQ(secondaryBackend, KE::RendererBackend::Software);
    EXPECT_EQ(t.app.frameCount, 4u); // a secondary close request does not end the loop
    EXPECT_EQ(closing, (std::vector<KE::WindowHandle>{closed, kept}));
    EXPECT_EQ(t.rlog.attached.size(), 2u);
    EXPECT_EQ(t.rlog.detached, t.rlog.attached); // same windows, closing order = creation order here
    // Frame 1 draws both, later frames only the one kept.
    EXPECT_EQ(t.rlog.renderedWindows.size(), 2u + 3u);
    // Every window is detached before the renderer shuts down.
    EXPECT_EQ(t.rlog.calls.back(), "Shutdown");
    EXPECT_EQ(t.log.count("Secondary window created (id="), 2);
    EXPECT_TRUE(t.log.has(Cat::Core, LogLevel::Info,
                          "Secondary window destroyed (id=" + std::to_string(closed) + ")"));
    // The primary window is not a secondary window.
    EXPECT_EQ(t.app.getWindow(0), nullptr);
}

TEST(ApplicationWindows, RendererWithoutSecondWindowPathRefusesThem)
{
    RenderedApp t(1);
    KE::WindowHandle handle = 1;
    t.app.onInit = [&](TestApp& a) { handle = a.createSecondaryWindow(smallWindow()); };
    EXPECT_EQ(runApp(t.app), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(t.rlog.attached.empty());
    EXPECT_TRUE(
        t.log.has(Cat::Core, LogLevel::Warning,
                  "createSecondaryWindow: this renderer has no second-window path (Software and Metal do) — "
                  "no window opened"));
}

TEST(ApplicationWindows, F9TwiceRequestsAStartWithVsyncOffThenAStopRestoringIt)
{
    RenderedApp t(3);
    bool startPendingAfterFirst = false;
    t.app.onRender = [&](TestApp& a, float) {
        if (a.frameCount == 1) {
            pushKey(SDLK_F9, SDL_SCANCODE_F9);
        } else if (a.frameCount == 2) {
            startPendingAfterFirst = EngineProfiler::instance().isStartPending();
            pushKey(SDLK_F9, SDL_SCANCODE_F9, /*repeat=*/true); // a held key does not toggle
            pushKey(SDLK_F9, SDL_SCANCODE_F9);
        }
    };
    EXPECT_EQ(runApp(t.app), 0);
    EXPECT_TRUE(startPendingAfterFirst);
    EXPECT_EQ(t.rlog.vsync, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(t.log.has(Cat::Core, LogLevel::Info, "Profiler: start requested (F9, vsync off)"));
    EXPECT_TRUE(t.log.has(Cat::Core, LogLevel::Info, "Profiler: stop requested (F9)"));
    EXPECT_EQ(t.log.count("Profiler: start requested"), 1);
    // Only the repeat reached the application.
    ASSERT_EQ(t.app.events.size() >= 1, true);
    int f9Seen = 0;
    for (const SDL_Event& e : t.app.events)
        f9Seen += e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_F9;
    EXPECT_EQ(f9Seen, 1);
}

TEST(ApplicationWindows, IdleModeWaitsForEventsAndPresentsOnlyWhenForced)
{
    constexpr int kFrames = 7;
    RenderedApp t(kFrames);
    t.app.wantsPresent = false;
    struct FrameInfo {
        bool events;
        bool rendered;
        double gapMs;
    };
    std::vector<FrameInfo> frames;
    size_t eventsSeen = 0;
    int rendersSeen = 0;
    auto last = std::chrono::steady_clock::now();
    t.app.onInit = [&](TestApp& a) {
        a.idleMode = true;
        a.idleWaitMs = 300;
    };
    t.app.onRender = [&](TestApp& a, float) {
        // Render of this frame runs after OnRender; it is recorded next frame.
        if (!frames.empty())
            frames.back().rendered = t.rlog.renders > rendersSeen;
        rendersSeen = t.rlog.renders;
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
    EXPECT_EQ(runApp(t.app), 0);
    frames.back().rendered = t.rlog.renders > rendersSeen;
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
