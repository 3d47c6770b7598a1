// Drawing the splash: gradient, accent bar, logo, texts, progress bar and
// frame, in pixels, and the BMP dump of each drawn frame.

#include "Application/SplashScreen.h"
#include "UIWidget/UIUtf8.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

namespace KE {

namespace {

uint8_t channel(float value)
{
    return uint8_t(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

void fill(SDL_Renderer* renderer, float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b)
{
    SDL_SetRenderDrawColor(renderer, r, g, b, 255);
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderFillRect(renderer, &rect);
}

// "splash.bmp" with counter 0 gives "splash0.bmp"; a name without an extension
// gets the counter appended. Only the file name's own dot counts, so a dot in
// a folder name never splits the path.
std::string dumpName(const std::string& value, int32_t counter)
{
    const size_t slash = value.find_last_of('/');
    const size_t dot = value.find_last_of('.');
    const std::string number = std::to_string(counter);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return value + number;
    return value.substr(0, dot) + number + value.substr(dot);
}

// Saves through "<name>.tmp" renamed over the target.
void dumpFrame(SDL_Renderer* renderer, const std::string& name)
{
    SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr);
    if (!surface)
        return;
    const std::string temp = name + ".tmp";
    std::error_code ec;
    if (SDL_SaveBMP(surface, temp.c_str()))
        std::filesystem::rename(temp, name, ec);
    else
        ec = std::make_error_code(std::errc::io_error);
    if (ec)
        std::filesystem::remove(temp, ec);
    SDL_DestroySurface(surface);
}

} // namespace

float SplashScreen::textWidth(const Face& face, const std::string& str) const
{
    float width = 0.0f;
    size_t offset = 0;
    while (offset < str.size()) {
        const BakedGlyph* glyph = face.font.glyph(uiUtf8Decode(str, offset));
        if (glyph)
            width += glyph->xadvance;
    }
    return width;
}

float SplashScreen::text(const Face& face, const std::string& str, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                         float x, float y)
{
    if (!face.texture || !renderer)
        return textWidth(face, str);
    SDL_SetTextureColorMod(face.texture, r, g, b);
    SDL_SetTextureAlphaMod(face.texture, a);
    float pen = x;
    size_t offset = 0;
    while (offset < str.size()) {
        const BakedGlyph* glyph = face.font.glyph(uiUtf8Decode(str, offset));
        if (!glyph)
            continue;
        const float w = glyph->x1 - glyph->x0;
        const float h = glyph->y1 - glyph->y0;
        if (w > 0.0f && h > 0.0f) {
            const SDL_FRect src{glyph->x0, glyph->y0, w, h};
            const SDL_FRect dst{pen + glyph->xoff, y + glyph->yoff, w, h};
            SDL_RenderTexture(renderer, face.texture, &src, &dst);
        }
        pen += glyph->xadvance;
    }
    SDL_SetTextureAlphaMod(face.texture, 255);
    return pen - x;
}

void SplashScreen::draw()
{
    if (!renderer)
        return;
    SDL_PumpEvents();
    const float W = scale * float(config.width);
    const float H = scale * float(config.height);
    const float m = 26.0f * scale;

    for (int i = 0; i < 64; ++i) {
        const float f = float(i) / 63.0f;
        fill(renderer, 0.0f, float(i) * H / 64.0f, W, H / 64.0f + 1.0f, channel(16 + 12 * f),
             channel(18 + 4 * f), channel(24 - 6 * f));
    }
    for (int j = 0; j < 48; ++j) {
        const float f = float(j) / 47.0f;
        fill(renderer, W * float(j) / 48.0f, 0.0f, W / 48.0f + 1.0f, 3.0f * scale, channel(234 - 28 * f),
             channel(194 - 70 * f), channel(78 - 42 * f));
    }

    float y = m;
    if (logo && logoWidth > 0 && logoHeight > 0) {
        const float s = std::min(scale * 320.0f / float(logoWidth), scale * 112.0f / float(logoHeight));
        const SDL_FRect dst{(W - float(logoWidth) * s) / 2.0f, y, float(logoWidth) * s,
                            float(logoHeight) * s};
        SDL_RenderTexture(renderer, logo, nullptr, &dst);
        y += float(logoHeight) * s + 22.0f * scale;
    }
    if (!config.title.empty()) {
        const float baseline = y + 17.0f * scale;
        text(titleFace, config.title, 240, 230, 206, 255, (W - textWidth(titleFace, config.title)) / 2.0f,
             baseline);
        y = baseline + 8.0f * scale;
    }
    if (!config.subtitle.empty())
        text(smallFace, config.subtitle, 150, 142, 126, 255,
             (W - textWidth(smallFace, config.subtitle)) / 2.0f, y + 12.0f * scale);

    const float barX = m;
    const float barY = H - 30.0f * scale;
    const float barWidth = W - 2.0f * m;
    const float barHeight = 4.0f * scale;
    if (!status.empty())
        text(smallFace, status, 234, 194, 78, 255, m, H - 42.0f * scale);
    fill(renderer, barX, barY, barWidth, barHeight, 40, 36, 30);
    if (progress > 0.0f) {
        const float P = barWidth * progress;
        for (int k = 0; k < 32; ++k) {
            const float f = float(k) / 31.0f;
            fill(renderer, m + float(k) * P / 32.0f, barY, P / 32.0f + 1.0f, barHeight, channel(206 + 28 * f),
                 channel(124 + 70 * f), channel(36 + 42 * f));
        }
    }
    const float b = std::max(scale, 1.0f);
    fill(renderer, 0.0f, H - b, W, b, 58, 50, 40);
    fill(renderer, 0.0f, 0.0f, b, H, 58, 50, 40);
    fill(renderer, W - b, 0.0f, b, H, 58, 50, 40);

    const char* dump = SDL_getenv("KE_SPLASH_DUMP");
    if (dump && *dump) {
        dumpFrame(renderer, dumpName(dump, dumpCounter));
        ++dumpCounter;
    }
    SDL_RenderPresent(renderer);
}

} // namespace KE
