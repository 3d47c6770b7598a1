#pragma once
// A KE::Application subclass that runs the real frame loop headless, a fake
// renderer that records what the frame asks of it, and the private folders
// and switches every application test needs.

#include "Application/Application.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// What the fake renderer saw; owned by the test so it outlives the renderer.
struct RendererLog {
    bool allowSecondaryWindows = false;
    bool throwOnInitialize = false;
    int throwOnRenderCall = 0; // 1-based Render call that throws; 0 = never
    ContentManager* contentManager = nullptr;
    KE::Window* initializedWith = nullptr;
    std::vector<std::string> calls; // operation names in call order
    std::vector<bool> vsync;
    std::vector<KE::Window*> attached, detached, renderedWindows;
    int renders = 0;
};

class FakeRenderer : public IRenderer {
public:
    explicit FakeRenderer(RendererLog& log) : log(log) {}
    void Initialize(KE::Window* window) override
    {
        log.calls.push_back("Initialize");
        log.initializedWith = window;
        if (log.throwOnInitialize)
            throw std::runtime_error("FakeRenderer: no device for the test");
    }
    void Shutdown() override { log.calls.push_back("Shutdown"); }
    void Render() override
    {
        ++log.renders;
        if (log.renders == log.throwOnRenderCall)
            throw std::runtime_error("FakeRenderer: draw failed");
    }
    Capabilities GetCapabilities() const override
    {
        Capabilities caps;
        caps.secondaryWindows = log.allowSecondaryWindows;
        return caps;
    }
    void AttachWindow(KE::Window* w) override { log.attached.push_back(w); }
    void DetachWindow(KE::Window* w) override
    {
        log.calls.push_back("DetachWindow");
        log.detached.push_back(w);
    }
    void RenderWindow(KE::Window* w) override { log.renderedWindows.push_back(w); }
    void SetContentManager(ContentManager* cm) override
    {
        log.calls.push_back("SetContentManager");
        log.contentManager = cm;
        IRenderer::SetContentManager(cm);
    }
    void SetVSync(bool on) override
    {
        log.calls.push_back("SetVSync");
        log.vsync.push_back(on);
    }

private:
    RendererLog& log;
};

class TestApp : public KE::Application {
public:
    using Application::Application;

    // Hooks the tests fill in; each is optional.
    std::function<void(TestApp&)> onInit, onShutdown;
    std::function<void(TestApp&, float)> onRender;
    std::function<bool(const SDL_Event&)> onEvent; // returns "consumed"
    std::function<void(KE::WindowHandle)> onWindowClosing;
    std::function<float(float)> gameLogicDeltaTime;
    bool wantsPresent = true;
    RendererLog* rendererLog = nullptr; // null: no renderer
    bool useBaseConfig = false;
    KE::RendererBackend backend = KE::RendererBackend::Software; // no GL context needed

    int initCalls = 0, renderCalls = 0, shutdownCalls = 0;
    std::vector<SDL_Event> events;

    using Application::flagArgs;
    using Application::frameCount;
    using Application::gameLogic;
    using Application::idleMode;
    using Application::idleWaitMs;
    using Application::input;
    using Application::positionalArgs;
    using Application::redrawRequested;
    using Application::state;
    using Application::wakeAfterMs;
    using Application::window;
    using Application::world;

protected:
    KE::ApplicationConfig GetConfig() const override
    {
        if (useBaseConfig)
            return Application::GetConfig();
        KE::ApplicationConfig config;
        config.backend = backend;
        config.window.title = "Test";
        config.window.width = 320;
        config.window.height = 200;
        return config;
    }
    void OnInit() override
    {
        ++initCalls;
        if (onInit)
            onInit(*this);
    }
    bool OnEvent(const SDL_Event& event) override
    {
        events.push_back(event);
        return onEvent ? onEvent(event) : false;
    }
    void OnRender(float dt) override
    {
        ++renderCalls;
        if (onRender)
            onRender(*this, dt);
    }
    bool WantsPresent() override { return wantsPresent; }
    float GameLogicDeltaTime(float dt) override { return gameLogicDeltaTime ? gameLogicDeltaTime(dt) : dt; }
    void OnShutdown() override
    {
        ++shutdownCalls;
        if (onShutdown)
            onShutdown(*this);
    }
    void OnWindowClosing(KE::WindowHandle handle) override
    {
        if (onWindowClosing)
            onWindowClosing(handle);
    }
    std::unique_ptr<IRenderer> CreateRenderer() override
    {
        if (!rendererLog)
            return nullptr;
        return std::make_unique<FakeRenderer>(*rendererLog);
    }
};

// Private user folders, hidden mode and a frame limit, set before anything
// in the process reads them. The executable path lies in its own folder so
// the log file lands there.
class AppSandbox {
public:
    explicit AppSandbox(int exitAfterFrames)
        : home("HOME", dir.path().string()), dataHome("XDG_DATA_HOME", (dir / "data").string()),
          configDir("KE_CONFIG_DIR", (dir / "config").string()), hidden("KE_HIDDEN_WINDOW", "1"),
          exitAfter("KE_EXIT_AFTER_FRAMES", std::to_string(exitAfterFrames))
    {
        std::filesystem::create_directories(dir / "bin");
    }
    std::string exePath() const { return (dir / "bin" / "KestrixTest").string(); }
    std::filesystem::path logFile() const { return dir / "bin" / "KestrixEngine.log"; }
    std::filesystem::path configFile() const { return dir / "config" / "config.json"; }

    ke::test::TempDir dir;

private:
    ke::test::ScopedEnv home, dataHome, configDir, hidden, exitAfter;
};

// The usual subject: a sandbox that ends the run after `exitAfterFrames`
// frames, an application drawn by the fake renderer, and a capture of all it
// logs from construction to destruction (members are made in this order).
struct RenderedApp {
    explicit RenderedApp(int exitAfterFrames) : sandbox(exitAfterFrames), app(sandbox.exePath())
    {
        app.rendererLog = &rlog;
    }
    AppSandbox sandbox;
    RendererLog rlog;
    ke::test::CaptureSink log;
    TestApp app;
};

inline int runApp(TestApp& app, std::vector<const char*> args = {"KestrixTest"})
{
    return app.Run(int(args.size()), args.data());
}

// Pushes an SDL event; the next frame's poll delivers it.
inline void pushKey(SDL_Keycode key, SDL_Scancode scancode, bool repeat = false)
{
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.key = key;
    event.key.scancode = scancode;
    event.key.repeat = repeat;
    event.key.down = true;
    SDL_PushEvent(&event);
}
