#include "Window/WindowEnvironment.h"

#include "Diagnostics/Log.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace KE {
namespace {

constexpr double kDefaultBackgroundFps = 15.0;

bool isSet(const char* value)
{
    return value && *value;
}

bool nonZero(const char* value)
{
    return envUnsigned(value) != 0;
}

struct HiddenDecision {
    bool on = false;
    const char* cause = nullptr; // the variable that decided, for the log line
};

HiddenDecision decideHidden(const char* hiddenWindow, const char* exitAfterFrames, const char* dumpPath)
{
    if (isSet(hiddenWindow)) {
        if (std::strcmp(hiddenWindow, "0") == 0)
            return {false, "KE_HIDDEN_WINDOW"};
        return {true, "KE_HIDDEN_WINDOW"};
    }
    if (nonZero(exitAfterFrames))
        return {true, "KE_EXIT_AFTER_FRAMES"};
    if (isSet(dumpPath))
        return {true, "KE_DUMP_PATH"};
    return {};
}

// Reads a decimal floating-point number the way strtod does (leading blanks,
// optional sign) but independent of the process locale. False when nothing
// could be read.
bool readDouble(const char* text, double& out)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, out, std::chars_format::general);
    return ec == std::errc() && ptr != text;
}

struct IntervalDecision {
    uint64_t intervalNs = 0;
    const char* offCause = nullptr; // why there is no throttle, for the log line
};

IntervalDecision decideInterval(const char* backgroundFps, const char* exitAfterFrames, const char* dumpPath,
                                const char* captureFrame)
{
    if (nonZero(exitAfterFrames))
        return {0, "KE_EXIT_AFTER_FRAMES"};
    if (isSet(dumpPath))
        return {0, "KE_DUMP_PATH"};
    if (nonZero(captureFrame))
        return {0, "KE_CAPTURE_FRAME"};

    double rate = kDefaultBackgroundFps;
    double value = 0.0;
    if (backgroundFps && readDouble(backgroundFps, value)) {
        if (value == 0.0)
            return {0, "KE_BACKGROUND_FPS=0"};
        // 2^64 as a double; a slower rate would give an interval that does not fit.
        if (value > 0.0 && 1e9 / value < 18446744073709551616.0)
            rate = value;
    }
    const uint64_t interval = static_cast<uint64_t>(1e9 / rate);
    // An absurdly high rate truncates to no interval at all.
    return {interval, interval == 0 ? "KE_BACKGROUND_FPS=0" : nullptr};
}

} // namespace

uint64_t envUnsigned(const char* value)
{
    if (!value)
        return 0;
    const char* end = value + std::strlen(value);
    uint64_t result = 0;
    const auto [ptr, ec] = std::from_chars(value, end, result);
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<uint64_t>::max();
    return ec == std::errc() ? result : 0;
}

bool hiddenWindowFromEnv(const char* hiddenWindow, const char* exitAfterFrames, const char* dumpPath)
{
    return decideHidden(hiddenWindow, exitAfterFrames, dumpPath).on;
}

bool hiddenWindowRequested()
{
    static const bool hidden = [] {
        const HiddenDecision d =
            decideHidden(std::getenv("KE_HIDDEN_WINDOW"), std::getenv("KE_EXIT_AFTER_FRAMES"),
                         std::getenv("KE_DUMP_PATH"));
        if (d.on)
            KE_LOG(Window, Info,
                   "Hidden mode on (%s) — no window, splash, Dock icon or message box will be shown",
                   d.cause);
        else if (d.cause)
            KE_LOG(Window, Info, "Hidden mode off (KE_HIDDEN_WINDOW=0)");
        return d.on;
    }();
    return hidden;
}

uint64_t backgroundFrameIntervalFromEnv(const char* backgroundFps, const char* exitAfterFrames,
                                        const char* dumpPath, const char* captureFrame)
{
    return decideInterval(backgroundFps, exitAfterFrames, dumpPath, captureFrame).intervalNs;
}

uint64_t backgroundFrameInterval()
{
    static const uint64_t interval = [] {
        const IntervalDecision d =
            decideInterval(std::getenv("KE_BACKGROUND_FPS"), std::getenv("KE_EXIT_AFTER_FRAMES"),
                           std::getenv("KE_DUMP_PATH"), std::getenv("KE_CAPTURE_FRAME"));
        if (d.intervalNs == 0)
            KE_LOG(Window, Info,
                   "Background throttle off (%s) — a hidden, occluded or minimised window keeps full frames",
                   d.offCause);
        return d.intervalNs;
    }();
    return interval;
}

uint64_t backgroundThrottleDelayNs(uint64_t intervalNs, bool allWindowsInBackground, bool profilerCapturing,
                                   uint64_t spentNs)
{
    if (intervalNs == 0 || !allWindowsInBackground || profilerCapturing || spentNs > intervalNs)
        return 0;
    return intervalNs - spentNs;
}

} // namespace KE
