// Switches of unattended runs: their parsing, the PPM writer, and the frame
// loop running an automatic capture, a frame image and synthetic input.

#include "AppHarness.h"
#include "Application/AutomatedRun.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;
using KE::LogLevel;
using KE::Log::Cat;
using ke::test::ScopedEnv;

namespace {

KE::EnvLookup envOf(const std::map<std::string, std::string>& values)
{
    return [values](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

// The frame number of the first line containing `text`; 0 when none.
uint64_t frameOf(const ke::test::CaptureSink& log, const std::string& text)
{
    for (const auto& record : log.records)
        if (record.message.find(text) != std::string::npos)
            return record.frame;
    return 0;
}

TEST(AutomatedRunSwitches, CaptureRecordParsesEachSwitchWithItsOwnRule)
{
    const KE::AutoCapture defaults = KE::autoCaptureFrom(envOf({}));
    EXPECT_EQ(defaults.warmupFrames, 300u);
    EXPECT_EQ(defaults.captureFrames, 0u);
    EXPECT_FALSE(defaults.detailedGpu);
    EXPECT_TRUE(defaults.gpuCounters);
    EXPECT_FALSE(defaults.keepVsync);
    EXPECT_TRUE(defaults.quitAfterCapture);

    const KE::AutoCapture set = KE::autoCaptureFrom(envOf({{"KE_PROFILE_CAPTURE", "10"},
                                                           {"KE_PROFILE_WARMUP", "0"},
                                                           {"KE_PROFILE_DETAILED", "2"},
                                                           {"KE_PROFILE_COUNTERS", "0"},
                                                           {"KE_PROFILE_VSYNC", "KEEP"},
                                                           {"KE_PROFILE_QUIT", "0"},
                                                           {"KE_PROFILE_NOTE", "run A"}}));
    EXPECT_EQ(set.captureFrames, 10u);
    EXPECT_EQ(set.warmupFrames, 1u) << "a warm-up of 0 behaves as 1";
    EXPECT_TRUE(set.detailedGpu);
    EXPECT_FALSE(set.gpuCounters);
    EXPECT_FALSE(set.keepVsync) << "only exactly \"keep\" keeps vsync";
    EXPECT_FALSE(set.quitAfterCapture);
    EXPECT_EQ(set.note, "run A");

    const KE::AutoCapture odd = KE::autoCaptureFrom(
        envOf({{"KE_PROFILE_WARMUP", "soon"}, {"KE_PROFILE_COUNTERS", "no"}, {"KE_PROFILE_VSYNC", "keep"}}));
    EXPECT_EQ(odd.warmupFrames, 300u) << "unparsable values keep the default";
    EXPECT_TRUE(odd.gpuCounters);
    EXPECT_TRUE(odd.keepVsync);

    const KE::AutomationSwitches none = KE::automationSwitchesFrom(envOf({}));
    EXPECT_FALSE(none.inputEventsPresent);
    EXPECT_FALSE(none.rightButton);
    const KE::AutomationSwitches sw = KE::automationSwitchesFrom(envOf({{"KE_CAPTURE_FRAME", "5"},
                                                                        {"KE_PERF_INPUT_EVENTS", "-3"},
                                                                        {"KE_PERF_KEY_HOLD", "Left Shift"},
                                                                        {"KE_PERF_KEY_RMB", "2"}}));
    EXPECT_EQ(sw.captureFrame, 5u);
    EXPECT_TRUE(sw.inputEventsPresent);
    EXPECT_EQ(sw.inputEvents, 0);
    EXPECT_EQ(sw.keyHold, "Left Shift");
    EXPECT_TRUE(sw.rightButton);
    const KE::AutomationSwitches empty =
        KE::automationSwitchesFrom(envOf({{"KE_PERF_INPUT_EVENTS", ""}, {"KE_PERF_KEY_RMB", ""}}));
    EXPECT_TRUE(empty.inputEventsPresent) << "mere presence enables the frame-100 line";
    EXPECT_FALSE(empty.rightButton);
}

TEST(AutomatedRunSwitches, SyntheticPointerCrossesTheWindowIn240Frames)
{
    EXPECT_FLOAT_EQ(KE::syntheticPointerStep(960.0f, 4), 1.0f);
    EXPECT_FLOAT_EQ(KE::syntheticPointerStep(0.5f, 4), 1.0f);
    KE::SyntheticPointer pointer;
    KE::advanceSyntheticPointer(pointer, 1.0f, 960.0f, 100.0f);
    EXPECT_FLOAT_EQ(pointer.x, 1.0f);
    EXPECT_FLOAT_EQ(pointer.y, 20.0f);
    pointer.x = 959.5f;
    KE::advanceSyntheticPointer(pointer, 1.0f, 960.0f, 100.0f);
    EXPECT_FLOAT_EQ(pointer.x, 0.0f);
    EXPECT_FLOAT_EQ(pointer.y, 60.0f);
    pointer.x = 960.0f;
    KE::advanceSyntheticPointer(pointer, 1.0f, 960.0f, 100.0f);
    EXPECT_FLOAT_EQ(pointer.y, 20.0f) << "past the bottom it starts again at 20";
}

TEST(AutomatedRunSwitches, PpmKeepsRgbAndReplacesTheFileWhole)
{
    ke::test::TempDir dir;
    const fs::path path = dir / "frame.ppm";
    ASSERT_TRUE(KE::writePpm(path.string(), {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1));
    EXPECT_EQ(ke::test::readFile(path),
              std::string("P6\n2 1\n255\n") + std::string("\x0a\x14\x1e\x32\x3c\x46", 6));

    // A buffer shorter than its stated size, and an unwritable place, leave the old file.
    EXPECT_FALSE(KE::writePpm(path.string(), {1, 2, 3, 4}, 2, 1));
    EXPECT_FALSE(KE::writePpm(path.string(), {}, 0, 0));
    ke::test::writeFile(dir / "file", "x");
    EXPECT_FALSE(KE::writePpm((dir / "file" / "frame.ppm").string(), {1, 2, 3, 4}, 1, 1));
    EXPECT_EQ(ke::test::readFile(path).substr(0, 11), "P6\n2 1\n255\n");
    EXPECT_FALSE(fs::exists(dir / "frame.ppm.tmp"));
}

TEST(AutomatedRunLoop, ProfileCaptureStartsAfterWarmUpStopsAndLeaves)
{
    ScopedEnv capture("KE_PROFILE_CAPTURE", "10");
    ScopedEnv warmup("KE_PROFILE_WARMUP", "3");
    RenderedApp run(40);
    EXPECT_EQ(runApp(run.app), 0);
    EXPECT_EQ(run.app.frameCount, 15u);
    EXPECT_EQ(frameOf(run.log, "KE_PROFILE_CAPTURE: recording 10 frames (normal GPU, vsync forced off) — "
                               "KE_PROFILE_CAPTURE"),
              3u);
    EXPECT_EQ(frameOf(run.log, "Profiler: stop requested"), 13u);
    EXPECT_EQ(frameOf(run.log, "KE_PROFILE_CAPTURE: capture dumped — leaving cleanly"), 15u);
}

TEST(AutomatedRunLoop, ProfileCaptureWithQuitOffKeepsRunning)
{
    ScopedEnv capture("KE_PROFILE_CAPTURE", "2");
    ScopedEnv warmup("KE_PROFILE_WARMUP", "0");
    ScopedEnv quit("KE_PROFILE_QUIT", "0");
    ScopedEnv vsync("KE_PROFILE_VSYNC", "keep");
    RenderedApp run(8);
    EXPECT_EQ(runApp(run.app), 0);
    EXPECT_EQ(run.app.frameCount, 8u);
    EXPECT_EQ(frameOf(run.log, "KE_PROFILE_CAPTURE: recording 2 frames (normal GPU, vsync kept)"), 1u);
    EXPECT_EQ(frameOf(run.log, "Profiler: stop requested"), 3u);
    EXPECT_EQ(run.log.count("capture dumped"), 0);
}

// A renderer whose viewport is a fixed 2 x 1 image.
class CapturingRenderer : public FakeRenderer {
public:
    using FakeRenderer::FakeRenderer;
    void SetViewportSize(uint32_t width, uint32_t height) override { viewport = {width, height}; }
    bool CaptureViewport(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) override
    {
        pixels = {10, 20, 30, 40, 50, 60, 70, 80};
        width = 2;
        height = 1;
        return true;
    }
    static inline std::pair<uint32_t, uint32_t> viewport{0, 0};
};

class CapturingApp : public TestApp {
public:
    using TestApp::TestApp;

protected:
    std::unique_ptr<IRenderer> CreateRenderer() override
    {
        return rendererLog ? std::make_unique<CapturingRenderer>(*rendererLog) : nullptr;
    }
};

TEST(AutomatedRunLoop, CaptureFrameWritesThePpmOfThatFrame)
{
    AppSandbox sandbox(6);
    const fs::path out = sandbox.dir / "shot.ppm";
    ScopedEnv frame("KE_CAPTURE_FRAME", "5");
    ScopedEnv path("KE_CAPTURE_PATH", out.string());
    RendererLog rlog;
    ke::test::CaptureSink log;
    {
        CapturingApp app(sandbox.exePath());
        app.rendererLog = &rlog;
        EXPECT_EQ(runApp(app), 0);
    }
    EXPECT_EQ(CapturingRenderer::viewport, (std::pair<uint32_t, uint32_t>{320, 200}));
    EXPECT_EQ(ke::test::readFile(out),
              std::string("P6\n2 1\n255\n") + std::string("\x0a\x14\x1e\x32\x3c\x46", 6));
    EXPECT_EQ(frameOf(log, "Captured frame 5 (2x1) to " + out.string()), 5u);
}

TEST(AutomatedRunLoop, CaptureFrameWithoutRendererOrPlaceReportsAndCarriesOn)
{
    AppSandbox sandbox(4);
    ke::test::writeFile(sandbox.dir / "file", "x");
    const fs::path unwritable = sandbox.dir / "file" / "shot.ppm";
    ScopedEnv frame("KE_CAPTURE_FRAME", "2");
    ScopedEnv path("KE_CAPTURE_PATH", unwritable.string());
    ke::test::CaptureSink log;
    {
        TestApp noRenderer(sandbox.exePath());
        EXPECT_EQ(runApp(noRenderer), 0);
    }
    EXPECT_EQ(log.count("capture"), 0) << "without a renderer nothing happens at all";

    RendererLog rlog;
    {
        CapturingApp app(sandbox.exePath());
        app.rendererLog = &rlog;
        EXPECT_EQ(runApp(app), 0);
        EXPECT_EQ(app.frameCount, 4u);
    }
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Error, "Could not write the capture to " + unwritable.string()));
}

TEST(AutomatedRunLoop, SyntheticInputReachesTheApplicationAtItsFrames)
{
    ScopedEnv events("KE_PERF_INPUT_EVENTS", "4");
    ScopedEnv hold("KE_PERF_KEY_HOLD", "W");
    ScopedEnv rmb("KE_PERF_KEY_RMB", "1");
    RenderedApp run(101);
    std::vector<std::pair<uint64_t, SDL_Event>> seen;
    run.app.onEvent = [&](const SDL_Event& e) {
        seen.emplace_back(run.app.frameCount, e);
        return false;
    };
    EXPECT_EQ(runApp(run.app), 0);

    int motions = 0, keyDowns = 0, repeats = 0, rightDowns = 0;
    uint64_t firstKeyFrame = 0;
    float lastX = 0.0f;
    for (const auto& [frame, e] : seen) {
        if (e.type == SDL_EVENT_MOUSE_MOTION && e.motion.which == 1 && e.motion.xrel != 0.0f) {
            ++motions;
            EXPECT_FLOAT_EQ(e.motion.xrel, 320.0f / 960.0f);
            lastX = e.motion.x;
        } else if (e.type == SDL_EVENT_KEY_DOWN && e.key.scancode == SDL_SCANCODE_W) {
            firstKeyFrame = firstKeyFrame ? firstKeyFrame : frame;
            ++keyDowns;
            repeats += e.key.repeat ? 1 : 0;
        } else if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_RIGHT) {
            ++rightDowns;
            EXPECT_EQ(frame, 49u);
            EXPECT_FLOAT_EQ(e.button.x, 160.0f);
            EXPECT_FLOAT_EQ(e.button.y, 90.0f);
        }
    }
    EXPECT_EQ(motions, 4 * 101);
    EXPECT_NEAR(lastX, 4 * 101 * (320.0f / 960.0f), 1e-2f);
    EXPECT_EQ(firstKeyFrame, 50u);
    EXPECT_EQ(keyDowns, 52);
    EXPECT_EQ(repeats, 51);
    EXPECT_EQ(rightDowns, 1);
    EXPECT_TRUE(run.app.input.keys[SDL_SCANCODE_W]);
    EXPECT_TRUE(run.app.input.mouse.buttons & 2u);

    EXPECT_EQ(run.log.count("KE_PERF_INPUT_EVENTS=4: pushing motion events, keyboard focus"), 1);
    EXPECT_EQ(frameOf(run.log, "KE_PERF_KEY_RMB: right button down at 160,90"), 49u);
    EXPECT_EQ(frameOf(run.log, "KE_PERF_KEY_HOLD: holding W from frame 50"), 50u);
    EXPECT_EQ(run.log.count("KE_PERF_INPUT_EVENTS: frame 100 dispatched"), 1);
    EXPECT_EQ(frameOf(run.log, "KE_PERF_INPUT_EVENTS: frame 100 dispatched"), 100u);
}

} // namespace
