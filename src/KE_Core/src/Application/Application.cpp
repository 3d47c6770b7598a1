#include "Application/Application.h"

#include "Application/InputLatencyProbe.h"
#include "Application/RateLimit.h"
#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/GlobalState.h"
#include "Diagnostics/Log.h"
#include "Window/RendererBackend.h"
#include "Window/WindowEnvironment.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace KE {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Process-wide: at most one hitch warning per second.
std::atomic<int64_t> hitchNextAllowedMs{0};

// KE_EXIT_AFTER_FRAMES, read at the first frame and kept for the process; 0 = off.
uint64_t exitAfterFrames()
{
    static const uint64_t frames = envUnsigned(std::getenv("KE_EXIT_AFTER_FRAMES"));
    return frames;
}

double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void showErrorBox(const char* title, const char* message)
{
    if (hiddenWindowRequested()) {
        KE_LOG(Core, Warning, "Hidden mode: no message box for \"%s\"", title);
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr);
}

ProfRenderStats renderStatsOf(const IRenderer::FrameGpuStats& stats)
{
    ProfRenderStats out;
    out.draws = stats.drawCalls;
    out.tris = stats.triangles;
    out.visible = stats.visibleObjects;
    out.total = stats.totalObjects;
    out.vramUsedMB = stats.vramUsedMB;
    out.vramBudgetMB = stats.vramBudgetMB;
    return out;
}

} // namespace

struct Application::Frame {
    SteadyClock::time_point runStart;
    uint64_t previousNs = 0;      // start of the previous frame
    uint64_t lastPresentedNs = 0; // start of the last frame that rendered
    bool firstPresented = false;
};

Application::Application(const std::string& executablePath) : state(GlobalState::getInstance())
{
    Log::setThreadName("Main");
    state->setLogFile(executablePath);
    const char* bannerArgs[] = {executablePath.c_str()};
    Log::logStartupBanner("KestrixEngine", 1, bannerArgs);
    state->readConfig();
    const std::string root = (std::filesystem::path(executablePath).parent_path() / "Content").string();
    content.setContentRoot(root);
    KE_LOG(Core, Info, "Content root: %s", root.c_str());
}

Application::~Application()
{
    KE_LOG(Core, Info, "Application destructor called");
    state->writeConfig();
    KE_LOG(Core, Info, "Application shutdown complete");
    Log::logShutdownSummary();
    Log::closeLogFile();
}

ApplicationConfig Application::GetConfig() const
{
    return ApplicationConfig();
}

void Application::Quit()
{
    running = false;
    gameLoop.requestStop();
}

void Application::closeSplash()
{
    if (!splash.isOpen())
        return;
    const bool splashUsedGL = splash.glRenderer;
    splash.close();
    if (window && window->GetGLContext()) {
        SDL_GL_MakeCurrent(window->GetNativeWindow(), window->GetGLContext());
        if (splashUsedGL)
            KE_LOG(Core, Info, "Splash closed — GL context restored");
    }
}

int Application::Run(int argc, const char* const* argv)
{
    if (argc > 1 && argv) {
        std::string commandLine;
        for (int i = 1; i < argc; ++i) {
            const char* arg = argv[i] ? argv[i] : "";
            if (i > 1)
                commandLine += ' ';
            commandLine += arg;
            if (!*arg)
                continue;
            (arg[0] == '-' ? flagArgs : positionalArgs).emplace_back(arg);
        }
        KE_LOG(Core, Info, "Command line: %s", commandLine.c_str());
    }

    const ApplicationConfig config = GetConfig();
    KE_LOG(Core, Info,
           "Configuration: backend=%s, window='%s' %ux%u mode=%d, vsync=%s, fixedTimestep=%.4f s, "
           "maxFixedSteps=%u",
           rendererBackendName(config.backend), config.window.title.c_str(), config.window.width,
           config.window.height, int(config.window.mode), config.window.vsync ? "on" : "off",
           double(config.fixedTimestep), config.maxFixedSteps);
    gameLoop = GameLoop(GameLoopConfig{config.fixedTimestep, config.maxFixedSteps});

    Frame frame;
    frame.runStart = SteadyClock::now();
    int exitCode = 0;
    if (!startUp(config, frame, exitCode))
        return exitCode;
    runFrames(frame, exitCode);
    return shutDown(exitCode);
}

bool Application::startUp(const ApplicationConfig& config, Frame& frame, int& exitCode)
{
    if (hiddenWindowRequested()) {
        // Run as a background process: no Dock icon, never take the focus.
        SDL_SetHint("SDL_MAC_BACKGROUND_APP", "1");
        SDL_SetHint("SDL_WINDOW_ACTIVATE_WHEN_SHOWN", "0");
        SDL_SetHint("SDL_WINDOW_ACTIVATE_WHEN_RAISED", "0");
    }

    splash.open(config.splash);
    splash.setStatus("Opening window", 0.05f);

    WindowProps props = config.window;
    props.backend = hostRendererBackend(config.backend);
    props.hidden = config.window.hidden || splash.isOpen();
    window = std::make_unique<Window>(props, true);
    window->eventCallback = [this](const SDL_Event& event) { routeEvent(event); };
    KE_LOG(Core, Info, "Window created");

    if (SDL_Window* native = window->GetNativeWindow()) {
        int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
        SDL_GetWindowSize(native, &width, &height);
        SDL_GetWindowSizeInPixels(native, &pixelWidth, &pixelHeight);
        const float scale = width < 1 ? 1.0f : float(pixelWidth) / float(width);
        KE_LOG(Core, Info, "Window size: %dx%d logical, %dx%d pixels (HiDPI scale %.2f)", width, height,
               pixelWidth, pixelHeight, double(scale));
    }
    if (config.window.mode == WindowMode::Borderless)
        window->SetBorderless(true);
    else if (config.window.mode == WindowMode::Fullscreen)
        window->SetFullscreen(true);

    splash.setStatus("Initialising renderer", 0.15f);
    KE_LOG(Core, Info, "[startup] app phase=window+splash ms=%.1f", msSince(frame.runStart));

    try {
        const auto rendererStart = SteadyClock::now();
        renderer = CreateRenderer();
        if (renderer) {
            renderer->SetContentManager(&content);
            renderer->Initialize(window.get());
            renderer->SetVSync(config.window.vsync);
            KE_LOG(Core, Info, "Renderer initialized");
            KE_LOG(Core, Info, "[startup] app phase=renderer backend=%s ms=%.1f",
                   rendererBackendName(window->GetBackend()), msSince(rendererStart));
        } else {
            KE_LOG(Core, Warning, "No renderer created — running without graphics");
        }
    } catch (const std::exception& e) {
        closeSplash();
        KE_LOG(Core, Critical, "%s", e.what());
        showErrorBox("Renderer Init Failed", e.what());
        exitCode = 1;
        return false;
    }

    splash.setStatus("Starting up", 0.35f);
    const auto initStart = SteadyClock::now();
    OnInit();
    KE_LOG(Core, Info, "[startup] app phase=OnInit ms=%.1f", msSince(initStart));
    KE_LOG(Core, Info, "OnInit complete — entering main loop");

    splash.setStatus("Ready", 1.0f);
    closeSplash();

    if (props.hidden)
        window->Show();
    const bool stillHidden = (SDL_GetWindowFlags(window->GetNativeWindow()) & SDL_WINDOW_HIDDEN) != 0;
    KE_LOG(Core, Info, "Primary window %s as the main loop starts", stillHidden ? "hidden" : "shown");

    running = true;
    vsync = config.window.vsync;
    vsyncBeforeCapture = config.window.vsync;
    frame.previousNs = SDL_GetTicksNS();
    frame.lastPresentedNs = frame.previousNs;
    inputLatencyProbe::start();
    return true;
}

void Application::runFrames(Frame& frame, int& exitCode)
{
    EngineProfiler& profiler = EngineProfiler::instance();
    while (running && !window->ShouldClose()) {
        // A pending short wake wins over the ordinary idle wait.
        int32_t waitMs = idleWaitMs;
        if (wakeAfterMs >= 0 && wakeAfterMs < idleWaitMs)
            waitMs = std::max(wakeAfterMs, 1);
        if (idleMode && !redrawRequested) {
            ProfileScope scope("IdleWait");
            Window::WaitForEvent(waitMs);
        }

        const uint64_t now = SDL_GetTicksNS();
        ++frameCount;
        Log::setFrameNumber(frameCount);
        const double dt = now == frame.previousNs ? 1.0 / 60.0 : double(now - frame.previousNs) * 1e-9;
        const float dtClamped = float(std::min(dt, 0.25));

        const uint64_t exitAfter = exitAfterFrames();
        if (exitAfter != 0 && frameCount >= exitAfter) {
            KE_LOG(Core, Info, "KE_EXIT_AFTER_FRAMES=%llu reached — leaving cleanly",
                   (unsigned long long)exitAfter);
            running = false;
        }
        runAutoCapture();
        captureFrameImage();

        if (dt > 0.25 && frameCount > 10 && rateLimitPass(hitchNextAllowedMs, 1000))
            KE_LOG(Core, Warning, "Frame hitch: %.1f ms (frame %llu)", dt * 1000.0,
                   (unsigned long long)frameCount);

        profiler.beginFrame(dt * 1000.0);
        if (renderer && !window->IsInBackground()) {
            ProfileScope scope("WaitForFrame");
            renderer->WaitForFrame();
        }
        pushSyntheticInput();
        {
            ProfileScope scope("PollEvents");
            window->PollEvents();
        }
        logInputEventCount();
        if (window->ShouldClose())
            break;
        input.PollGamepads();

        bool forced = false;
        if (window->GetEventsLastPoll() > 0) {
            redrawRequested = false;
            forced = true;
        } else {
            forced = redrawRequested;
            redrawRequested = false;
            if (idleMode && !forced && now - frame.lastPresentedNs < uint64_t(waitMs) * 1000000ull) {
                // Nothing changed since the last present: skip the whole frame.
                input.mouse.dx = input.mouse.dy = input.mouse.wheel = 0.0f;
                if (!running)
                    break;
                frame.previousNs = now;
                continue;
            }
        }
        wakeAfterMs = -1;

        bool renders = false;
        try {
            {
                ProfileScope scope("OnRender");
                OnRender(dtClamped);
            }
            const bool wantsPresent = WantsPresent();
            renders = !idleMode || forced || wantsPresent;
            if (renders) {
                if (renderer) {
                    ProfileScope scope("Render");
                    renderer->Render();
                }
                for (auto& [handle, secondary] : secondaryWindows) {
                    if (renderer)
                        renderer->RenderWindow(secondary.get());
                    secondary->SwapBuffers();
                }
            }
        } catch (const std::exception& e) {
            KE_LOG(Core, Error, "%s", e.what());
            showErrorBox("Render Error", e.what());
            running = false;
            // A frame that failed to draw is a failed run, not a clean exit.
            exitCode = 1;
            break;
        }

        input.mouse.dx = input.mouse.dy = input.mouse.wheel = 0.0f;

        if (world) {
            ProfileScope scope("GameLogicTick");
            gameLoop.tick(*world, gameLogic.logic(), GameLogicDeltaTime(dtClamped));
        }

        if (renders) {
            frame.lastPresentedNs = now;
            {
                ProfileScope scope("SwapBuffers");
                window->SwapBuffers();
            }
            inputLatencyProbe::sampleFrame(frameCount);
        }

        if (frameCount <= 300) {
            const double busyMs = double(SDL_GetTicksNS() - now) * 1e-6;
            if (renders && !frame.firstPresented) {
                frame.firstPresented = true;
                KE_LOG(Core, Info,
                       "[startup] app first frame presented: frame=%llu ms=%.1f since Run, frameBusyMs=%.1f",
                       (unsigned long long)frameCount, msSince(frame.runStart), busyMs);
            } else if (busyMs >= 250.0) {
                KE_LOG(Core, Info, "[startup] app slow frame=%llu busyMs=%.1f (%.1f since Run)",
                       (unsigned long long)frameCount, busyMs, msSince(frame.runStart));
            }
        }

        IRenderer::FrameGpuStats gpuStats;
        bool haveGpuStats = false;
        if (renderer && (profiler.isEnabled() || profiler.isLiveView())) {
            gpuStats = renderer->GetFrameGpuStats();
            haveGpuStats = true;
            if (profiler.isEnabled()) {
                profiler.setRenderStats(renderStatsOf(gpuStats));
                std::vector<ProfGpuPass> passes;
                passes.reserve(gpuStats.passes.size());
                for (const IRenderer::GpuPassTime& pass : gpuStats.passes)
                    passes.push_back(ProfGpuPass{pass.name ? pass.name : "", pass.ms, pass.flag != 0});
                profiler.setGpuTimes(gpuStats.gpuFrameMs, passes, gpuStats.note);
            }
        }
        profiler.endFrame();

        if (profiler.isLiveView()) {
            ProfLiveFrame live;
            live.deltaMs = dt * 1000.0;
            live.cpuMs = profiler.lastCpuMs;
            if (haveGpuStats) {
                live.gpuMs = gpuStats.gpuFrameMs;
                live.draws = gpuStats.drawCalls;
                live.tris = gpuStats.triangles;
                live.visible = gpuStats.visibleObjects;
                live.total = gpuStats.totalObjects;
            }
            const ProfSceneCounters& scene = profiler.lastSceneCounters;
            live.entities = scene.entities;
            live.lights = scene.lights;
            live.particles = scene.particles;
            live.streamingInFlight = scene.streamingInFlight;
            profiler.pushLive(live);
        }

        std::string dumped;
        if (profiler.consumeJustDumped(dumped) && !dumped.empty())
            KE_LOG(Core, Info, "Profiler dump written: %s", dumped.c_str());

        if (maxFps > 0.0f && !vsync && !profiler.isEnabled()) {
            const uint64_t intervalNs = uint64_t(1e9 / double(maxFps));
            const uint64_t spentNs = SDL_GetTicksNS() - now;
            if (spentNs < intervalNs)
                SDL_DelayNS(intervalNs - spentNs);
        }

        bool allInBackground = window->IsInBackground();
        for (const auto& [handle, secondary] : secondaryWindows)
            allInBackground = allInBackground && secondary->IsInBackground();
        const uint64_t intervalNs = backgroundFrameInterval();
        const bool capturing = profiler.isEnabled();
        if (intervalNs != 0 && allInBackground) {
            const bool throttle = !capturing;
            if (throttle != backgroundThrottled) {
                backgroundThrottled = throttle;
                if (throttle)
                    KE_LOG(Core, Info, "Window in background — throttled to %.1f FPS",
                           1e9 / double(intervalNs));
                else
                    KE_LOG(Core, Info, "Window back in view — full frame rate");
            }
        } else if (backgroundThrottled) {
            backgroundThrottled = false;
            KE_LOG(Core, Info, "Window back in view — full frame rate");
        }
        const uint64_t delayNs =
            backgroundThrottleDelayNs(intervalNs, allInBackground, capturing, SDL_GetTicksNS() - now);
        if (delayNs != 0) {
            ProfileScope scope("BackgroundThrottle");
            SDL_DelayNS(delayNs);
        }

        if (!running)
            break;
        frame.previousNs = now;
    }
}

int Application::shutDown(int exitCode)
{
    inputLatencyProbe::stop();
    KE_LOG(Core, Info, "Main loop exited — shutting down");
    OnShutdown();

    // destroyWindow edits the map, so walk a copy of the handles.
    std::vector<WindowHandle> handles;
    handles.reserve(secondaryWindows.size());
    for (const auto& [handle, secondary] : secondaryWindows)
        handles.push_back(handle);
    for (WindowHandle handle : handles)
        destroyWindow(handle);
    secondaryWindows.clear();

    if (renderer) {
        renderer->Shutdown();
        renderer.reset();
    }
    window.reset();
    KE_LOG(Core, Info, "Application shutdown complete");
    return exitCode;
}

void Application::routeEvent(const SDL_Event& event)
{
    if (inputLatencyProbe::handleEvent(event))
        return;
    if (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_F9 && !event.key.repeat) {
        toggleProfilerCapture(true);
        return;
    }
    if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && secondaryWindows.count(event.window.windowID)) {
        destroyWindow(event.window.windowID);
        return;
    }
    input.ProcessMouseEvent(event);
    input.ProcessGamepadEvent(event);
    if (!OnEvent(event))
        input.ProcessEvent(event);
}

} // namespace KE
