#pragma once
// The size a new window gets on a high-density display.

#include <cstdint>

namespace KE {

struct WindowSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Scales a requested logical size by the display's content scale (each side
// rounded to the nearest whole number) and limits each side to the display's
// usable bounds; bounds that are not positive are ignored.
WindowSize scaleWindowSizeForDisplay(WindowSize requested, float contentScale, int usableWidth,
                                     int usableHeight);

} // namespace KE
