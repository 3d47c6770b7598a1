#include "LogCapture.h"
#include "TestSupport.h"
#include "Window/WindowEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using ke::test::ScopedEnv;

namespace {

constexpr uint64_t k15Fps = 66'666'666;

// A variable's value for a failure message.
const char* shown(const char* value)
{
    return value ? value : "(null)";
}

TEST(EnvUnsigned, ReadsLeadingDigitsAndSaturates)
{
    const std::pair<const char*, uint64_t> cases[] = {
        {nullptr, 0},
        {"", 0},
        {"abc", 0},
        {"-3", 0},
        {" 5", 0},
        {"0", 0},
        {"12", 12},
        {"12frames", 12},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", UINT64_MAX}, // too large: still non-zero
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(KE::envUnsigned(text), expected) << shown(text);
}

struct HiddenCase {
    const char* hidden;
    const char* exitAfterFrames;
    const char* dumpPath;
    bool expected;
};

TEST(HiddenWindowFromEnv, DecidesFromTheThreeVariables)
{
    const HiddenCase cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"1", nullptr, nullptr, true},
        {"00", nullptr, nullptr, true}, // only exactly "0" turns it off
        {"no", nullptr, nullptr, true},
        {"0", "100", "/tmp/dump", false}, // "0" wins over everything else
        {"", "100", nullptr, true},       // empty counts as unset
        {nullptr, "0", nullptr, false},
        {nullptr, "abc", nullptr, false}, // unreadable frame count reads as 0
        {nullptr, "7", nullptr, true},
        {nullptr, nullptr, "/tmp/dump", true},
        {nullptr, "0", "", false},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden=" << shown(c.hidden) << " exit="
                                        << shown(c.exitAfterFrames) << " dump=" << shown(c.dumpPath));
        EXPECT_EQ(KE::hiddenWindowFromEnv(c.hidden, c.exitAfterFrames, c.dumpPath), c.expected);
    }
}

struct IntervalCase {
    const char* fps;
    const char* exitAfterFrames;
    const char* dumpPath;
    const char* captureFrame;
    uint64_t expected;
};

TEST(BackgroundFrameIntervalFromEnv, DecidesRateAndSwitchesOff)
{
    const IntervalCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, k15Fps},
        {"0", nullptr, nullptr, nullptr, 0},
        {"2", nullptr, nullptr, nullptr, 500'000'000},
        {"30", nullptr, nullptr, nullptr, 33'333'333},
        {"2.5", nullptr, nullptr, nullptr, 400'000'000},
        {" +4", nullptr, nullptr, nullptr, 250'000'000},
        {"-5", nullptr, nullptr, nullptr, k15Fps},
        {"fast", nullptr, nullptr, nullptr, k15Fps},
        {"", nullptr, nullptr, nullptr, k15Fps},
        {"nan", nullptr, nullptr, nullptr, k15Fps},
        {"1e-300", nullptr, nullptr, nullptr, k15Fps}, // interval would not fit in 64 bits
        {"60", "100", nullptr, nullptr, 0},
        {"60", "0", nullptr, nullptr, 16'666'666},
        {"60", nullptr, "/tmp/dump", nullptr, 0},
        {"60", nullptr, "", nullptr, 16'666'666},
        {"60", nullptr, nullptr, "5", 0},
        {"60", nullptr, nullptr, "0", 16'666'666},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fps=" << shown(c.fps) << " exit=" << shown(c.exitAfterFrames)
                     << " dump=" << shown(c.dumpPath) << " capture=" << shown(c.captureFrame));
        EXPECT_EQ(KE::backgroundFrameIntervalFromEnv(c.fps, c.exitAfterFrames, c.dumpPath, c.captureFrame),
                  c.expected);
    }
}

TEST(BackgroundThrottleDelay, SleepsTheRestOfTheIntervalOnlyWhenAllowed)
{
    EXPECT_EQ(KE::backgroundThrottleDelayNs(k15Fps, true, false, 16'000'000), k15Fps - 16'000'000);
    EXPECT_EQ(KE::backgroundThrottleDelayNs(k15Fps, true, false, k15Fps), 0u);
    EXPECT_EQ(KE::backgroundThrottleDelayNs(k15Fps, true, false, k15Fps + 1), 0u); // frame already too long
    EXPECT_EQ(KE::backgroundThrottleDelayNs(k15Fps, true, true, 0), 0u);           // profiler capturing
    EXPECT_EQ(KE::backgroundThrottleDelayNs(k15Fps, false, false, 0), 0u);         // a window is visible
    EXPECT_EQ(KE::backgroundThrottleDelayNs(0, true, false, 0), 0u);               // no throttle
}

// The process-wide forms: each test case runs in its own process, so the
// first call here is the first use.
class WindowEnvironmentProcess : public testing::Test {
protected:
    // Starts from an environment without any of the switches.
    WindowEnvironmentProcess()
    {
        for (const char* name : {"KE_HIDDEN_WINDOW", "KE_EXIT_AFTER_FRAMES", "KE_DUMP_PATH",
                                 "KE_BACKGROUND_FPS", "KE_CAPTURE_FRAME"})
            vars.emplace_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    static void set(const char* name, const char* value) { setenv(name, value, 1); }

    std::vector<std::unique_ptr<ScopedEnv>> vars;
    ke::test::CaptureSink log;

    int logged(const std::string& text) const
    {
        return log.count(KE::Log::Cat::Window, KE::LogLevel::Info, text);
    }
};

TEST_F(WindowEnvironmentProcess, HiddenOffByZeroStillTurnsTheThrottleOffForFrameLimitedRuns)
{
    set("KE_HIDDEN_WINDOW", "0");
    set("KE_EXIT_AFTER_FRAMES", "100");
    EXPECT_FALSE(KE::hiddenWindowRequested());
    EXPECT_EQ(KE::backgroundFrameInterval(), 0u);
    EXPECT_EQ(1, logged("Hidden mode off (KE_HIDDEN_WINDOW=0)"));
    EXPECT_EQ(1, logged("Background throttle off (KE_EXIT_AFTER_FRAMES) — a hidden, occluded or minimised "
                        "window keeps full frames"));
}

TEST_F(WindowEnvironmentProcess, DecisionsAreTakenOnceAndLoggedOnce)
{
    set("KE_DUMP_PATH", "/tmp/ke-dump");
    EXPECT_TRUE(KE::hiddenWindowRequested());
    EXPECT_EQ(KE::backgroundFrameInterval(), 0u);
    // Later changes to the environment do not change the decisions.
    set("KE_HIDDEN_WINDOW", "0");
    set("KE_DUMP_PATH", "");
    EXPECT_TRUE(KE::hiddenWindowRequested());
    EXPECT_EQ(KE::backgroundFrameInterval(), 0u);
    EXPECT_EQ(
        logged("Hidden mode on (KE_DUMP_PATH) — no window, splash, Dock icon or message box will be shown"),
        1);
    EXPECT_EQ(logged("Background throttle off (KE_DUMP_PATH)"), 1);
}

TEST_F(WindowEnvironmentProcess, ZeroFrameLimitAloneKeepsWindowsShownAndThrottlesQuietly)
{
    set("KE_EXIT_AFTER_FRAMES", "0");
    EXPECT_FALSE(KE::hiddenWindowRequested());
    EXPECT_EQ(KE::backgroundFrameInterval(), k15Fps);
    EXPECT_EQ(logged("Hidden mode"), 0);
    EXPECT_EQ(logged("Background throttle"), 0);
}

TEST_F(WindowEnvironmentProcess, LogNamesTheCauseOfEachDecision)
{
    set("KE_EXIT_AFTER_FRAMES", "3");
    set("KE_BACKGROUND_FPS", "0");
    set("KE_CAPTURE_FRAME", "2");
    EXPECT_TRUE(KE::hiddenWindowRequested());
    EXPECT_EQ(KE::backgroundFrameInterval(), 0u);
    EXPECT_EQ(logged("Hidden mode on (KE_EXIT_AFTER_FRAMES)"), 1);
    EXPECT_EQ(logged("Background throttle off (KE_EXIT_AFTER_FRAMES)"), 1);
}

TEST_F(WindowEnvironmentProcess, ZeroBackgroundRateNamesItself)
{
    set("KE_HIDDEN_WINDOW", "yes");
    set("KE_BACKGROUND_FPS", "0");
    EXPECT_TRUE(KE::hiddenWindowRequested());
    EXPECT_EQ(KE::backgroundFrameInterval(), 0u);
    EXPECT_EQ(logged("Hidden mode on (KE_HIDDEN_WINDOW)"), 1);
    EXPECT_EQ(logged("Background throttle off (KE_BACKGROUND_FPS=0)"), 1);
}

} // namespace
