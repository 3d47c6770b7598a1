#include "UIWidget/UIWindowZones.h"

#include <algorithm>

namespace KE {

namespace {

constexpr const char* kHitNames[] = {"Normal",
                                     "Drag",
                                     "Resize Top Left",
                                     "Resize Top",
                                     "Resize Top Right",
                                     "Resize Right",
                                     "Resize Bottom Right",
                                     "Resize Bottom",
                                     "Resize Bottom Left",
                                     "Resize Left"};

bool dragsLeft(UIWindowHit z)
{
    return z == UIWindowHit::ResizeTopLeft || z == UIWindowHit::ResizeBottomLeft ||
           z == UIWindowHit::ResizeLeft;
}

bool dragsRight(UIWindowHit z)
{
    return z == UIWindowHit::ResizeTopRight || z == UIWindowHit::ResizeRight ||
           z == UIWindowHit::ResizeBottomRight;
}

bool dragsTop(UIWindowHit z)
{
    return z == UIWindowHit::ResizeTopLeft || z == UIWindowHit::ResizeTop || z == UIWindowHit::ResizeTopRight;
}

bool dragsBottom(UIWindowHit z)
{
    return z == UIWindowHit::ResizeBottomRight || z == UIWindowHit::ResizeBottom ||
           z == UIWindowHit::ResizeBottomLeft;
}

} // namespace

const char* uiWindowHitName(UIWindowHit hit)
{
    const size_t index = size_t(hit);
    return index < std::size(kHitNames) ? kHitNames[index] : kHitNames[0];
}

bool uiWindowHitIsResize(UIWindowHit hit)
{
    return uint8_t(hit) >= 2 && uint8_t(hit) <= 9;
}

UICursor uiWindowHitCursor(UIWindowHit hit)
{
    switch (hit) {
    case UIWindowHit::ResizeTopLeft:
    case UIWindowHit::ResizeBottomRight:
        return UICursor::ResizeNWSE;
    case UIWindowHit::ResizeTopRight:
    case UIWindowHit::ResizeBottomLeft:
        return UICursor::ResizeNESW;
    case UIWindowHit::ResizeTop:
    case UIWindowHit::ResizeBottom:
        return UICursor::ResizeNS;
    case UIWindowHit::ResizeLeft:
    case UIWindowHit::ResizeRight:
        return UICursor::ResizeEW;
    default:
        return UICursor::Default;
    }
}

UIWindowHit uiWindowEdgeAt(int32_t width, int32_t height, int32_t x, int32_t y, int32_t border,
                           int32_t corner)
{
    if (border <= 0 || width <= 0 || height <= 0 || x < 0 || y < 0 || x > width || y > height)
        return UIWindowHit::Normal;
    // Halves in floating point, so an odd size keeps its exact middle.
    const double w = width, h = height;
    const double bx = std::min(w / 2, double(border));
    const double by = std::min(h / 2, double(border));
    if (bx < x && x < w - bx && by < y && y < h - by)
        return UIWindowHit::Normal;
    const double c = corner > 0 ? double(corner) : 2.0 * border;
    const double cx = std::min(w / 2, c);
    const double cy = std::min(h / 2, c);
    const bool top = y <= by, bottom = y >= h - by, left = x <= bx, right = x >= w - bx;
    if (top && x <= cx)
        return UIWindowHit::ResizeTopLeft;
    if (top && x >= w - cx)
        return UIWindowHit::ResizeTopRight;
    if (bottom && x <= cx)
        return UIWindowHit::ResizeBottomLeft;
    if (bottom && x >= w - cx)
        return UIWindowHit::ResizeBottomRight;
    if (left && y <= cy)
        return UIWindowHit::ResizeTopLeft;
    if (right && y <= cy)
        return UIWindowHit::ResizeTopRight;
    if (left && y >= h - cy)
        return UIWindowHit::ResizeBottomLeft;
    if (right && y >= h - cy)
        return UIWindowHit::ResizeBottomRight;
    if (top)
        return UIWindowHit::ResizeTop;
    if (bottom)
        return UIWindowHit::ResizeBottom;
    return left ? UIWindowHit::ResizeLeft : UIWindowHit::ResizeRight;
}

void UIWindowResizer::begin(UIWindowHit hit, const UIWindowRect& window, int32_t x, int32_t y)
{
    if (!uiWindowHitIsResize(hit)) {
        end();
        return;
    }
    zone = hit;
    start = window;
    mouseX = x;
    mouseY = y;
}

UIWindowRect UIWindowResizer::update(int32_t x, int32_t y, int32_t minWidth, int32_t minHeight) const
{
    UIWindowRect r = start;
    if (!uiWindowHitIsResize(zone))
        return r;
    // 64-bit intermediates: screen coordinates far apart cannot overflow.
    const int64_t dx = int64_t(x) - mouseX;
    const int64_t dy = int64_t(y) - mouseY;
    const int64_t minW = std::max<int64_t>(minWidth, 1);
    const int64_t minH = std::max<int64_t>(minHeight, 1);
    const auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (dragsRight(zone))
        r.w = clamp32(std::max<int64_t>(int64_t(start.w) + dx, minW));
    if (dragsBottom(zone))
        r.h = clamp32(std::max<int64_t>(int64_t(start.h) + dy, minH));
    if (dragsLeft(zone)) {
        const int64_t right = int64_t(start.x) + start.w;
        const int64_t left = std::min(right - minW, int64_t(start.x) + dx);
        r.x = clamp32(left);
        r.w = clamp32(right - left);
    }
    if (dragsTop(zone)) {
        const int64_t bottom = int64_t(start.y) + start.h;
        const int64_t top = std::min(bottom - minH, int64_t(start.y) + dy);
        r.y = clamp32(top);
        r.h = clamp32(bottom - top);
    }
    return r;
}

void UIWindowResizer::end()
{
    *this = UIWindowResizer{};
}

} // namespace KE
