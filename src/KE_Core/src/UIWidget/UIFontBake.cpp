#include "UIWidget/UIFontBake.h"

// The shared library's stb_truetype was built with stb_rect_pack's rectangle
// type, so it is included first to give the rectangles the same layout.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace KE {

namespace {

constexpr int32_t kMaxAtlasSide = 4096;
constexpr int kPadding = 1; // empty pixels between neighbouring glyphs

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t be16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t tag(const char (&t)[5])
{
    return be32(reinterpret_cast<const uint8_t*>(t));
}

struct Table {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool found = false;
};

// Reads the table directory at `base`; "" when every table lies in the file.
std::string readDirectory(std::span<const uint8_t> file, uint64_t base, std::array<Table, 8>& tables,
                          const std::array<uint32_t, 8>& tags)
{
    const uint64_t size = file.size();
    if (base + 12 > size)
        return "the file is too short for a font header";
    const uint32_t version = be32(file.data() + base);
    if (version != 0x00010000u && version != tag("true") && version != tag("typ1") && version != tag("OTTO"))
        return "the file is not a TrueType or OpenType font";
    const uint64_t numTables = be16(file.data() + base + 4);
    if (base + 12 + numTables * 16 > size)
        return "the table directory reaches past the end of the file";
    for (uint64_t i = 0; i < numTables; ++i) {
        const uint8_t* record = file.data() + base + 12 + i * 16;
        const uint64_t offset = be32(record + 8);
        const uint64_t length = be32(record + 12);
        if (offset + length > size)
            return "a table reaches past the end of the file";
        for (size_t t = 0; t < tags.size(); ++t) {
            if (be32(record) == tags[t] && !tables[t].found)
                tables[t] = Table{offset, length, true};
        }
    }
    return "";
}

} // namespace

std::string checkUIFontFile(std::span<const uint8_t> file)
{
    if (file.empty())
        return "the font file is empty";
    const uint8_t* data = file.data();
    uint64_t base = 0;
    if (file.size() >= 4 && be32(data) == tag("ttcf")) {
        if (file.size() < 16 || be32(data + 8) == 0)
            return "the font collection has no font";
        base = be32(data + 12);
    }
    enum { Cmap, Head, Hhea, Hmtx, Maxp, Loca, Glyf, Cff, Count };
    const std::array<uint32_t, Count> tags = {tag("cmap"), tag("head"), tag("hhea"), tag("hmtx"),
                                              tag("maxp"), tag("loca"), tag("glyf"), tag("CFF ")};
    std::array<Table, Count> tables{};
    if (std::string problem = readDirectory(file, base, tables, tags); !problem.empty())
        return problem;
    if (!tables[Cmap].found || !tables[Head].found || !tables[Hhea].found || !tables[Hmtx].found)
        return "the font lacks one of the cmap, head, hhea and hmtx tables";
    if (tables[Head].length < 54 || tables[Hhea].length < 36)
        return "the head or hhea table is too short";
    const bool outlinesInGlyf = tables[Glyf].found;
    if (!outlinesInGlyf && !tables[Cff].found)
        return "the font has no glyph outlines";

    const uint64_t longMetrics = be16(data + tables[Hhea].offset + 34);
    uint64_t numGlyphs = longMetrics;
    if (tables[Maxp].found) {
        if (tables[Maxp].length < 6)
            return "the maxp table is too short";
        numGlyphs = be16(data + tables[Maxp].offset + 4);
    }
    if (longMetrics == 0 || longMetrics * 4 > tables[Hmtx].length ||
        (numGlyphs > longMetrics && longMetrics * 4 + (numGlyphs - longMetrics) * 2 > tables[Hmtx].length))
        return "the hmtx table is shorter than its glyph metrics";

    if (outlinesInGlyf) {
        if (!tables[Loca].found || !tables[Maxp].found)
            return "the font has glyph outlines but no loca or maxp table";
        const bool longOffsets = be16(data + tables[Head].offset + 50) != 0;
        const uint64_t entry = longOffsets ? 4 : 2;
        if ((numGlyphs + 1) * entry > tables[Loca].length)
            return "the loca table is shorter than its glyph count";
        const uint8_t* loca = data + tables[Loca].offset;
        uint64_t previous = 0;
        for (uint64_t g = 0; g <= numGlyphs; ++g) {
            const uint64_t at = longOffsets ? be32(loca + g * 4) : uint64_t(be16(loca + g * 2)) * 2;
            if (at > tables[Glyf].length || at < previous)
                return "a glyph of the loca table lies outside the glyf table";
            previous = at;
        }
    }

    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data, int(base)))
        return "stb_truetype cannot open the font";
    // The character map stb_truetype chose: its header must lie in the table.
    const uint64_t map = uint64_t(info.index_map);
    const uint64_t cmapEnd = tables[Cmap].offset + tables[Cmap].length;
    if (map < tables[Cmap].offset || map + 4 > cmapEnd)
        return "the character map lies outside the cmap table";
    const uint16_t format = be16(data + map);
    const uint64_t mapLength = (format == 12 || format == 13)
                                   ? (map + 8 <= cmapEnd ? be32(data + map + 4) : ~uint64_t(0))
                                   : be16(data + map + 2);
    if (map + mapLength > cmapEnd)
        return "the character map reaches past the cmap table";
    return "";
}

const BakedGlyph* BakedUIFont::glyph(uint32_t codepoint) const
{
    for (const BakedRange& range : ranges) {
        const int64_t distance = int64_t(codepoint) - range.firstCodepoint;
        if (distance < 0 || distance >= range.count)
            continue;
        const size_t index = size_t(range.firstGlyph) + size_t(distance);
        if (index >= glyphs.size())
            return nullptr;
        const BakedGlyph& g = glyphs[index];
        return (g.x1 > g.x0 || g.xadvance > 0.0f) ? &g : nullptr;
    }
    return nullptr;
}

namespace {

// Places the rectangles left to right in rows inside width x height: a
// rectangle that would pass the right edge starts a new row below the tallest
// one placed so far; the first that would pass the bottom edge ends placing.
void placeInRows(std::vector<stbrp_rect>& rects, int width, int height)
{
    int x = 0, y = 0, bottom = 0;
    size_t i = 0;
    for (; i < rects.size(); ++i) {
        stbrp_rect& r = rects[i];
        if (x + r.w > width) {
            x = 0;
            y = bottom;
        }
        if (y + r.h > height)
            break;
        r.x = x;
        r.y = y;
        r.was_packed = 1;
        x += r.w;
        bottom = std::max(bottom, y + r.h);
    }
    for (; i < rects.size(); ++i)
        rects[i].was_packed = 0;
}

bool openFont(std::span<const uint8_t> file, stbtt_fontinfo& info)
{
    if (!checkUIFontFile(file).empty())
        return false;
    const int offset = stbtt_GetFontOffsetForIndex(file.data(), 0);
    return offset >= 0 && stbtt_InitFont(&info, file.data(), offset) != 0;
}

bool packOnce(const stbtt_fontinfo& info, BakedUIFont& font, const std::vector<CpRange>& list)
{
    font.pixels.assign(size_t(font.atlasWidth) * size_t(font.atlasHeight), 0);
    font.glyphs.clear();
    font.ranges.clear();

    std::vector<std::vector<stbtt_packedchar>> chars(list.size());
    std::vector<stbtt_pack_range> packRanges(list.size());
    size_t total = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        chars[i].assign(size_t(std::max(list[i].count, 0)), stbtt_packedchar{});
        packRanges[i] = stbtt_pack_range{};
        packRanges[i].font_size = font.pixelSize;
        packRanges[i].first_unicode_codepoint_in_range = list[i].first;
        packRanges[i].num_chars = int(chars[i].size());
        packRanges[i].chardata_for_range = chars[i].data();
        total += chars[i].size();
    }
    stbtt_pack_context context;
    if (!stbtt_PackBegin(&context, font.pixels.data(), font.atlasWidth, font.atlasHeight, font.atlasWidth,
                         kPadding, nullptr))
        return false;
    stbtt_PackSetOversampling(&context, 1, 1);
    stbtt_PackSetSkipMissingCodepoints(&context, 1);

    std::vector<stbrp_rect> rects(total, stbrp_rect{});
    stbtt_PackFontRangesGatherRects(&context, &info, packRanges.data(), int(packRanges.size()), rects.data());
    // The padding sits left of and above each glyph inside its rectangle, so
    // the last padding column and row of the atlas stay outside every one.
    placeInRows(rects, font.atlasWidth - kPadding, font.atlasHeight - kPadding);
    // Only glyphs with a box count: code points the face lacks gather as
    // empty rectangles and draw nothing wherever they land.
    const bool allPlaced = std::all_of(
        rects.begin(), rects.end(), [](const stbrp_rect& r) { return r.was_packed || r.w == 0 || r.h == 0; });
    if (!allPlaced) {
        stbtt_PackEnd(&context);
        return false;
    }
    // Its answer also counts the skipped empty rectangles as failures, so the
    // judgement above is the one that holds.
    stbtt_PackFontRangesRenderIntoRects(&context, &info, packRanges.data(), int(packRanges.size()),
                                        rects.data());
    stbtt_PackEnd(&context);

    for (size_t i = 0; i < list.size(); ++i) {
        font.ranges.push_back(
            BakedRange{list[i].first, int32_t(chars[i].size()), int32_t(font.glyphs.size())});
        for (const stbtt_packedchar& c : chars[i])
            font.glyphs.push_back(
                BakedGlyph{float(c.x0), float(c.y0), float(c.x1), float(c.y1), c.xoff, c.yoff, c.xadvance});
    }
    return true;
}

std::vector<CpRange> uiFontRanges(uint32_t scriptMask)
{
    std::vector<CpRange> ranges = {{0x20, 95}, {0xA0, 96}, {0x100, 128}};
    if (scriptMask & 1u)
        ranges.push_back({0x370, 144}); // Greek and Coptic
    if (scriptMask & 2u)
        ranges.push_back({0x400, 256}); // Cyrillic
    ranges.push_back({0x2010, 24});     // dashes, quotation marks, daggers, bullet, ellipsis
    ranges.push_back({0x20AC, 1});      // euro sign
    return ranges;
}

void setAscent(const stbtt_fontinfo& info, BakedUIFont& font)
{
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const int16_t a = int16_t(ascent), d = int16_t(descent);
    font.ascent = a - d != 0 ? font.pixelSize / float(a - d) * float(a) : 0.0f;
}

} // namespace

bool bakeUIFontRanges(std::span<const uint8_t> file, BakedUIFont& font, const std::vector<CpRange>& ranges)
{
    stbtt_fontinfo info;
    if (!openFont(file, info)) {
        font.pixels.assign(size_t(std::max(font.atlasWidth, 0)) * size_t(std::max(font.atlasHeight, 0)), 0);
        font.glyphs.clear();
        font.ranges.clear();
        return false;
    }
    bool packed = false;
    for (int attempt = 0; attempt < 3 && !packed; ++attempt) {
        if (attempt > 0) {
            if (font.atlasWidth >= kMaxAtlasSide && font.atlasHeight >= kMaxAtlasSide)
                break;
            font.atlasWidth = std::min(font.atlasWidth * 2, kMaxAtlasSide);
            font.atlasHeight = std::min(font.atlasHeight * 2, kMaxAtlasSide);
        }
        packed = packOnce(info, font, ranges);
    }
    setAscent(info, font);
    return packed;
}

BakedUIFont bakeUIFont(std::span<const uint8_t> file, float pixelSize, int32_t width, int32_t height,
                       uint32_t scriptMask)
{
    BakedUIFont font;
    font.pixelSize = pixelSize;
    font.atlasWidth = width;
    font.atlasHeight = height;
    font.scripts = scriptMask;
    if (width < 1 || height < 1 || !(pixelSize > 0.0f))
        return font;
    font.valid = bakeUIFontRanges(file, font, uiFontRanges(scriptMask));
    if (!font.valid) {
        font.atlasWidth = width;
        font.atlasHeight = height;
        font.scripts = 0;
        stbtt_fontinfo info;
        font.valid = openFont(file, info) && packOnce(info, font, {{0x20, 95}});
    }
    return font;
}

} // namespace KE
