// The scene UI's small built-in font atlas: printable ASCII of an embedded
// pixel font, baked by stb_truetype's simple baker.

#include "KestrixScene/UISystem.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstdint>
#include <limits>

// The embedded pixel font (Debian's fonts-proggy), see cmake/KestrixEmbedFont.cmake.
extern "C" {
__attribute__((visibility("hidden"))) extern const unsigned char ProggyClean_data[];
__attribute__((visibility("hidden"))) extern const unsigned char ProggyClean_data_end[];
}

namespace {

constexpr int kFirstChar = 32;
constexpr int kCharCount = 96;

// The baker places a glyph at x = 1 of a fresh row without checking that it
// fits the row; a glyph at least as wide as the atlas minus one would be
// drawn across the row's end. Such atlases cannot hold the font anyway.
bool everyGlyphFitsARow(const stbtt_fontinfo& info, float scale, int width)
{
    for (int c = kFirstChar; c < kFirstChar + kCharCount; ++c) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, stbtt_FindGlyphIndex(&info, c), scale, scale, &x0, &y0, &x1, &y1);
        if (1 + (x1 - x0) >= width)
            return false;
    }
    return true;
}

} // namespace

bool UISystem::buildFontAtlas(int width, int height, float pixelHeight, std::vector<uint8_t>& out)
{
    // stb_truetype indexes the bitmap with int arithmetic.
    if (width < 1 || height < 1 || int64_t(width) * height > std::numeric_limits<int>::max()) {
        out.clear();
        return false;
    }
    out.assign(size_t(width) * size_t(height), 0);
    stbtt_fontinfo info;
    const unsigned char* font = ProggyClean_data;
    if (ProggyClean_data_end - ProggyClean_data < 12 || !stbtt_InitFont(&info, font, 0))
        return false;
    if (!(pixelHeight > 0.0f) || !std::isfinite(pixelHeight) ||
        !everyGlyphFitsARow(info, stbtt_ScaleForPixelHeight(&info, pixelHeight), width))
        return false;
    stbtt_bakedchar placed[kCharCount];
    return stbtt_BakeFontBitmap(font, 0, pixelHeight, out.data(), width, height, kFirstChar, kCharCount,
                                placed) > 0;
}
