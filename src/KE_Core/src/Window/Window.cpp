#include "Window/Window.h"

#include "Diagnostics/Log.h"
#include "Window/WindowEnvironment.h"
#include "Window/WindowSizing.h"

#include <SDL3/SDL.h>

#include <stdexcept>

namespace KE {
namespace {

constexpr int kGLMajor = 4;
constexpr int kGLMinor = 1;

const char* roleName(bool primary)
{
    return primary ? "Primary" : "Secondary";
}

void setGLAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGLMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGLMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

SDL_WindowFlags windowFlags(const WindowProps& props)
{
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE;
    if (props.hidden || hiddenWindowRequested())
        flags |= SDL_WINDOW_HIDDEN;
    switch (props.backend) {
    case RendererBackend::Metal:
        flags |= SDL_WINDOW_METAL | SDL_WINDOW_HIGH_PIXEL_DENSITY;
        break;
    case RendererBackend::Vulkan:
        flags |= SDL_WINDOW_VULKAN | SDL_WINDOW_HIGH_PIXEL_DENSITY;
        break;
    case RendererBackend::OpenGL:
        setGLAttributes();
        flags |= SDL_WINDOW_OPENGL | SDL_WINDOW_HIGH_PIXEL_DENSITY;
        break;
    default: // D3D11, D3D12 and Software need no surface from SDL
        break;
    }
    return flags;
}

// On a high-density display an unplaced primary window is scaled up so it
// keeps its intended physical size.
void scaleForDisplay(WindowProps& props)
{
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    const float scale = SDL_GetDisplayContentScale(display);
    if (!(scale > 1.0f) || props.hasPlacement)
        return;
    SDL_Rect usable{};
    const bool haveBounds = SDL_GetDisplayUsableBounds(display, &usable);
    const WindowSize scaled = scaleWindowSizeForDisplay({props.width, props.height}, scale,
                                                        haveBounds ? usable.w : 0, haveBounds ? usable.h : 0);
    KE_LOG(Window, Info, "Display content scale %.2f — requested %ux%u scaled to %ux%u", scale, props.width,
           props.height, scaled.width, scaled.height);
    props.width = scaled.width;
    props.height = scaled.height;
}

// The version the driver actually granted (it may exceed the one asked for).
void grantedGLVersion(int& major, int& minor)
{
    using GetIntegerv = void (*)(unsigned int, int*);
    constexpr unsigned int kGLMajorVersion = 0x821B;
    constexpr unsigned int kGLMinorVersion = 0x821C;
    major = 0;
    minor = 0;
    if (auto fn = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"))) {
        fn(kGLMajorVersion, &major);
        fn(kGLMinorVersion, &minor);
    }
    if (major <= 0) {
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    }
}

} // namespace

Window::Window(const WindowProps& props, bool isPrimary) : primary(isPrimary)
{
    try {
        create(props);
    } catch (...) {
        Shutdown();
        throw;
    }
}

Window::~Window()
{
    Shutdown();
}

void Window::initSdl()
{
    ownsSdl = true; // even a failed SDL_Init may leave parts that SDL_Quit releases
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        const std::string error = SDL_GetError();
        KE_LOG(Window, Critical, "SDL_Init(VIDEO) failed: %s", error.c_str());
        throw std::runtime_error("SDL_Init failed: " + error);
    }
    const int version = SDL_GetVersion();
    const char* driver = SDL_GetCurrentVideoDriver();
    KE_LOG(Window, Info, "SDL %d.%d.%d initialised, video driver '%s'", version / 1000000,
           version / 1000 % 1000, version % 1000, driver ? driver : "?");
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        KE_LOG(Window, Warning, "SDL_InitSubSystem(GAMEPAD) failed: %s — controllers disabled",
               SDL_GetError());
}

void Window::create(const WindowProps& props)
{
    WindowProps desc = props;
    width = desc.width;
    height = desc.height;
    backend = desc.backend;

    if (primary)
        initSdl();

    const SDL_WindowFlags flags = windowFlags(desc);

    if (primary) {
        if (desc.onPlacement)
            desc.onPlacement(desc);
        scaleForDisplay(desc);
    }

    nativeWindow = SDL_CreateWindow(desc.title.c_str(), static_cast<int>(desc.width),
                                    static_cast<int>(desc.height), flags);
    if (!nativeWindow) {
        const std::string error = SDL_GetError();
        KE_LOG(Window, Critical, "SDL_CreateWindow('%s', %ux%u, flags 0x%llx) failed: %s", desc.title.c_str(),
               desc.width, desc.height, static_cast<unsigned long long>(flags), error.c_str());
        throw std::runtime_error("SDL_CreateWindow failed: " + error);
    }

    if (desc.hasPlacement) {
        if (desc.hasPosition)
            SDL_SetWindowPosition(nativeWindow, desc.x, desc.y);
        else
            SDL_SetWindowPosition(nativeWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        if (desc.maximized)
            SDL_MaximizeWindow(nativeWindow);
    }

    int w = 0, h = 0;
    SDL_GetWindowSize(nativeWindow, &w, &h);
    if (w > 0)
        width = static_cast<uint32_t>(w);
    if (h > 0)
        height = static_cast<uint32_t>(h);
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(nativeWindow, &pw, &ph);
    pixelWidth = pw > 0 ? static_cast<uint32_t>(pw) : width;
    pixelHeight = ph > 0 ? static_cast<uint32_t>(ph) : height;

    const char* displayName = SDL_GetDisplayName(SDL_GetDisplayForWindow(nativeWindow));
    KE_LOG(Window, Info,
           "%s window created: %ux%u logical, %ux%u pixels, display scale %.2f, backend %d, vsync %s, "
           "display '%s'",
           roleName(primary), width, height, pixelWidth, pixelHeight, SDL_GetWindowDisplayScale(nativeWindow),
           static_cast<int>(backend), desc.vsync ? "on" : "off", displayName ? displayName : "?");

    if (backend == RendererBackend::OpenGL)
        createGLContext(desc.vsync);
}

void Window::createGLContext(bool vsync)
{
    setGLAttributes();
    glContext = SDL_GL_CreateContext(nativeWindow);
    if (!glContext) {
        const std::string error = SDL_GetError();
        KE_LOG(Window, Warning, "SDL_GL_CreateContext(GL %d.%d core) failed: %s — trying a lower version",
               kGLMajor, kGLMinor, error.c_str());
        // 4.1 is the lowest version the renderers accept, so there is nothing lower to try.
        KE_LOG(Window, Critical,
               "SDL_GL_CreateContext failed for every requested version (GL %d.%d down to %d.%d core): %s",
               kGLMajor, kGLMinor, kGLMajor, kGLMinor, error.c_str());
        throw std::runtime_error("SDL_GL_CreateContext failed: " + error);
    }
    const int interval = vsync ? 1 : 0;
    if (!SDL_GL_SetSwapInterval(interval))
        KE_LOG(Window, Warning, "SDL_GL_SetSwapInterval(%d) failed: %s — the driver is overriding vsync",
               interval, SDL_GetError());
    int major = 0, minor = 0;
    grantedGLVersion(major, minor);
    KE_LOG(Window, Info, "OpenGL context created: %d.%d core", major, minor);
}

void Window::Shutdown()
{
    if (nativeWindow) {
        KE_LOG(Window, Info, "%s window destroyed", roleName(primary));
        if (glContext) {
            SDL_GL_DestroyContext(glContext);
            glContext = nullptr;
        }
        SDL_DestroyWindow(nativeWindow);
        nativeWindow = nullptr;
    }
    if (primary && ownsSdl) {
        SDL_Quit();
        ownsSdl = false;
    }
}

void Window::SwapBuffers()
{
    if (nativeWindow && backend == RendererBackend::OpenGL)
        SDL_GL_SwapWindow(nativeWindow);
}

void Window::SetTitle(const std::string& title)
{
    if (nativeWindow)
        SDL_SetWindowTitle(nativeWindow, title.c_str());
}

void Window::SetSize(uint32_t newWidth, uint32_t newHeight)
{
    if (!nativeWindow)
        return;
    SDL_SetWindowSize(nativeWindow, static_cast<int>(newWidth), static_cast<int>(newHeight));
    width = newWidth;
    height = newHeight;
    int pw = 0, ph = 0;
    if (SDL_GetWindowSizeInPixels(nativeWindow, &pw, &ph) && pw > 0 && ph > 0) {
        pixelWidth = static_cast<uint32_t>(pw);
        pixelHeight = static_cast<uint32_t>(ph);
    }
}

void Window::SetVSync(bool enabled)
{
    if (backend != RendererBackend::OpenGL || !nativeWindow || !glContext)
        return;
    SDL_GL_MakeCurrent(nativeWindow, glContext);
    SDL_GL_SetSwapInterval(enabled ? 1 : 0);
}

void Window::SetFullscreen(bool fullscreen)
{
    if (nativeWindow)
        SDL_SetWindowFullscreen(nativeWindow, fullscreen);
}

void Window::SetBorderless(bool borderless)
{
    if (nativeWindow)
        SDL_SetWindowBordered(nativeWindow, !borderless);
}

void Window::Minimize()
{
    if (nativeWindow)
        SDL_MinimizeWindow(nativeWindow);
}

void Window::Maximize()
{
    if (nativeWindow)
        SDL_MaximizeWindow(nativeWindow);
}

void Window::Restore()
{
    if (nativeWindow)
        SDL_RestoreWindow(nativeWindow);
}

bool Window::IsMaximized() const
{
    return nativeWindow && (SDL_GetWindowFlags(nativeWindow) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool Window::IsInBackground() const
{
    if (!nativeWindow)
        return false;
    const SDL_WindowFlags flags = SDL_GetWindowFlags(nativeWindow);
    return (flags & (SDL_WINDOW_OCCLUDED | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

void Window::Show()
{
    if (!nativeWindow || hiddenWindowRequested())
        return;
    SDL_ShowWindow(nativeWindow);
    SDL_RaiseWindow(nativeWindow);
}

WindowHandle Window::GetWindowId() const
{
    return nativeWindow ? SDL_GetWindowID(nativeWindow) : 0;
}

} // namespace KE
