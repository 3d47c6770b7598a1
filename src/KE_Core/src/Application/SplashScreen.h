#pragma once
// KE::SplashScreen — the small borderless start-up window shown while the
// application opens its main window, creates the renderer and runs OnInit.
// It draws with SDL's 2D renderer in its own window, on the main thread, and
// redraws only when its status changes: a dark gradient, an accent bar, an
// optional logo, title, subtitle, status line and progress bar. With
// KE_SPLASH_DUMP set, every drawn frame is also saved as a BMP file.

#include "UIWidget/UIFontBake.h"

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace KE {

struct SplashConfig {
    bool enabled = false;
    std::string title; // empty: window title "Kestrix Engine", no title line
    std::string subtitle;
    std::string imagePath; // logo image
    int32_t width = 520;   // points; clamped to 200..1200 when opened
    int32_t height = 268;  // clamped to 120..900
};

class SplashScreen {
public:
    // A baked glyph atlas and the texture made from it.
    struct Face {
        BakedUIFont font;
        SDL_Texture* texture = nullptr;
    };

    SplashScreen() = default;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Shows the splash; false when it stays closed (disabled, KE_NO_SPLASH,
    // hidden mode, or no video, window or renderer).
    bool open(const SplashConfig& config);
    // Does nothing while closed; a negative progress keeps the previous one,
    // a larger one than 1 stores 1. Redraws.
    void setStatus(const std::string& text, float progress);
    void draw();
    // Width of a UTF-8 string in a face, in pixels.
    float textWidth(const Face& face, const std::string& text) const;
    // Draws a string with its baseline at y; returns its width.
    float text(const Face& face, const std::string& str, uint8_t r, uint8_t g, uint8_t b, uint8_t a, float x,
               float y);
    bool makeFace(Face& face, float pixelSize);
    void close();
    bool isOpen() const { return window != nullptr; }

    // Read access for the application and for checks.
    const SplashConfig& configuration() const { return config; }
    const std::string& statusText() const { return status; }
    float progressValue() const { return progress; }
    float pixelScale() const { return scale; }
    SDL_Window* nativeWindow() const { return window; }
    bool hasLogo() const { return logo != nullptr; }
    int32_t logoPixelWidth() const { return logoWidth; }
    int32_t logoPixelHeight() const { return logoHeight; }
    const Face& titleFont() const { return titleFace; }
    const Face& smallFont() const { return smallFace; }

private:
    void loadLogo(const std::string& path);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* logo = nullptr;
    int32_t logoWidth = 0;
    int32_t logoHeight = 0;
    Face titleFace;
    Face smallFace;
    SplashConfig config;
    std::string status;
    float progress = 0.0f;
    float scale = 1.0f;
    int32_t dumpCounter = 0;

public:
    // The splash draws through an OpenGL-based SDL renderer, so closing it
    // leaves another GL context current.
    bool glRenderer = false;

private:
    bool ownsVideo = false;
};

} // namespace KE
