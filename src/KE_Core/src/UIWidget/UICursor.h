#pragma once
// The mouse cursor a UI element or window zone asks for.

#include <cstdint>

namespace KE {

enum class UICursor : uint8_t {
    Default = 0,
    Arrow = 1,
    Hand = 2,
    Text = 3,
    Crosshair = 4,
    ResizeEW = 5, // "Resize ⇔"
    ResizeNS = 6, // "Resize ⇕"
    Move = 7,
    No = 8,
    Wait = 9,
    ResizeNWSE = 10,
    ResizeNESW = 11,
};

} // namespace KE
