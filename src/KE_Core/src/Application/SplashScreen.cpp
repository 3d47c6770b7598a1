#include "Application/SplashScreen.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace KE {

SplashScreen::~SplashScreen()
{
    close();
}

bool SplashScreen::open(const SplashConfig& cfg)
{
    // Drawing is not available yet: the splash stays closed and start-up goes on without it.
    return false;
}

void SplashScreen::setStatus(const std::string& text, float value)
{
    if (!isOpen())
        return;
    status = text;
    if (value >= 0.0f)
        progress = std::min(value, 1.0f);
}

void SplashScreen::close()
{
    if (renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

} // namespace KE
