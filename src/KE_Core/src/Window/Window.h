#pragma once
// KE::Window — the engine's window: a thin owner of one SDL window and, for the
// OpenGL backend, its GL context.
//
// The primary window also initialises SDL (video and gamepads) and shuts it down
// again, and its PollEvents pumps the event queue for the whole process: every
// event, whichever window it belongs to, is handed to `eventCallback`.
// Main thread only.

#include "Window/UIWindowHit.h"
#include "Window/WindowProps.h"

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;
struct SDL_GLContextState;
union SDL_Event;

namespace KE {

class Window {
public:
    using EventCallback = std::function<void(const SDL_Event&)>;
    using HitTestFn = std::function<UIWindowHit(int32_t x, int32_t y)>;

    // Creates the window. Throws std::runtime_error when SDL, the window or the GL
    // context cannot be created; everything made so far is released first (a
    // failed primary window shuts SDL down again).
    Window(const WindowProps& props, bool primary);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Destroys the GL context and the SDL window; the primary window also quits
    // SDL. Safe to call more than once.
    void Shutdown();

    // Drains the SDL event queue: tracks quit and close requests and this window's
    // sizes, and hands every event to `eventCallback`.
    void PollEvents();
    // Blocks until an event is waiting (left in the queue) or the timeout passes.
    static bool WaitForEvent(int32_t timeoutMs);

    void SwapBuffers();
    void SetTitle(const std::string& title);
    void SetSize(uint32_t width, uint32_t height);
    void SetVSync(bool enabled);
    void SetFullscreen(bool fullscreen);
    void SetBorderless(bool borderless);
    void Minimize();
    void Maximize();
    void Restore();
    bool IsMaximized() const;
    // Occluded, hidden or minimised.
    bool IsInBackground() const;
    // An empty function removes the hit test.
    void SetHitTest(HitTestFn fn);
    // Shows and raises the window, except in hidden mode.
    void Show();

    bool ShouldClose() const { return shouldClose; }
    WindowHandle GetWindowId() const;
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    uint32_t GetPixelWidth() const { return pixelWidth; }
    uint32_t GetPixelHeight() const { return pixelHeight; }
    // Number of events the last PollEvents dispatched.
    uint32_t GetEventsLastPoll() const { return eventsLastPoll; }
    SDL_Window* GetNativeWindow() const { return nativeWindow; }
    SDL_GLContextState* GetGLContext() const { return glContext; }
    // The surface kind this window was created for.
    RendererBackend GetBackend() const { return backend; }

private:
    void create(const WindowProps& props);
    void initSdl();
    void createGLContext(bool vsync);
    friend struct WindowHitTestAccess;

    SDL_Window* nativeWindow = nullptr;
    SDL_GLContextState* glContext = nullptr;
    bool shouldClose = false;
    bool primary = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    uint32_t eventsLastPoll = 0;
    RendererBackend backend = RendererBackend::OpenGL;

public:
    // Set by the owner after construction; receives every polled event.
    EventCallback eventCallback;

private:
    HitTestFn hitTest;
    // This window started SDL and has not quit it yet: a second Shutdown must not
    // quit an SDL that someone else has started since.
    bool ownsSdl = false;
};

} // namespace KE
