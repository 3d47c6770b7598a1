// The application's window operations: the primary window, secondary windows
// and the profiler capture toggle.

#include "Application/Application.h"

#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/GlobalState.h"
#include "Diagnostics/Log.h"
#include "Window/RendererBackend.h"

#include <SDL3/SDL.h>

#include <sys/utsname.h>

namespace KE {

namespace {

std::string systemName()
{
    struct utsname info {};
    if (uname(&info) == 0 && info.sysname[0])
        return info.sysname;
    return "unknown";
}

} // namespace

void Application::setWindowTitle(const std::string& title)
{
    if (window)
        window->SetTitle(title);
}

void Application::setWindowSize(uint32_t width, uint32_t height)
{
    if (window)
        window->SetSize(width, height);
}

void Application::setWindowMinimized()
{
    if (window)
        window->Minimize();
}

void Application::setWindowMaximized(bool maximized)
{
    if (!window)
        return;
    if (maximized)
        window->Maximize();
    else
        window->Restore();
}

bool Application::windowMaximized() const
{
    return window && window->IsMaximized();
}

void Application::applyVSync(bool enabled)
{
    if (window)
        window->SetVSync(enabled);
    if (renderer)
        renderer->SetVSync(enabled);
}

void Application::setVSync(bool enabled)
{
    vsync = enabled;
    applyVSync(enabled);
}

void Application::setWindowMode(WindowMode mode)
{
    if (!window || uint8_t(mode) > uint8_t(WindowMode::Borderless))
        return;
    window->SetFullscreen(mode == WindowMode::Fullscreen);
    window->SetBorderless(mode == WindowMode::Borderless);
}

WindowHandle Application::createSecondaryWindow(const WindowProps& props)
{
    if (!window) {
        KE_LOG(Core, Warning, "createSecondaryWindow called before Run() — ignoring");
        return 0;
    }
    if (renderer && !renderer->GetCapabilities().secondaryWindows) {
        KE_LOG(Core, Warning,
               "createSecondaryWindow: this renderer has no second-window path (Software and Metal do) — no "
               "window opened");
        return 0;
    }
    // Secondary windows share the primary window's surface kind.
    WindowProps copy = props;
    copy.backend = window->GetBackend();
    auto created = std::make_unique<Window>(copy, false);
    const WindowHandle handle = created->GetWindowId();
    if (renderer)
        renderer->AttachWindow(created.get());
    secondaryWindows[handle] = std::move(created);
    KE_LOG(Core, Info, "Secondary window created (id=%u)", handle);
    return handle;
}

void Application::destroyWindow(WindowHandle handle)
{
    auto it = secondaryWindows.find(handle);
    if (it == secondaryWindows.end())
        return;
    std::unique_ptr<Window> closing = std::move(it->second);
    secondaryWindows.erase(it);
    OnWindowClosing(handle);
    if (renderer)
        renderer->DetachWindow(closing.get());
    closing.reset();
    KE_LOG(Core, Info, "Secondary window destroyed (id=%u)", handle);
}

Window* Application::getWindow(WindowHandle handle)
{
    auto it = secondaryWindows.find(handle);
    return it == secondaryWindows.end() ? nullptr : it->second.get();
}

void Application::toggleProfilerCapture(bool forceVsyncOff, const std::string& note)
{
    EngineProfiler& profiler = EngineProfiler::instance();
    if (profiler.isEnabled() || profiler.isStartPending()) {
        profiler.requestStop();
        vsync = vsyncBeforeCapture;
        applyVSync(vsync);
        KE_LOG(Core, Info, "Profiler: stop requested (F9)");
        return;
    }

    vsyncBeforeCapture = vsync;
    if (forceVsyncOff) {
        vsync = false;
        applyVSync(false);
    }
    ProfSessionInfo info;
    info.backend = rendererBackendName(hostRendererBackend(RendererBackend(state->status.rhi)));
    info.gpu = "unknown";
    info.os = systemName();
    if (SDL_Window* native = window ? window->GetNativeWindow() : nullptr) {
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(native, &width, &height);
        info.width = width;
        info.height = height;
    }
    info.vsync = vsync;
    info.note = note.empty() ? "F9 benchmark capture" : note;
    profiler.requestStart(info, 20000);
    KE_LOG(Core, Info, "Profiler: start requested (F9, vsync %s)", vsync ? "on" : "off");
}

} // namespace KE
