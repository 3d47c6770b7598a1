// Window hit zones of borderless windows and the edge-drag resizer, alone and
// through a real window's hit-test hook.

#include "UIWidget/UIWindowZones.h"

#include "TestSupport.h"
#include "Window/Window.h"
#include "Window/WindowHitTest.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace {

using Hit = KE::UIWindowHit;

TEST(UIWindowZones, NamesAndCursors)
{
    const struct {
        int value;
        const char* name;
        KE::UICursor cursor;
    } cases[] = {
        {0, "Normal", KE::UICursor::Default},
        {1, "Drag", KE::UICursor::Default},
        {2, "Resize Top Left", KE::UICursor::ResizeNWSE},
        {3, "Resize Top", KE::UICursor::ResizeNS},
        {4, "Resize Top Right", KE::UICursor::ResizeNESW},
        {5, "Resize Right", KE::UICursor::ResizeEW},
        {6, "Resize Bottom Right", KE::UICursor::ResizeNWSE},
        {7, "Resize Bottom", KE::UICursor::ResizeNS},
        {8, "Resize Bottom Left", KE::UICursor::ResizeNESW},
        {9, "Resize Left", KE::UICursor::ResizeEW},
        {10, "Normal", KE::UICursor::Default},
        {255, "Normal", KE::UICursor::Default},
    };
    for (const auto& c : cases) {
        const Hit hit = Hit(c.value);
        EXPECT_STREQ(KE::uiWindowHitName(hit), c.name) << c.value;
        EXPECT_EQ(KE::uiWindowHitCursor(hit), c.cursor) << c.value;
        EXPECT_EQ(KE::uiWindowHitIsResize(hit), c.value >= 2 && c.value <= 9) << c.value;
    }
}

TEST(UIWindowZones, EdgeBandsAndCornerReach)
{
    const struct {
        int32_t x, y;
        Hit hit;
    } cases[] = {
        {3, 3, Hit::ResizeTopLeft},
        {10, 3, Hit::ResizeTopLeft},
        {20, 3, Hit::ResizeTop},
        {3, 20, Hit::ResizeLeft},
        {797, 590, Hit::ResizeBottomRight},
        {400, 300, Hit::Normal},
        {-1, 5, Hit::Normal},
        {801, 5, Hit::Normal},
        {800, 600, Hit::ResizeBottomRight},
        {6, 300, Hit::ResizeLeft},
        {7, 300, Hit::Normal},
        {794, 300, Hit::ResizeRight},
        {400, 6, Hit::ResizeTop},
        {400, 594, Hit::ResizeBottom},
        {3, 12, Hit::ResizeTopLeft},
        {3, 13, Hit::ResizeLeft},
        {790, 3, Hit::ResizeTopRight},
        {3, 590, Hit::ResizeBottomLeft},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KE::uiWindowEdgeAt(800, 600, c.x, c.y, 6, 0), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(KE::uiWindowEdgeAt(800, 600, 30, 3, 6, 40), Hit::ResizeTopLeft) << "an explicit corner reach";
    EXPECT_EQ(KE::uiWindowEdgeAt(800, 600, 3, 3, 0, 0), Hit::Normal) << "no border";
    EXPECT_EQ(KE::uiWindowEdgeAt(0, 600, 0, 3, 6, 0), Hit::Normal);

    // Narrower than twice the border: the bands meet and no point is interior.
    for (int32_t x = 0; x <= 10; ++x) {
        for (int32_t y = 0; y <= 9; ++y)
            EXPECT_NE(KE::uiWindowEdgeAt(10, 9, x, y, 6, 0), Hit::Normal) << x << "," << y;
    }
}

TEST(UIWindowZones, ResizerMovesOnlyTheDraggedEdges)
{
    const KE::UIWindowRect window{100, 50, 300, 200};
    KE::UIWindowResizer r;
    EXPECT_EQ(r.update(5, 5, 1, 1), KE::UIWindowRect{}) << "idle";

    r.begin(Hit::ResizeLeft, window, 100, 150);
    EXPECT_EQ(r.update(600, 150, 200, 100), (KE::UIWindowRect{200, 50, 200, 200}))
        << "stopped at the minimum";
    EXPECT_EQ(r.update(40, 999, 200, 100), (KE::UIWindowRect{40, 50, 360, 200})) << "grows leftwards";
    r.begin(Hit::ResizeBottomRight, window, 400, 250);
    EXPECT_EQ(r.update(420, 230, 0, 0), (KE::UIWindowRect{100, 50, 320, 180}));
    EXPECT_EQ(r.update(0, 0, 0, -5), (KE::UIWindowRect{100, 50, 1, 1})) << "a minimum of 0 or less is 1";
    r.begin(Hit::ResizeTop, window, 0, 50);
    EXPECT_EQ(r.update(77, 20, 10, 10), (KE::UIWindowRect{100, 20, 300, 230}));
    r.begin(Hit::ResizeTopRight, window, 400, 50);
    EXPECT_EQ(r.update(410, 60, 10, 10), (KE::UIWindowRect{100, 60, 310, 190}));
    r.begin(Hit::ResizeBottomLeft, window, 100, 250);
    EXPECT_EQ(r.update(90, 260, 10, 10), (KE::UIWindowRect{90, 50, 310, 210}));

    r.end();
    EXPECT_EQ(r.update(0, 0, 1, 1), KE::UIWindowRect{});
    r.begin(Hit::Drag, window, 0, 0);
    EXPECT_EQ(r.zone, Hit::Normal) << "a drag area is not a resize";
    EXPECT_EQ(r.update(50, 50, 1, 1), KE::UIWindowRect{});
}

// The zones answer the platform through a window's hit-test hook, and the
// resizer's rectangle sizes the window.
TEST(UIWindowZones, ZonesReachThePlatformThroughTheWindowHook)
{
    ke::test::ScopedEnv hidden("KE_HIDDEN_WINDOW", "1");
    KE::WindowProps props;
    props.title = "Borderless";
    props.width = 320;
    props.height = 200;
    props.backend = KE::RendererBackend::Software;
    KE::Window window(props, true);
    window.SetHitTest([&](int32_t x, int32_t y) {
        const Hit edge =
            KE::uiWindowEdgeAt(int32_t(window.GetWidth()), int32_t(window.GetHeight()), x, y, 6, 0);
        return edge != Hit::Normal ? edge : (y < 30 ? Hit::Drag : Hit::Normal);
    });
    SDL_Window* native = window.GetNativeWindow();
    const struct {
        SDL_Point at;
        SDL_HitTestResult result;
    } cases[] = {
        {{2, 2}, SDL_HITTEST_RESIZE_TOPLEFT},   {{160, 2}, SDL_HITTEST_RESIZE_TOP},
        {{160, 20}, SDL_HITTEST_DRAGGABLE},     {{160, 100}, SDL_HITTEST_NORMAL},
        {{318, 100}, SDL_HITTEST_RESIZE_RIGHT}, {{318, 198}, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KE::windowHitTestHook(native, &c.at, &window), c.result) << c.at.x << "," << c.at.y;

    KE::UIWindowResizer resizer;
    resizer.begin(Hit::ResizeBottomRight, {0, 0, 320, 200}, 318, 198);
    const KE::UIWindowRect grown = resizer.update(418, 248, 100, 100);
    window.SetSize(uint32_t(grown.w), uint32_t(grown.h));
    EXPECT_EQ(window.GetWidth(), 420u);
    EXPECT_EQ(window.GetHeight(), 250u);
    const SDL_Point newCorner{418, 248};
    EXPECT_EQ(KE::windowHitTestHook(native, &newCorner, &window), SDL_HITTEST_RESIZE_BOTTOMRIGHT);
}

} // namespace
