#pragma once
// Process-wide window decisions taken from the environment: hidden mode (no
// window, splash or message box is shown) and the frame interval used while
// every window is in the background.

#include <cstdint>

namespace KE {

// An environment value's leading decimal digits as an unsigned number: null or
// no digits read as 0, a value too large for 64 bits as the largest one (it is
// still "non-zero"). The one reading of numeric switches such as
// KE_EXIT_AFTER_FRAMES.
uint64_t envUnsigned(const char* value);

// The hidden-mode decision from the values of KE_HIDDEN_WINDOW,
// KE_EXIT_AFTER_FRAMES and KE_DUMP_PATH (each may be null). Logs nothing.
bool hiddenWindowFromEnv(const char* hiddenWindow, const char* exitAfterFrames, const char* dumpPath);

// The hidden-mode decision on the process environment, taken (and logged) once.
bool hiddenWindowRequested();

// The background frame interval in nanoseconds (0 = no throttle) from the values
// of KE_BACKGROUND_FPS, KE_EXIT_AFTER_FRAMES, KE_DUMP_PATH and KE_CAPTURE_FRAME
// (each may be null). Logs nothing.
uint64_t backgroundFrameIntervalFromEnv(const char* backgroundFps, const char* exitAfterFrames,
                                        const char* dumpPath, const char* captureFrame);

// The background frame interval on the process environment, taken (and logged) once.
uint64_t backgroundFrameInterval();

// How long to sleep at the end of a frame that already took `spentNs`: the rest
// of the interval while every window is in the background and the profiler is
// not capturing, else 0.
uint64_t backgroundThrottleDelayNs(uint64_t intervalNs, bool allWindowsInBackground, bool profilerCapturing,
                                   uint64_t spentNs);

} // namespace KE
