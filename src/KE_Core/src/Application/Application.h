#pragma once
// KE::Application — the base class of the editor and the game runtime. A
// program's main constructs its subclass with the executable path, calls Run
// with the command line and returns Run's result. The subclass overrides the
// virtual hooks; Run performs start-up, the frame loop and shutdown on the
// calling thread, which stays the main thread for the life of the process.
//
// The object owns everything that lives as long as the process: the primary
// and secondary windows, the renderer, the splash, the input state, the
// fixed-step loop with the native game logic, and the content manager.

#include "Application/GameLogicLoader.h"
#include "Application/GameLoop.h"
#include "Application/Input.h"
#include "Application/SplashScreen.h"
#include "ContentManager/ContentManager.h"
#include "Window/Window.h"
#include "Window/WindowProps.h"

#include <IRenderer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GlobalState;
class KestrixWorld;
union SDL_Event;

namespace KE {

struct ApplicationConfig {
    // The backend asked for; the windows get the one this system runs for it
    // (hostRendererBackend: Metal runs OpenGL off Apple systems).
    RendererBackend backend = RendererBackend::OpenGL;
    // Its `backend` is ignored: Run uses the configuration's `backend`.
    WindowProps window;
    SplashConfig splash;
    float fixedTimestep = 1.0f / 60.0f; // seconds
    uint32_t maxFixedSteps = 5;
};

class Application {
public:
    // Names the log thread, opens the log beside the executable, reads
    // config.json and sets the content root "<executable folder>/Content".
    explicit Application(const std::string& executablePath);
    // Writes config.json back and closes the log.
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // 0 after a normal shutdown; 1 when the renderer fails to start or a
    // frame's rendering throws. Called once.
    int Run(int argc, const char* const* argv);
    // The loop ends after the current frame.
    void Quit();
    void closeSplash();

    // Primary window; each does nothing (or answers false) without one.
    void setWindowTitle(const std::string& title);
    void setWindowSize(uint32_t width, uint32_t height);
    void setWindowMinimized();
    void setWindowMaximized(bool maximized);
    bool windowMaximized() const;
    void setVSync(bool enabled);
    // Modes above Borderless are ignored.
    void setWindowMode(WindowMode mode);

    // 0 (with a warning) before Run created the primary window and when the
    // renderer cannot draw second windows. Window creation failures throw.
    WindowHandle createSecondaryWindow(const WindowProps& props);
    void destroyWindow(WindowHandle handle);
    // A secondary window, or null; the primary window is not found here.
    Window* getWindow(WindowHandle handle);

    // Requests a profiler capture start, or its stop while one runs or is
    // pending. A start can force vsync off; the stop restores it.
    void toggleProfilerCapture(bool forceVsyncOff, const std::string& note = std::string());

protected:
    virtual ApplicationConfig GetConfig() const;
    virtual void OnInit() {}
    // True when the application consumed the event: the keyboard state then ignores it.
    virtual bool OnEvent(const SDL_Event& event) { return false; }
    virtual void OnRender(float dt) {}
    // In idle mode a frame is presented only when this is true (or it is forced).
    virtual bool WantsPresent() { return true; }
    // Maps the frame time handed to the fixed-step tick.
    virtual float GameLogicDeltaTime(float dt) { return dt; }
    virtual void OnShutdown() {}
    virtual void OnWindowClosing(WindowHandle handle) {}
    // None: the program runs without graphics.
    virtual std::unique_ptr<IRenderer> CreateRenderer() { return nullptr; }

    // Members in declaration order (destroyed in reverse).
    GlobalState* state;
    uint64_t frameCount = 0;                 // the first frame is 1
    std::vector<std::string> positionalArgs; // arguments not starting with "-"
    std::vector<std::string> flagArgs;       // arguments starting with "-"
    bool running = false;

private:
    bool vsync = true;
    bool vsyncBeforeCapture = true;
    bool backgroundThrottled = false;

protected:
    float maxFps = 0.0f;          // frame cap while vsync is off; 0 = none
    bool idleMode = false;        // wait for events, skip frames with nothing to draw
    bool redrawRequested = false; // one-shot: the next frame renders even in idle mode
    int32_t idleWaitMs = 100;
    int32_t wakeAfterMs = -1; // one-shot shorter idle wait; -1 = none
    std::unique_ptr<Window> window;
    std::unique_ptr<IRenderer> renderer;
    SplashScreen splash;
    Input input;

private:
    GameLoop gameLoop;

protected:
    GameLogicLoader gameLogic;
    KestrixWorld* world = nullptr; // ticked by the fixed-step loop; set by the subclass

private:
    std::unordered_map<WindowHandle, std::unique_ptr<Window>> secondaryWindows;

protected:
    ContentManager content;

private:
    struct Frame;
    bool startUp(const ApplicationConfig& config, Frame& frame, int& exitCode);
    void runFrames(Frame& frame, int& exitCode);
    int shutDown(int exitCode);
    void routeEvent(const SDL_Event& event);
    void applyVSync(bool enabled);
    // Automated runs (see AutomatedRun.h), at their places in the frame loop.
    void runAutoCapture();
    void captureFrameImage();
    void pushSyntheticInput();
    void logInputEventCount();
};

} // namespace KE
