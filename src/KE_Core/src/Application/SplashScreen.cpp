// Opening and closing the splash: its window, renderer, glyph faces and logo.

#include "Application/SplashScreen.h"

#include "Diagnostics/Log.h"
#include "UIWidget/UIFonts.h"
#include "Window/WindowEnvironment.h"

#include <SDL3/SDL.h>
#include <stb_image.h>

#include <algorithm>
#include <vector>

namespace KE {

namespace {

SDL_Texture* makeStaticTexture(SDL_Renderer* renderer, int32_t width, int32_t height, const uint8_t* rgba)
{
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture)
        return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba, width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    return texture;
}

void destroyTexture(SDL_Texture*& texture)
{
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
}

} // namespace

SplashScreen::~SplashScreen()
{
    close();
}

bool SplashScreen::open(const SplashConfig& cfg)
{
    if (!cfg.enabled || window)
        return false;
    const char* noSplash = SDL_getenv("KE_NO_SPLASH");
    if (noSplash && *noSplash && noSplash[0] != '0') {
        KE_LOG(Core, Info, "Splash: disabled by KE_NO_SPLASH");
        return false;
    }
    if (hiddenWindowRequested()) {
        KE_LOG(Core, Info, "Splash: off in hidden mode");
        return false;
    }
    config = cfg;
    config.width = std::clamp(config.width, 200, 1200);
    config.height = std::clamp(config.height, 120, 900);

    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        KE_LOG(Core, Info, "Splash: no video subsystem (%s) — starting without it", SDL_GetError());
        return false;
    }
    ownsVideo = true;
    const char* title = config.title.empty() ? "Kestrix Engine" : config.title.c_str();
    window = SDL_CreateWindow(title, config.width, config.height,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIGH_PIXEL_DENSITY |
                                  SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window) {
        KE_LOG(Core, Warning, "Splash: SDL_CreateWindow failed (%s) — starting without it", SDL_GetError());
        close();
        return false;
    }
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    renderer = SDL_CreateRenderer(window, nullptr);
    if (!renderer) {
        KE_LOG(Core, Warning, "Splash: SDL_CreateRenderer failed (%s) — starting without it", SDL_GetError());
        close();
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const char* rendererName = SDL_GetRendererName(renderer);
    const std::string name = rendererName ? rendererName : "";
    glRenderer = name.find("opengl") != std::string::npos || name.find("gles") != std::string::npos;

    int outputWidth = 0, outputHeight = 0;
    SDL_GetCurrentRenderOutputSize(renderer, &outputWidth, &outputHeight);
    scale = outputWidth < 1 || config.width < 1 ? 1.0f : float(outputWidth) / float(config.width);
    if (scale > 8.0f || scale < 0.25f)
        scale = 1.0f;
    makeFace(titleFace, 17.0f * scale);
    makeFace(smallFace, 12.0f * scale);
    if (!config.imagePath.empty())
        loadLogo(config.imagePath);

    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    draw();
    KE_LOG(Core, Info, "Splash: %dx%d points at %.2fx via '%s'", config.width, config.height, double(scale),
           rendererName ? rendererName : "?");
    return true;
}

void SplashScreen::loadLogo(const std::string& path)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (image) {
        // Crop to the pixels that are visible at all.
        int minX = width, minY = height, maxX = -1, maxY = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image[(size_t(y) * width + x) * 4 + 3] >= 9) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        if (maxX >= 0) {
            const int cropWidth = maxX - minX + 1;
            const int cropHeight = maxY - minY + 1;
            std::vector<uint8_t> cropped(size_t(cropWidth) * cropHeight * 4);
            for (int y = 0; y < cropHeight; ++y)
                std::copy_n(image + (size_t(minY + y) * width + minX) * 4, size_t(cropWidth) * 4,
                            cropped.data() + size_t(y) * cropWidth * 4);
            logo = makeStaticTexture(renderer, cropWidth, cropHeight, cropped.data());
            if (logo) {
                logoWidth = cropWidth;
                logoHeight = cropHeight;
            }
        }
        stbi_image_free(image);
    }
    if (!logo)
        KE_LOG(Core, Info, "Splash: no logo from '%s' — text only", path.c_str());
}

bool SplashScreen::makeFace(Face& face, float pixelSize)
{
    face.font = bakeDefaultUIFont(pixelSize, 512, 512);
    const BakedUIFont& font = face.font;
    if (!font.valid || font.pixels.empty() || !renderer)
        return false;
    std::vector<uint8_t> rgba(font.pixels.size() * 4, 255);
    for (size_t i = 0; i < font.pixels.size(); ++i)
        rgba[i * 4 + 3] = font.pixels[i];
    destroyTexture(face.texture);
    face.texture = makeStaticTexture(renderer, font.atlasWidth, font.atlasHeight, rgba.data());
    return face.texture != nullptr;
}

void SplashScreen::setStatus(const std::string& textValue, float value)
{
    if (!isOpen())
        return;
    status = textValue;
    if (value >= 0.0f)
        progress = std::min(value, 1.0f);
    draw();
}

void SplashScreen::close()
{
    destroyTexture(titleFace.texture);
    destroyTexture(smallFace.texture);
    destroyTexture(logo);
    logoWidth = logoHeight = 0;
    if (renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (ownsVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo = false;
    }
}

} // namespace KE
