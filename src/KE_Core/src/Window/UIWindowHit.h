#pragma once
// What a point of a borderless window is: ordinary client area, a drag area
// that moves the window, or one of the eight resize zones. The values equal
// SDL's hit-test results, so they are handed to SDL unchanged.

#include <cstdint>

namespace KE {

enum class UIWindowHit : uint8_t {
    Normal = 0,
    Drag = 1,
    ResizeTopLeft = 2,
    ResizeTop = 3,
    ResizeTopRight = 4,
    ResizeRight = 5,
    ResizeBottomRight = 6,
    ResizeBottom = 7,
    ResizeBottomLeft = 8,
    ResizeLeft = 9,
};

} // namespace KE
