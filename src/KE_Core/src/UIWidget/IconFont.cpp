#include "UIWidget/IconFont.h"

#include "UIWidget/IconFontData.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

namespace {

using KE::IconFontData::IconEntry;

// The embedded font, opened on first use. Afterwards only read, so callers on
// any thread share it without a lock.
struct IconFont {
    stbtt_fontinfo info{};
    bool opened = false;
};

const IconFont& iconFont()
{
    static const IconFont font = [] {
        IconFont f;
        const unsigned char* data = KE::IconFontData::fontBegin();
        if (KE::IconFontData::fontSize() > 0) {
            const int offset = stbtt_GetFontOffsetForIndex(data, 0);
            f.opened = offset >= 0 && stbtt_InitFont(&f.info, data, offset) != 0;
        }
        return f;
    }();
    return font;
}

int glyphFor(const IconFont& font, uint32_t codepoint)
{
    return font.opened ? stbtt_FindGlyphIndex(&font.info, static_cast<int>(codepoint)) : 0;
}

} // namespace

namespace KE {

uint32_t uiIconCodepoint(std::string_view name)
{
    const IconEntry* begin = IconFontData::kIcons;
    const IconEntry* end = begin + IconFontData::kIconCount;
    const IconEntry* it = std::lower_bound(begin, end, name, [](const IconEntry& e, std::string_view key) {
        return std::string_view(e.name) < key;
    });
    if (it == end || std::string_view(it->name) != name)
        return 0;
    return glyphFor(iconFont(), it->codepoint) != 0 ? it->codepoint : 0;
}

const char* uiIconNameAt(size_t index)
{
    return index < IconFontData::kIconCount ? IconFontData::kIcons[index].name : "";
}

size_t uiIconCount()
{
    static const size_t count = [] {
        const IconFont& font = iconFont();
        return static_cast<size_t>(
            std::count_if(IconFontData::kIcons, IconFontData::kIcons + IconFontData::kIconCount,
                          [&](const IconEntry& e) { return glyphFor(font, e.codepoint) != 0; }));
    }();
    return count;
}

bool uiRasterizeIcon(const std::string& name, int size, std::vector<uint8_t>& out)
{
    const uint32_t codepoint = uiIconCodepoint(name);
    const IconFont& font = iconFont();
    if (size < 1 || codepoint == 0 || !font.opened)
        return false;

    const int glyph = glyphFor(font, codepoint);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &lineGap);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (ascent - descent <= 0 || !stbtt_GetGlyphBox(&font.info, glyph, &x0, &y0, &x1, &y1))
        return false;

    // The font's full height (ascent to descent) maps to 62% of the square.
    const float scale = static_cast<float>(size) * 0.62f / static_cast<float>(ascent - descent);
    const int width = static_cast<int>(std::ceil(x1 * scale) - std::floor(x0 * scale));
    const int height = static_cast<int>(std::ceil(-y0 * scale) - std::floor(-y1 * scale));
    if (width < 1 || height < 1)
        return false;

    std::vector<uint8_t> glyphBitmap(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    stbtt_MakeGlyphBitmap(&font.info, glyphBitmap.data(), width, height, width, scale, scale, glyph);

    const size_t side = static_cast<size_t>(size);
    out.assign(side * side, 0);
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;
    for (int row = 0; row < height; ++row) {
        const int y = top + row;
        if (y < 0 || y >= size)
            continue;
        const int firstCol = std::max(0, -left);
        const int lastCol = std::min(width, size - left);
        if (firstCol >= lastCol)
            continue;
        const uint8_t* src = glyphBitmap.data() + static_cast<size_t>(row) * width;
        std::copy(src + firstCol, src + lastCol,
                  out.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * side +
                                                       static_cast<size_t>(left + firstCol)));
    }
    return true;
}

} // namespace KE
