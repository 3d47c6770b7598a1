// The frame loop's part in automated runs: the automatic profiler capture, the
// image of one chosen frame and the synthetic input pushed into SDL's queue.

#include "Application/Application.h"
#include "Application/AutomatedRun.h"
#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/Log.h"

#include <SDL3/SDL.h>

#include <string>

namespace KE {

namespace {

// Process-wide, like the switches that drive them.
SyntheticPointer& syntheticPointer()
{
    static SyntheticPointer pointer;
    return pointer;
}

std::string displayNote(SDL_Window* native)
{
    const SDL_DisplayID display = native ? SDL_GetDisplayForWindow(native) : 0;
    const SDL_DisplayMode* mode = display ? SDL_GetCurrentDisplayMode(display) : nullptr;
    if (!mode)
        return std::string();
    return " | display " + std::to_string(mode->w) + "x" + std::to_string(mode->h) + " @" +
           std::to_string(mode->refresh_rate) + " Hz, density " + std::to_string(mode->pixel_density);
}

void push(SDL_Event& event)
{
    SDL_PushEvent(&event);
}

} // namespace

void Application::runAutoCapture()
{
    const AutoCapture& capture = autoCapture();
    if (capture.captureFrames == 0)
        return;
    EngineProfiler& profiler = EngineProfiler::instance();
    const uint64_t stopFrame = capture.warmupFrames + capture.captureFrames;
    if (frameCount == capture.warmupFrames) {
        std::string note = capture.note.empty() ? std::string("KE_PROFILE_CAPTURE") : capture.note;
        note += displayNote(window ? window->GetNativeWindow() : nullptr);
        profiler.setDetailedGpu(capture.detailedGpu);
        profiler.setGpuCounters(capture.gpuCounters);
        toggleProfilerCapture(!capture.keepVsync, note);
        const char* gpu = capture.detailedGpu   ? "detailed GPU"
                          : capture.gpuCounters ? "normal GPU"
                                                : "normal GPU, counters off";
        KE_LOG(Core, Info, "KE_PROFILE_CAPTURE: recording %llu frames (%s, %s) — %s",
               (unsigned long long)capture.captureFrames, gpu,
               capture.keepVsync ? "vsync kept" : "vsync forced off", note.c_str());
    } else if (frameCount == stopFrame && (profiler.isEnabled() || profiler.isStartPending())) {
        toggleProfilerCapture(true);
    } else if (capture.quitAfterCapture && frameCount == stopFrame + 2) {
        KE_LOG(Core, Info, "KE_PROFILE_CAPTURE: capture dumped — leaving cleanly");
        running = false;
    }
}

void Application::captureFrameImage()
{
    const uint64_t target = automationSwitches().captureFrame;
    if (target == 0 || !renderer)
        return;
    if (frameCount == 1 && window)
        renderer->SetViewportSize(window->GetWidth(), window->GetHeight());
    if (frameCount != target)
        return;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    // A buffer smaller than its stated size is no frame either.
    if (!renderer->CaptureViewport(pixels, width, height) || width == 0 || height == 0 ||
        pixels.size() / 4 < uint64_t(width) * height) {
        KE_LOG(Core, Error, "The renderer produced no frame to capture");
        return;
    }
    const std::string path = capturePath();
    if (!writePpm(path, pixels, width, height)) {
        KE_LOG(Core, Error, "Could not write the capture to %s", path.c_str());
        return;
    }
    KE_LOG(Core, Info, "Captured frame %llu (%ux%u) to %s", (unsigned long long)frameCount, width, height,
           path.c_str());
}

void Application::pushSyntheticInput()
{
    const AutomationSwitches& switches = automationSwitches();
    if (switches.inputEvents <= 0 && !switches.rightButton && switches.keyHold.empty())
        return;
    SDL_Window* native = window ? window->GetNativeWindow() : nullptr;
    if (!native)
        return;
    const SDL_WindowID windowId = SDL_GetWindowID(native);
    int width = 0, height = 0;
    SDL_GetWindowSize(native, &width, &height);

    if (switches.inputEvents > 0) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            KE_LOG(Core, Info, "KE_PERF_INPUT_EVENTS=%d: pushing motion events, keyboard focus %s",
                   switches.inputEvents, SDL_GetKeyboardFocus() ? "held" : "none");
        }
        SyntheticPointer& pointer = syntheticPointer();
        const float step = syntheticPointerStep(float(width), switches.inputEvents);
        for (int32_t i = 0; i < switches.inputEvents; ++i) {
            advanceSyntheticPointer(pointer, step, float(width), float(height));
            SDL_Event event{};
            event.type = SDL_EVENT_MOUSE_MOTION;
            event.motion.windowID = windowId;
            event.motion.which = 1;
            event.motion.x = pointer.x;
            event.motion.y = pointer.y;
            event.motion.xrel = step;
            push(event);
        }
    }

    if (switches.rightButton && (frameCount == 45 || frameCount == 49)) {
        const float x = float(width) * 0.5f;
        const float y = float(height) * 0.45f;
        SDL_Event event{};
        if (frameCount == 45) {
            event.type = SDL_EVENT_MOUSE_MOTION;
            event.motion.windowID = windowId;
            event.motion.which = 1;
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
            event.button.windowID = windowId;
            event.button.which = 1;
            event.button.button = SDL_BUTTON_RIGHT;
            event.button.down = true;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            KE_LOG(Core, Info, "KE_PERF_KEY_RMB: right button down at %d,%d", width / 2, height * 45 / 100);
        }
        push(event);
    }

    if (!switches.keyHold.empty() && frameCount >= 50) {
        static const SDL_Scancode scancode = SDL_GetScancodeFromName(switches.keyHold.c_str());
        static bool pushedOnce = false;
        if (scancode == SDL_SCANCODE_UNKNOWN)
            return;
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key.windowID = windowId;
        event.key.which = 1;
        event.key.scancode = scancode;
        event.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
        event.key.down = true;
        event.key.repeat = pushedOnce;
        if (!pushedOnce)
            KE_LOG(Core, Info, "KE_PERF_KEY_HOLD: holding %s from frame %llu", SDL_GetScancodeName(scancode),
                   (unsigned long long)frameCount);
        pushedOnce = true;
        push(event);
    }
}

void Application::logInputEventCount()
{
    if (frameCount == 100 && automationSwitches().inputEventsPresent && window)
        KE_LOG(Core, Info, "KE_PERF_INPUT_EVENTS: frame 100 dispatched %u events",
               window->GetEventsLastPoll());
}

} // namespace KE
