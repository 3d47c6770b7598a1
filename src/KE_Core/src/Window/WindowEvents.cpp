// Event pumping and the hit-test hook of KE::Window.

#include "Window/Window.h"
#include "Window/WindowHitTest.h"

#include <SDL3/SDL.h>

namespace KE {

// Hit zones go to SDL unchanged.
static_assert(static_cast<int>(UIWindowHit::Normal) == SDL_HITTEST_NORMAL);
static_assert(static_cast<int>(UIWindowHit::Drag) == SDL_HITTEST_DRAGGABLE);
static_assert(static_cast<int>(UIWindowHit::ResizeTopLeft) == SDL_HITTEST_RESIZE_TOPLEFT);
static_assert(static_cast<int>(UIWindowHit::ResizeTop) == SDL_HITTEST_RESIZE_TOP);
static_assert(static_cast<int>(UIWindowHit::ResizeTopRight) == SDL_HITTEST_RESIZE_TOPRIGHT);
static_assert(static_cast<int>(UIWindowHit::ResizeRight) == SDL_HITTEST_RESIZE_RIGHT);
static_assert(static_cast<int>(UIWindowHit::ResizeBottomRight) == SDL_HITTEST_RESIZE_BOTTOMRIGHT);
static_assert(static_cast<int>(UIWindowHit::ResizeBottom) == SDL_HITTEST_RESIZE_BOTTOM);
static_assert(static_cast<int>(UIWindowHit::ResizeBottomLeft) == SDL_HITTEST_RESIZE_BOTTOMLEFT);
static_assert(static_cast<int>(UIWindowHit::ResizeLeft) == SDL_HITTEST_RESIZE_LEFT);

void Window::PollEvents()
{
    eventsLastPoll = 0;
    const WindowHandle self = GetWindowId();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ++eventsLastPoll;
        // Only read for window events, whose union member carries the id.
        auto mine = [&] { return self != 0 && event.window.windowID == self; };
        switch (event.type) {
        case SDL_EVENT_QUIT:
            shouldClose = true;
            break;
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            if (mine())
                shouldClose = true;
            break;
        case SDL_EVENT_WINDOW_RESIZED:
            if (mine() && event.window.data1 > 0 && event.window.data2 > 0) {
                width = static_cast<uint32_t>(event.window.data1);
                height = static_cast<uint32_t>(event.window.data2);
            }
            break;
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
            if (mine() && event.window.data1 > 0 && event.window.data2 > 0) {
                pixelWidth = static_cast<uint32_t>(event.window.data1);
                pixelHeight = static_cast<uint32_t>(event.window.data2);
            }
            break;
        default:
            break;
        }
        if (eventCallback)
            eventCallback(event);
    }
}

bool Window::WaitForEvent(int32_t timeoutMs)
{
    return SDL_WaitEventTimeout(nullptr, timeoutMs);
}

struct WindowHitTestAccess {
    static const Window::HitTestFn& hitTest(const Window& window) { return window.hitTest; }
};

SDL_HitTestResult SDLCALL windowHitTestHook(SDL_Window* sdlWindow, const SDL_Point* area, void* window)
{
    if (!sdlWindow || !area || !window)
        return SDL_HITTEST_NORMAL;
    const Window::HitTestFn& fn = WindowHitTestAccess::hitTest(*static_cast<const Window*>(window));
    if (!fn)
        return SDL_HITTEST_NORMAL;
    return static_cast<SDL_HitTestResult>(fn(area->x, area->y));
}

void Window::SetHitTest(HitTestFn fn)
{
    hitTest = std::move(fn);
    if (!nativeWindow)
        return;
    if (hitTest)
        SDL_SetWindowHitTest(nativeWindow, windowHitTestHook, this);
    else
        SDL_SetWindowHitTest(nativeWindow, nullptr, nullptr);
}

} // namespace KE
