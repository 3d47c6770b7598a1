#include "LogCapture.h"
#include "TestSupport.h"
#include "Window/Window.h"
#include "Window/WindowHitTest.h"
#include "Window/WindowSizing.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

using KE::RendererBackend;
using ke::test::ScopedEnv;

namespace {

KE::WindowProps makeProps(RendererBackend backend, const char* title = "Test", uint32_t w = 320,
                          uint32_t h = 200)
{
    KE::WindowProps props;
    props.title = title;
    props.width = w;
    props.height = h;
    props.backend = backend;
    return props;
}

SDL_WindowFlags flagsOf(const KE::Window& window)
{
    return SDL_GetWindowFlags(window.GetNativeWindow());
}

// Runs a window constructor that must fail and returns the exception text.
template <typename Fn>
std::string constructionError(Fn&& construct)
{
    try {
        construct();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(RendererBackendName, NamesEveryBackendAndUnknownIds)
{
    EXPECT_STREQ(KE::rendererBackendName(RendererBackend::OpenGL), "OpenGL");
    EXPECT_STREQ(KE::rendererBackendName(RendererBackend::Vulkan), "Vulkan");
    EXPECT_STREQ(KE::rendererBackendName(RendererBackend::D3D11), "D3D11");
    EXPECT_STREQ(KE::rendererBackendName(RendererBackend::D3D12), "D3D12");
    EXPECT_STREQ(KE::rendererBackendName(RendererBackend::Metal), "Metal");
    EXPECT_STREQ(KE::rendererBackendName(RendererBackend::Software), "Software");
    EXPECT_STREQ(KE::rendererBackendName(static_cast<RendererBackend>(6)), "unknown");
    EXPECT_STREQ(KE::rendererBackendName(static_cast<RendererBackend>(255)), "unknown");
}

TEST(HostRendererBackend, MetalRunsOpenGLOffAppleSystemsAndOtherIdsPassThrough)
{
    for (int id : {0, 1, 2, 3, 5, 6, 255})
        EXPECT_EQ(KE::hostRendererBackend(static_cast<RendererBackend>(id)), static_cast<RendererBackend>(id))
            << id;
#ifdef __APPLE__
    EXPECT_EQ(KE::hostRendererBackend(RendererBackend::Metal), RendererBackend::Metal);
#else
    EXPECT_EQ(KE::hostRendererBackend(RendererBackend::Metal), RendererBackend::OpenGL);
#endif
}

TEST(ScaleWindowSizeForDisplay, ScalesRoundsAndLimitsToUsableBounds)
{
    struct Case {
        uint32_t w, h;
        float scale;
        int usableW, usableH;
        uint32_t expectW, expectH;
    };
    const Case cases[] = {
        {1280, 720, 2.0f, 3840, 2160, 2560, 1440},
        {1280, 720, 2.0f, 1920, 1080, 1920, 1080}, // limited by the usable bounds
        {1280, 720, 2.0f, 3000, 1000, 2560, 1000}, // each side on its own
        {1280, 720, 2.0f, 0, 0, 2560, 1440},       // no bounds known
        {1280, 720, 2.0f, 1920, -1, 2560, 1440},   // bounds without a positive size are ignored
        {1001, 333, 1.25f, 0, 0, 1251, 416},       // 1251.75 and 416.75 truncated after + 0.5
        {1002, 334, 1.25f, 0, 0, 1253, 418},       // 1252.5 + 0.5 rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale << " bounds "
                                        << c.usableW << "x" << c.usableH);
        const KE::WindowSize out = KE::scaleWindowSizeForDisplay({c.w, c.h}, c.scale, c.usableW, c.usableH);
        EXPECT_EQ(out.width, c.expectW);
        EXPECT_EQ(out.height, c.expectH);
    }
}

class WindowTest : public testing::Test {
protected:
    // Hidden mode unless a test says otherwise; the other switches must not leak in.
    std::optional<ScopedEnv> hiddenEnv{std::in_place, "KE_HIDDEN_WINDOW", "1"};
    ScopedEnv exitEnv{"KE_EXIT_AFTER_FRAMES", std::nullopt};
    ScopedEnv dumpEnv{"KE_DUMP_PATH", std::nullopt};
    ke::test::CaptureSink log;

    bool logged(KE::LogLevel level, const std::string& text) const
    {
        return log.count(KE::Log::Cat::Window, level, text) > 0;
    }
};

TEST_F(WindowTest, OpenGLPrimaryWindowOwnsACurrentContextAndSwaps)
{
    KE::Window window(makeProps(RendererBackend::OpenGL), true);

    ASSERT_NE(window.GetNativeWindow(), nullptr);
    ASSERT_NE(window.GetGLContext(), nullptr);
    EXPECT_EQ(window.GetBackend(), RendererBackend::OpenGL);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), window.GetGLContext());
    EXPECT_NE(window.GetWindowId(), 0u);
    EXPECT_EQ(SDL_GetWindowFromID(window.GetWindowId()), window.GetNativeWindow());
    const SDL_WindowFlags flags = flagsOf(window);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_HIGH_PIXEL_DENSITY);
    EXPECT_EQ(window.GetWidth(), 320u);
    EXPECT_EQ(window.GetHeight(), 200u);
    EXPECT_EQ(window.GetPixelWidth(), 320u);
    EXPECT_EQ(window.GetPixelHeight(), 200u);
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_GAMEPAD));

    EXPECT_TRUE(logged(KE::LogLevel::Info, "SDL 3."));
    EXPECT_TRUE(logged(KE::LogLevel::Info, "initialised, video driver 'offscreen'"));
    EXPECT_TRUE(logged(KE::LogLevel::Info, "Primary window created: 320x200 logical, 320x200 pixels, display "
                                           "scale 1.00, backend 0, vsync on, display '"));
    // The driver may grant more than the 4.1 asked for; the line reports what it granted.
    EXPECT_TRUE(logged(KE::LogLevel::Info, "OpenGL context created: 4."));

    SDL_ClearError();
    window.SwapBuffers();
    window.SetVSync(false);
    window.SetVSync(true);
    EXPECT_STREQ(SDL_GetError(), "");
    EXPECT_EQ(SDL_GL_GetCurrentContext(), window.GetGLContext());

    window.Shutdown();
    EXPECT_EQ(window.GetNativeWindow(), nullptr);
    EXPECT_EQ(window.GetGLContext(), nullptr);
    EXPECT_EQ(window.GetWindowId(), 0u);
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_EQ(log.count(KE::Log::Cat::Window, KE::LogLevel::Info, "Primary window destroyed"), 1);

    // Everything after shutdown does nothing, and a second shutdown is harmless.
    window.SetSize(640, 480);
    EXPECT_EQ(window.GetWidth(), 320u);
    EXPECT_FALSE(window.IsInBackground());
    EXPECT_FALSE(window.IsMaximized());
    window.SwapBuffers();
    window.Show();
    window.Shutdown();
    EXPECT_EQ(log.count(KE::Log::Cat::Window, KE::LogLevel::Info, "Primary window destroyed"), 1);
}

TEST_F(WindowTest, SoftwareWindowHasNoSurfaceAndNoContext)
{
    KE::Window window(makeProps(RendererBackend::Software), true);

    const SDL_WindowFlags flags = flagsOf(window);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(flags & (SDL_WINDOW_OPENGL | SDL_WINDOW_VULKAN | SDL_WINDOW_METAL));
    EXPECT_FALSE(flags & SDL_WINDOW_HIGH_PIXEL_DENSITY);
    EXPECT_EQ(window.GetGLContext(), nullptr);
    EXPECT_EQ(window.GetBackend(), RendererBackend::Software);
    EXPECT_TRUE(logged(KE::LogLevel::Info, "backend 5, vsync on"));
    EXPECT_FALSE(logged(KE::LogLevel::Info, "OpenGL context created"));

    // Any GL call on this window would leave an SDL error behind.
    SDL_ClearError();
    window.SwapBuffers();
    window.SetVSync(false);
    EXPECT_STREQ(SDL_GetError(), "");
}

TEST_F(WindowTest, FailedSdlInitThrowsAndLeavesSdlDown)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    const std::string error =
        constructionError([] { KE::Window window(makeProps(RendererBackend::Software), true); });
    EXPECT_EQ(error.rfind("SDL_Init failed: ", 0), 0u) << error;
    EXPECT_TRUE(logged(KE::LogLevel::Critical, "SDL_Init(VIDEO) failed: "));
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(WindowTest, FailedWindowCreationThrowsAndShutsSdlDown)
{
#ifdef __APPLE__
    GTEST_SKIP() << "Metal windows can be created here";
#endif
    // Without Metal support SDL refuses a Metal window.
    const std::string error =
        constructionError([] { KE::Window window(makeProps(RendererBackend::Metal, "Mtl"), true); });
    EXPECT_EQ(error.rfind("SDL_CreateWindow failed: ", 0), 0u) << error;
    EXPECT_TRUE(logged(KE::LogLevel::Critical, "SDL_CreateWindow('Mtl', 320x200, flags 0x"));
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(WindowTest, FailedGLContextThrowsAndReleasesTheWindow)
{
    // A driver capped below 4.1 cannot give the context the window asks for.
    ScopedEnv cap("MESA_GL_VERSION_OVERRIDE", "3.3");
    const std::string error =
        constructionError([] { KE::Window window(makeProps(RendererBackend::OpenGL), true); });
    EXPECT_EQ(error.rfind("SDL_GL_CreateContext failed: ", 0), 0u) << error;
    EXPECT_TRUE(logged(KE::LogLevel::Warning, "SDL_GL_CreateContext(GL 4.1 core) failed: "));
    EXPECT_TRUE(
        logged(KE::LogLevel::Critical,
               "SDL_GL_CreateContext failed for every requested version (GL 4.1 down to 4.1 core): "));
    EXPECT_EQ(log.count(KE::Log::Cat::Window, KE::LogLevel::Info, "Primary window destroyed"), 1);
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

SDL_Event windowEvent(SDL_EventType type, KE::WindowHandle id, int32_t data1 = 0, int32_t data2 = 0)
{
    SDL_Event e{};
    e.type = type;
    e.window.windowID = id;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

class WindowEventsTest : public WindowTest {
protected:
    void SetUp() override
    {
        primary.emplace(makeProps(RendererBackend::Software, "Primary"), true);
        secondary.emplace(makeProps(RendererBackend::Software, "Secondary", 160, 120), false);
        primary->eventCallback = [this](const SDL_Event& e) { seen.push_back(e); };
        primary->PollEvents(); // drop what window creation queued
        seen.clear();
    }
    void push(SDL_Event e) { ASSERT_TRUE(SDL_PushEvent(&e)) << SDL_GetError(); }
    int seenCount(uint32_t type, KE::WindowHandle id) const
    {
        int n = 0;
        for (const SDL_Event& e : seen)
            n += e.type == type && e.window.windowID == id;
        return n;
    }

    std::optional<KE::Window> primary;
    std::optional<KE::Window> secondary;
    std::vector<SDL_Event> seen;
};

TEST_F(WindowEventsTest, TracksOwnSizesAndForwardsEveryEvent)
{
    const KE::WindowHandle self = primary->GetWindowId();
    const KE::WindowHandle other = secondary->GetWindowId();
    ASSERT_NE(self, other);

    push(windowEvent(SDL_EVENT_WINDOW_RESIZED, self, 400, 300));
    push(windowEvent(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, self, 800, 600));
    push(windowEvent(SDL_EVENT_WINDOW_RESIZED, other, 111, 222));
    push(windowEvent(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, other, 333, 444));
    push(windowEvent(SDL_EVENT_WINDOW_CLOSE_REQUESTED, other));
    push(windowEvent(SDL_EVENT_WINDOW_RESIZED, self, 0, 999)); // not both positive: ignored
    primary->PollEvents();

    EXPECT_EQ(primary->GetWidth(), 400u);
    EXPECT_EQ(primary->GetHeight(), 300u);
    EXPECT_EQ(primary->GetPixelWidth(), 800u);
    EXPECT_EQ(primary->GetPixelHeight(), 600u);
    EXPECT_FALSE(primary->ShouldClose());
    // The secondary window only changes through SetSize.
    EXPECT_EQ(secondary->GetWidth(), 160u);
    EXPECT_EQ(secondary->GetPixelHeight(), 120u);
    // Events of the other window are not filtered.
    EXPECT_EQ(seenCount(SDL_EVENT_WINDOW_RESIZED, other), 1);
    EXPECT_EQ(seenCount(SDL_EVENT_WINDOW_CLOSE_REQUESTED, other), 1);
    EXPECT_EQ(seenCount(SDL_EVENT_WINDOW_RESIZED, self), 2);
    EXPECT_GE(seen.size(), 6u);
    EXPECT_EQ(primary->GetEventsLastPoll(), seen.size());
    EXPECT_FALSE(SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST));

    push(windowEvent(SDL_EVENT_WINDOW_CLOSE_REQUESTED, self));
    primary->PollEvents();
    EXPECT_TRUE(primary->ShouldClose());
    EXPECT_EQ(seenCount(SDL_EVENT_WINDOW_CLOSE_REQUESTED, self), 1);

    // Nothing queued: an empty poll dispatches nothing.
    primary->PollEvents();
    EXPECT_EQ(primary->GetEventsLastPoll(), 0u);
}

TEST_F(WindowEventsTest, QuitEventClosesAndWaitLeavesTheEventQueued)
{
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    push(quit);
    EXPECT_TRUE(KE::Window::WaitForEvent(1000)); // returns as soon as it sees the event
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT));
    primary->PollEvents();
    EXPECT_TRUE(primary->ShouldClose());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, SDL_EVENT_QUIT);
    EXPECT_FALSE(KE::Window::WaitForEvent(1));
}

TEST_F(WindowEventsTest, SetSizeStoresLogicalAndPixelSize)
{
    secondary->SetSize(500, 350);
    EXPECT_EQ(secondary->GetWidth(), 500u);
    EXPECT_EQ(secondary->GetHeight(), 350u);
    EXPECT_EQ(secondary->GetPixelWidth(), 500u);
    EXPECT_EQ(secondary->GetPixelHeight(), 350u);
    int w = 0, h = 0;
    SDL_GetWindowSize(secondary->GetNativeWindow(), &w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 350);

    // A secondary window never quits SDL.
    secondary->Shutdown();
    EXPECT_TRUE(logged(KE::LogLevel::Info, "Secondary window destroyed"));
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(WindowEventsTest, HitTestHookAnswersFromTheInstalledFunction)
{
    KE::Window& window = *primary;
    SDL_Window* native = window.GetNativeWindow();
    const SDL_Point title{5, 10}, body{5, 100};
    EXPECT_EQ(KE::windowHitTestHook(native, &title, &window), SDL_HITTEST_NORMAL); // none installed

    std::vector<std::pair<int32_t, int32_t>> asked;
    window.SetHitTest([&](int32_t x, int32_t y) {
        asked.emplace_back(x, y);
        if (x < 3)
            return KE::UIWindowHit::ResizeLeft;
        return y < 30 ? KE::UIWindowHit::Drag : KE::UIWindowHit::Normal;
    });
    EXPECT_EQ(KE::windowHitTestHook(native, &title, &window), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(KE::windowHitTestHook(native, &body, &window), SDL_HITTEST_NORMAL);
    const SDL_Point edge{1, 100};
    EXPECT_EQ(KE::windowHitTestHook(native, &edge, &window), SDL_HITTEST_RESIZE_LEFT);
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{5, 10}, {5, 100}, {1, 100}}));
    // A missing point or window is a normal point, without asking the function.
    EXPECT_EQ(KE::windowHitTestHook(native, nullptr, &window), SDL_HITTEST_NORMAL);
    EXPECT_EQ(KE::windowHitTestHook(nullptr, &title, &window), SDL_HITTEST_NORMAL);
    EXPECT_EQ(asked.size(), 3u);

    window.SetHitTest({});
    EXPECT_EQ(KE::windowHitTestHook(native, &title, &window), SDL_HITTEST_NORMAL);
}

TEST_F(WindowTest, HiddenModeCreatesHiddenWindowsThatShowDoesNotReveal)
{
    KE::Window window(makeProps(RendererBackend::Software), true);
    KE::Window second(makeProps(RendererBackend::Software), false);
    for (KE::Window* w : {&window, &second}) {
        EXPECT_TRUE(flagsOf(*w) & SDL_WINDOW_HIDDEN);
        w->Show();
        EXPECT_TRUE(flagsOf(*w) & SDL_WINDOW_HIDDEN);
        EXPECT_TRUE(w->IsInBackground());
    }
}

TEST_F(WindowTest, OutsideHiddenModeShowRevealsAWindowCreatedHidden)
{
    hiddenEnv.emplace("KE_HIDDEN_WINDOW", "0");
    KE::WindowProps props = makeProps(RendererBackend::Software);
    KE::Window visible(props, true);
    EXPECT_FALSE(flagsOf(visible) & SDL_WINDOW_HIDDEN);

    props.hidden = true;
    KE::Window window(props, false);
    EXPECT_TRUE(flagsOf(window) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(window.IsInBackground());
    window.Show();
    EXPECT_FALSE(flagsOf(window) & SDL_WINDOW_HIDDEN);
    EXPECT_FALSE(window.IsInBackground());
}

TEST_F(WindowTest, PlacementCallbackRunsOnlyForThePrimaryWindow)
{
    int calls = 0;
    KE::WindowProps props = makeProps(RendererBackend::Software, "Asked");
    props.onPlacement = [&](KE::WindowProps& p) {
        ++calls;
        p.title = "Placed";
        p.width = 500;
        p.height = 400;
        p.hasPlacement = true;
        p.hasPosition = true;
        p.x = 100;
        p.y = 50;
    };
    KE::Window window(props, true);
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetNativeWindow()), "Placed");
    EXPECT_EQ(window.GetWidth(), 500u);
    EXPECT_EQ(window.GetHeight(), 400u);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window.GetNativeWindow(), &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    KE::Window second(props, false);
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(SDL_GetWindowTitle(second.GetNativeWindow()), "Asked");
    EXPECT_EQ(second.GetWidth(), 320u);
    EXPECT_TRUE(logged(KE::LogLevel::Info, "Secondary window created: 320x200 logical"));
}

} // namespace
