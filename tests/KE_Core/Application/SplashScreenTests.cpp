// The start-up splash drawn headless: size clamping, the dumped frames'
// pixels, the logo crop, status rules and the switches that keep it closed.

#include "AppHarness.h"
#include "Application/SplashScreen.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using KE::LogLevel;
using KE::Log::Cat;
using ke::test::ScopedEnv;

namespace {

using Rgb = std::array<int, 3>;

// A dumped BMP, read back as RGBA bytes.
class Image {
public:
    explicit Image(const fs::path& path)
    {
        SDL_Surface* loaded = SDL_LoadBMP(path.string().c_str());
        if (loaded) {
            surface = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_RGBA32);
            SDL_DestroySurface(loaded);
        }
    }
    ~Image()
    {
        if (surface)
            SDL_DestroySurface(surface);
    }
    bool ok() const { return surface != nullptr; }
    int width() const { return surface->w; }
    int height() const { return surface->h; }
    Rgb at(int x, int y) const
    {
        const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* surface = nullptr;
};

void expectNear(const Rgb& actual, const Rgb& expected, const char* what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[size_t(c)], expected[size_t(c)], 2) << what << ", channel " << c;
}

KE::SplashConfig enabledConfig()
{
    KE::SplashConfig config;
    config.enabled = true;
    return config;
}

void writePng(const fs::path& path, int width, int height, const std::function<uint8_t(int, int)>& alphaAt)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 200);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba[(size_t(y) * width + x) * 4 + 3] = alphaAt(x, y);
    ASSERT_TRUE(stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4));
}

// SDL's software renderer presenting through the video driver's own
// framebuffer: the same drawing calls without a GL driver, whose shader
// compiler deadlocks under the address sanitizer's slow unwinder.
class SplashScreenTest : public ::testing::Test {
protected:
    ScopedEnv renderDriver{"SDL_RENDER_DRIVER", "software"};
    ScopedEnv framebuffer{"SDL_FRAMEBUFFER_ACCELERATION", "0"};
};

TEST_F(SplashScreenTest, ClampsItsSizeAndDumpsEachDrawnFrame)
{
    ke::test::TempDir dir;
    ScopedEnv dump("KE_SPLASH_DUMP", (dir / "splash.bmp").string());
    ke::test::CaptureSink log;
    KE::SplashScreen splash;
    KE::SplashConfig config = enabledConfig();
    config.width = 100;
    config.height = 2000;
    ASSERT_TRUE(splash.open(config));
    int w = 0, h = 0;
    SDL_GetWindowSize(splash.nativeWindow(), &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 900);
    EXPECT_STREQ(SDL_GetWindowTitle(splash.nativeWindow()), "Kestrix Engine");
    ASSERT_EQ(splash.pixelScale(), 1.0f) << "the offscreen display has one pixel per point";
    EXPECT_EQ(splash.titleFont().font.pixelSize, 17.0f);
    EXPECT_EQ(splash.smallFont().font.pixelSize, 12.0f);
    EXPECT_EQ(log.count(Cat::Core, LogLevel::Info, "Splash: 200x900 points at 1.00x via 'software'"), 1);
    EXPECT_FALSE(splash.glRenderer);
    EXPECT_TRUE(fs::exists(dir / "splash0.bmp"));

    splash.setStatus("Loading", 0.5f);
    splash.close();
    EXPECT_FALSE(splash.isOpen());
    const Image image(dir / "splash1.bmp");
    ASSERT_TRUE(image.ok());
    ASSERT_EQ(image.width(), 200);
    ASSERT_EQ(image.height(), 900);
    EXPECT_FALSE(fs::exists(dir / "splash1.bmp.tmp"));

    // Colours from the drawing rules, each at a pixel only one band covers.
    expectNear(image.at(102, 1), {220, 158, 57}, "accent band 24");
    expectNear(image.at(10, 458), {22, 20, 21}, "background band 32");
    expectNear(image.at(137, 871), {40, 36, 30}, "empty progress track");
    expectNear(image.at(64, 871), {220, 160, 58}, "filled segment 16");
    expectNear(image.at(0, 458), {58, 50, 40}, "left frame");
    expectNear(image.at(199, 458), {58, 50, 40}, "right frame");
    expectNear(image.at(100, 899), {58, 50, 40}, "bottom frame");

    // The status line is drawn in its accent colour above the bar.
    int bright = 0;
    for (int y = 900 - 42 - 12; y <= 900 - 42; ++y)
        for (int x = 26; x < 90; ++x)
            bright += image.at(x, y)[0] > 150 ? 1 : 0;
    EXPECT_GT(bright, 10);
}

TEST_F(SplashScreenTest, StatusKeepsOrClampsProgressAndIsIgnoredWhileClosed)
{
    KE::SplashScreen splash;
    splash.setStatus("ignored", 0.5f);
    EXPECT_EQ(splash.statusText(), "");
    EXPECT_EQ(splash.progressValue(), 0.0f);

    ASSERT_TRUE(splash.open(enabledConfig()));
    EXPECT_FALSE(splash.open(enabledConfig())) << "already open";
    splash.setStatus("a", 1.7f);
    EXPECT_EQ(splash.progressValue(), 1.0f);
    splash.setStatus("b", 0.25f);
    splash.setStatus("c", -1.0f);
    EXPECT_EQ(splash.statusText(), "c");
    EXPECT_EQ(splash.progressValue(), 0.25f);

    // Widths: glyph advances added up; code points the face lacks count nothing.
    const auto& face = splash.smallFont();
    const float ab = splash.textWidth(face, "AB");
    EXPECT_FLOAT_EQ(ab, face.font.glyph('A')->xadvance + face.font.glyph('B')->xadvance);
    EXPECT_FLOAT_EQ(splash.textWidth(face, "A\xE4\xB8\xAD"
                                           "B"),
                    ab);
    EXPECT_FLOAT_EQ(splash.text(face, "AB", 255, 255, 255, 255, 5.0f, 20.0f), ab);
}

TEST_F(SplashScreenTest, LogoIsCroppedToItsVisiblePixels)
{
    ke::test::TempDir dir;
    writePng(dir / "logo.png", 8, 6,
             [](int x, int y) { return x >= 2 && x < 5 && y >= 1 && y < 3 ? 255 : 8; });
    writePng(dir / "clear.png", 4, 4, [](int, int) { return 8; });
    ke::test::CaptureSink log;

    KE::SplashConfig config = enabledConfig();
    config.title = "Game";
    config.imagePath = (dir / "logo.png").string();
    KE::SplashScreen splash;
    ASSERT_TRUE(splash.open(config));
    EXPECT_STREQ(SDL_GetWindowTitle(splash.nativeWindow()), "Game");
    EXPECT_TRUE(splash.hasLogo());
    EXPECT_EQ(splash.logoPixelWidth(), 3);
    EXPECT_EQ(splash.logoPixelHeight(), 2);
    splash.close();

    for (const fs::path& unusable : {dir / "clear.png", dir / "missing.png"}) {
        config.imagePath = unusable.string();
        ASSERT_TRUE(splash.open(config));
        EXPECT_FALSE(splash.hasLogo());
        EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info,
                            "Splash: no logo from '" + unusable.string() + "' — text only"));
        splash.close();
    }
}

TEST_F(SplashScreenTest, NoSplashSwitchAndDisabledConfigKeepItClosed)
{
    KE::SplashScreen splash;
    EXPECT_FALSE(splash.open(KE::SplashConfig{}));
    struct Case {
        const char* value;
        bool opens;
    };
    const Case cases[] = {{"0", true}, {"1", false}, {"05", true}, {"yes", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "KE_NO_SPLASH", c.value, true);
        ke::test::CaptureSink log;
        EXPECT_EQ(splash.open(enabledConfig()), c.opens);
        EXPECT_EQ(log.count("Splash: disabled by KE_NO_SPLASH"), c.opens ? 0 : 1);
        splash.close();
    }
}

// An application shown for real (not hidden) with its splash enabled.
class SplashApp : public TestApp {
public:
    using TestApp::TestApp;

protected:
    KE::ApplicationConfig GetConfig() const override
    {
        KE::ApplicationConfig config = TestApp::GetConfig();
        config.splash.enabled = true;
        config.splash.title = "Game";
        return config;
    }
};

TEST_F(SplashScreenTest, ApplicationShowsItDuringStartUpAndClosesItAfterOnInit)
{
    ke::test::TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    ScopedEnv configDir("KE_CONFIG_DIR", (dir / "config").string());
    ScopedEnv dump("KE_SPLASH_DUMP", (dir / "start.bmp").string());
    fs::create_directories(dir / "bin");
    ke::test::CaptureSink log;
    {
        SplashApp app((dir / "bin" / "Game").string());
        bool primaryHiddenDuringInit = false;
        app.onInit = [&](TestApp& a) {
            primaryHiddenDuringInit = SDL_GetWindowFlags(a.window->GetNativeWindow()) & SDL_WINDOW_HIDDEN;
        };
        app.onRender = [](TestApp& a, float) { a.Quit(); };
        EXPECT_EQ(runApp(app), 0);
        EXPECT_TRUE(primaryHiddenDuringInit) << "the primary window stays hidden behind the splash";
        EXPECT_EQ(app.frameCount, 1u);
    }
    // Opening, then "Opening window", "Initialising renderer", "Starting up" and "Ready".
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(fs::exists(dir / ("start" + std::to_string(i) + ".bmp"))) << i;
    EXPECT_FALSE(fs::exists(dir / "start5.bmp"));
    EXPECT_EQ(log.count(Cat::Core, LogLevel::Info, "Primary window shown as the main loop starts"), 1);
}

TEST(SplashScreen, HiddenModeKeepsItClosed)
{
    ScopedEnv hidden("KE_HIDDEN_WINDOW", "1");
    ke::test::CaptureSink log;
    KE::SplashScreen splash;
    EXPECT_FALSE(splash.open(enabledConfig()));
    EXPECT_FALSE(splash.isOpen());
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Splash: off in hidden mode"));
}

} // namespace
