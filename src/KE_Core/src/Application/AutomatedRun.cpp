#include "Application/AutomatedRun.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace KE {

namespace {

// Present and not empty.
const char* setValue(const EnvLookup& env, const char* name)
{
    const char* value = env(name);
    return value && *value ? value : nullptr;
}

// The value's leading decimal number; `fallback` when unset or unparsable.
template <class T>
T number(const char* value, T fallback)
{
    if (!value)
        return fallback;
    T parsed{};
    const auto [end, ec] = std::from_chars(value, value + std::strlen(value), parsed);
    return ec == std::errc() ? parsed : fallback;
}

bool flag(const EnvLookup& env, const char* name, bool fallback)
{
    const char* value = setValue(env, name);
    return value ? number<int64_t>(value, fallback ? 1 : 0) != 0 : fallback;
}

const char* processEnv(const char* name)
{
    return std::getenv(name);
}

} // namespace

AutoCapture autoCaptureFrom(const EnvLookup& env)
{
    AutoCapture capture;
    capture.captureFrames = number<uint64_t>(setValue(env, "KE_PROFILE_CAPTURE"), capture.captureFrames);
    capture.warmupFrames = number<uint64_t>(setValue(env, "KE_PROFILE_WARMUP"), capture.warmupFrames);
    if (capture.warmupFrames == 0)
        capture.warmupFrames = 1;
    capture.detailedGpu = flag(env, "KE_PROFILE_DETAILED", capture.detailedGpu);
    capture.gpuCounters = flag(env, "KE_PROFILE_COUNTERS", capture.gpuCounters);
    if (const char* vsync = setValue(env, "KE_PROFILE_VSYNC"))
        capture.keepVsync = std::strcmp(vsync, "keep") == 0;
    capture.quitAfterCapture = flag(env, "KE_PROFILE_QUIT", capture.quitAfterCapture);
    if (const char* note = setValue(env, "KE_PROFILE_NOTE"))
        capture.note = note;
    return capture;
}

AutomationSwitches automationSwitchesFrom(const EnvLookup& env)
{
    AutomationSwitches switches;
    switches.captureFrame = number<uint64_t>(setValue(env, "KE_CAPTURE_FRAME"), 0);
    switches.inputEventsPresent = env("KE_PERF_INPUT_EVENTS") != nullptr;
    const int64_t events = number<int64_t>(setValue(env, "KE_PERF_INPUT_EVENTS"), 0);
    switches.inputEvents = int32_t(std::clamp<int64_t>(events, 0, INT32_MAX));
    if (const char* key = setValue(env, "KE_PERF_KEY_HOLD"))
        switches.keyHold = key;
    if (const char* rmb = env("KE_PERF_KEY_RMB"))
        switches.rightButton = number<int64_t>(*rmb ? rmb : "0", 0) > 0;
    return switches;
}

const AutoCapture& autoCapture()
{
    static const AutoCapture capture = autoCaptureFrom(processEnv);
    return capture;
}

const AutomationSwitches& automationSwitches()
{
    static const AutomationSwitches switches = automationSwitchesFrom(processEnv);
    return switches;
}

std::string capturePath()
{
    const char* path = setValue(processEnv, "KE_CAPTURE_PATH");
    return path ? path : "capture.ppm";
}

bool writePpm(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    const uint64_t pixels = uint64_t(width) * height;
    if (pixels == 0 || rgba.size() / 4 < pixels)
        return false;
    const std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fprintf(file, "P6\n%u %u\n255\n", width, height) > 0;
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; ok && y < height; ++y) {
        const uint8_t* src = rgba.data() + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(&row[size_t(x) * 3], src + size_t(x) * 4, 3);
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

float syntheticPointerStep(float width, int32_t eventsPerFrame)
{
    if (width < 1.0f || eventsPerFrame <= 0)
        return 1.0f;
    return width / (float(eventsPerFrame) * 240.0f);
}

void advanceSyntheticPointer(SyntheticPointer& pointer, float step, float width, float height)
{
    pointer.x += step;
    if (pointer.x >= width) {
        pointer.x = 0.0f;
        pointer.y += 40.0f;
        if (pointer.y >= height)
            pointer.y = 20.0f;
    }
}

} // namespace KE
