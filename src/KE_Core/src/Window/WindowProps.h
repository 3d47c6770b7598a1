#pragma once
// The description of a window to create, and the small types that name windows.

#include "Window/RendererBackend.h"

#include <cstdint>
#include <functional>
#include <string>

namespace KE {

// The SDL window id of a window; 0 means no window.
using WindowHandle = uint32_t;

enum class WindowMode : uint8_t {
    Windowed = 0,
    Fullscreen = 1,
    Borderless = 2,
};

struct WindowProps {
    std::string title = "KestrixEngine";
    uint32_t width = 1280;
    uint32_t height = 720;
    bool vsync = true;
    // Applied by the application after creation, not by the window itself.
    WindowMode mode = WindowMode::Windowed;
    // Decides the surface kind: OpenGL gets a context, Vulkan and Metal a surface flag.
    RendererBackend backend = RendererBackend::OpenGL;
    bool hidden = false;
    // A saved placement applies: position and maximised state are restored and
    // the size is taken as it is (no display scaling).
    bool hasPlacement = false;
    // x and y are valid; otherwise the window is centred.
    bool hasPosition = false;
    int32_t x = 0;
    int32_t y = 0;
    // Maximise after creation (only together with hasPlacement).
    bool maximized = false;
    // Runs on a copy of the description just before the primary window is
    // created; it may change any field (the editor restores its saved placement here).
    std::function<void(WindowProps&)> onPlacement;
};

} // namespace KE
