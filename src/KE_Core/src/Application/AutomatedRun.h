#pragma once
// Environment switches that turn any application into an unattended benchmark
// or test run: an automatic profiler capture after a warm-up, a PPM image of
// one chosen frame, and synthetic mouse and keyboard input pushed at fixed
// frames. Each switch is read once per process, at first use; an unparsable
// value falls back to the default. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KE {

// Reads one environment variable: null when absent.
using EnvLookup = std::function<const char*(const char*)>;

struct AutoCapture {
    uint64_t warmupFrames = 300;  // KE_PROFILE_WARMUP; 0 becomes 1
    uint64_t captureFrames = 0;   // KE_PROFILE_CAPTURE; 0 = no automatic capture
    bool detailedGpu = false;     // KE_PROFILE_DETAILED
    bool gpuCounters = true;      // KE_PROFILE_COUNTERS
    bool keepVsync = false;       // KE_PROFILE_VSYNC, exactly "keep"
    bool quitAfterCapture = true; // KE_PROFILE_QUIT
    std::string note;             // KE_PROFILE_NOTE
};

// The switches of automated runs other than the capture record.
struct AutomationSwitches {
    uint64_t captureFrame = 0;       // KE_CAPTURE_FRAME; 0 = off
    bool inputEventsPresent = false; // KE_PERF_INPUT_EVENTS is in the environment at all
    int32_t inputEvents = 0;         // KE_PERF_INPUT_EVENTS; negative reads as 0
    std::string keyHold;             // KE_PERF_KEY_HOLD; empty = none
    bool rightButton = false;        // KE_PERF_KEY_RMB > 0
};

AutoCapture autoCaptureFrom(const EnvLookup& env);
AutomationSwitches automationSwitchesFrom(const EnvLookup& env);
// The process environment, read once.
const AutoCapture& autoCapture();
const AutomationSwitches& automationSwitches();
// KE_CAPTURE_PATH, or "capture.ppm" when unset or empty.
std::string capturePath();

// Writes a binary PPM ("P6") of the red, green and blue bytes of each RGBA
// pixel, through "<path>.tmp" renamed over the target. False when the pixels
// do not cover width x height or the file cannot be written.
bool writePpm(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

// The synthetic pointer of KE_PERF_INPUT_EVENTS: it crosses the window in 240
// frames, moving down 40 points per crossing.
struct SyntheticPointer {
    float x = 0.0f;
    float y = 20.0f;
};
// The step per event for a window `width` points wide and `eventsPerFrame` events.
float syntheticPointerStep(float width, int32_t eventsPerFrame);
// Moves the pointer one step, wrapping at the window's edges.
void advanceSyntheticPointer(SyntheticPointer& pointer, float step, float width, float height);

} // namespace KE
