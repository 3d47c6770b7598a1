#pragma once
// KE::SplashScreen — the small borderless start-up window shown while the
// application opens its main window, creates the renderer and runs OnInit.

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace KE {

struct SplashConfig {
    bool enabled = false;
    std::string title; // empty: window title "Kestrix Engine", no title line
    std::string subtitle;
    std::string imagePath; // logo image
    int32_t width = 520;   // points
    int32_t height = 268;
};

class SplashScreen {
public:
    SplashScreen() = default;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Shows the splash; false when it stays closed.
    bool open(const SplashConfig& config);
    // Does nothing while closed; a negative progress keeps the previous one.
    void setStatus(const std::string& text, float progress);
    void close();
    bool isOpen() const { return window != nullptr; }

    // The splash draws through an OpenGL-based SDL renderer, so closing it
    // leaves another GL context current.
    bool glRenderer = false;

private:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SplashConfig config;
    std::string status;
    float progress = 0.0f;
};

} // namespace KE
