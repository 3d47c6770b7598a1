#pragma once
// Borderless windows drawn with widgets: which zone of the window a point is
// in (client area, drag area or one of eight resize zones along the edges),
// the zones' names and cursors, and the resizer that turns mouse motion
// during an edge drag into a new window rectangle. Pure functions; the window
// hook (KE::Window::SetHitTest) hands the zones to the platform.

#include "UIWidget/UICursor.h"
#include "Window/UIWindowHit.h"

#include <cstdint>

namespace KE {

// "Normal", "Drag", "Resize Top Left" ... "Resize Left"; "Normal" outside 1..9.
const char* uiWindowHitName(UIWindowHit hit);
// True for the eight resize zones (2..9).
bool uiWindowHitIsResize(UIWindowHit hit);
// The cursor of a zone: diagonal, vertical or horizontal resize arrows, else Default.
UICursor uiWindowHitCursor(UIWindowHit hit);

// The resize zone at (x, y), relative to the window's top-left corner, or
// Normal: edge bands `border` thick (at most half the window), corner zones
// reaching `corner` pixels along each edge (twice the border when corner <= 0).
// Never Drag.
UIWindowHit uiWindowEdgeAt(int32_t width, int32_t height, int32_t x, int32_t y, int32_t border,
                           int32_t corner);

// A window rectangle in screen pixels.
struct UIWindowRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const UIWindowRect&) const = default;
};

// Follows one edge drag: begin on button press over a resize zone, update on
// every mouse move, end on release. Idle after construction and after end.
struct UIWindowResizer {
    UIWindowHit zone = UIWindowHit::Normal; // Normal while idle
    UIWindowRect start;                     // the window when the drag began
    int32_t mouseX = 0;                     // the mouse when the drag began
    int32_t mouseY = 0;

    // Starts a drag for a resize zone; any other hit resets to idle.
    void begin(UIWindowHit hit, const UIWindowRect& window, int32_t x, int32_t y);
    // The rectangle for the mouse at (x, y): the dragged edges follow the
    // mouse, the opposite edges stay, and the size never goes below the
    // minimum (at least 1). Idle: the start rectangle. Changes nothing.
    UIWindowRect update(int32_t x, int32_t y, int32_t minWidth, int32_t minHeight) const;
    // Back to idle with every field 0.
    void end();
};

} // namespace KE
