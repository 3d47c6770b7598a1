#include "UIWidget/UIFontBake.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace KE {

namespace {

constexpr const char* kDefaultBoldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int32_t kMaxAtlasSide = 4096;

struct CodepointRange {
    uint32_t first;
    uint32_t count;
};

std::vector<CodepointRange> rangesFor(uint32_t scriptMask)
{
    std::vector<CodepointRange> ranges = {{0x20, 95}, {0xA0, 96}, {0x100, 128}};
    if (scriptMask & 1u)
        ranges.push_back({0x370, 144}); // Greek and Coptic
    if (scriptMask & 2u)
        ranges.push_back({0x400, 256}); // Cyrillic
    ranges.push_back({0x2010, 24});     // dashes, quotes, bullet, ellipsis
    ranges.push_back({0x20AC, 1});      // euro sign
    return ranges;
}

bool packOnce(const std::vector<uint8_t>& fontFile, BakedUIFont& font,
              const std::vector<CodepointRange>& list)
{
    font.pixels.assign(size_t(font.atlasWidth) * size_t(font.atlasHeight), 0);
    font.glyphs.clear();
    font.ranges.clear();
    const unsigned char* data = fontFile.data();
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&info, data, offset))
        return false;

    std::vector<std::vector<stbtt_packedchar>> chars(list.size());
    std::vector<stbtt_pack_range> packRanges(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        chars[i].resize(list[i].count);
        packRanges[i] = stbtt_pack_range{};
        packRanges[i].font_size = font.pixelSize;
        packRanges[i].first_unicode_codepoint_in_range = int(list[i].first);
        packRanges[i].num_chars = int(list[i].count);
        packRanges[i].chardata_for_range = chars[i].data();
    }
    stbtt_pack_context context;
    if (!stbtt_PackBegin(&context, font.pixels.data(), font.atlasWidth, font.atlasHeight, font.atlasWidth, 1,
                         nullptr))
        return false;
    stbtt_PackSetOversampling(&context, 1, 1);
    stbtt_PackSetSkipMissingCodepoints(&context, 1);
    const bool packed =
        stbtt_PackFontRanges(&context, data, 0, packRanges.data(), int(packRanges.size())) != 0;
    stbtt_PackEnd(&context);
    if (!packed) {
        std::fill(font.pixels.begin(), font.pixels.end(), 0);
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        font.ranges.push_back(BakedRange{list[i].first, list[i].count, uint32_t(font.glyphs.size())});
        for (const stbtt_packedchar& c : chars[i])
            font.glyphs.push_back(
                BakedGlyph{float(c.x0), float(c.y0), float(c.x1), float(c.y1), c.xoff, c.yoff, c.xadvance});
    }
    return true;
}

// Up to three attempts, doubling both sides (capped at 4096) after a failure.
bool bakeRanges(const std::vector<uint8_t>& fontFile, BakedUIFont& font,
                const std::vector<CodepointRange>& list)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (packOnce(fontFile, font, list))
            return true;
        if (font.atlasWidth >= kMaxAtlasSide && font.atlasHeight >= kMaxAtlasSide)
            return false;
        font.atlasWidth = std::min(font.atlasWidth * 2, kMaxAtlasSide);
        font.atlasHeight = std::min(font.atlasHeight * 2, kMaxAtlasSide);
    }
    return false;
}

const std::vector<uint8_t>& defaultBoldFace()
{
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(kDefaultBoldFace, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

} // namespace

const BakedGlyph* BakedUIFont::glyph(uint32_t codepoint) const
{
    for (const BakedRange& range : ranges) {
        if (codepoint >= range.firstCodepoint && codepoint - range.firstCodepoint < range.count) {
            const size_t index = size_t(range.firstGlyph) + (codepoint - range.firstCodepoint);
            return index < glyphs.size() ? &glyphs[index] : nullptr;
        }
    }
    return nullptr;
}

BakedUIFont bakeUIFont(const std::vector<uint8_t>& fontFile, float pixelSize, int32_t width, int32_t height,
                       uint32_t scriptMask)
{
    BakedUIFont font;
    font.pixelSize = pixelSize;
    font.atlasWidth = width;
    font.atlasHeight = height;
    font.scripts = scriptMask;
    if (fontFile.empty())
        return font;
    font.valid = bakeRanges(fontFile, font, rangesFor(scriptMask));
    if (!font.valid) {
        font.atlasWidth = width;
        font.atlasHeight = height;
        font.scripts = 0;
        font.valid = packOnce(fontFile, font, {{0x20, 95}});
    }
    return font;
}

BakedUIFont bakeDefaultUIFont(float pixelSize, int32_t width, int32_t height)
{
    return bakeUIFont(defaultBoldFace(), std::clamp(pixelSize, 6.0f, 256.0f), std::clamp(width, 64, 4096),
                      std::clamp(height, 64, 4096), 0);
}

uint32_t uiUtf8Decode(const std::string& text, size_t& offset)
{
    if (offset >= text.size()) {
        offset = text.size();
        return 0;
    }
    const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(text[i])); };
    const uint32_t lead = byte(offset);
    size_t length = 0;
    uint32_t codepoint = 0;
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codepoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codepoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codepoint = lead & 0x07;
    }
    if (length == 0 || offset + length > text.size()) {
        ++offset;
        return lead;
    }
    for (size_t i = 1; i < length; ++i) {
        const uint32_t next = byte(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return lead;
        }
        codepoint = (codepoint << 6) | (next & 0x3F);
    }
    offset += length;
    return codepoint;
}

} // namespace KE
