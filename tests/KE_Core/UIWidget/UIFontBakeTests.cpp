// Baking UI faces into glyph atlases: the ranges and slots, our own row
// placement, atlas growth and the ASCII fallback, determinism, and the check
// that refuses damaged font files before stb_truetype reads them.

#include "UIWidget/UIFontBake.h"
#include "UIWidget/UIFonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> boldBytes()
{
    const std::span<const uint8_t> face = KE::uiBoldFaceData();
    return {face.begin(), face.end()};
}

uint32_t readBe32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

void writeBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The directory record of a table, or npos.
size_t tableRecord(const std::vector<uint8_t>& font, const char* tag)
{
    const size_t count = (size_t(font[4]) << 8) | font[5];
    for (size_t i = 0; i < count; ++i) {
        if (std::memcmp(font.data() + 12 + i * 16, tag, 4) == 0)
            return 12 + i * 16;
    }
    return std::string::npos;
}

TEST(UIFontBake, LatinRangesBakeIntoSeparateBoxesInsideTheAtlas)
{
    const KE::BakedUIFont font = KE::bakeUIFont(KE::uiBoldFaceData(), 32.0f, 512, 512, 0);
    ASSERT_TRUE(font.valid);
    EXPECT_EQ(font.scripts, 0u);
    ASSERT_EQ(font.ranges.size(), 5u);
    const int32_t expected[][3] = {
        {0x20, 95, 0}, {0xA0, 96, 95}, {0x100, 128, 191}, {0x2010, 24, 319}, {0x20AC, 1, 343}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(font.ranges[i].firstCodepoint, expected[i][0]);
        EXPECT_EQ(font.ranges[i].count, expected[i][1]);
        EXPECT_EQ(font.ranges[i].firstGlyph, expected[i][2]);
    }
    EXPECT_EQ(font.glyphs.size(), 344u);
    EXPECT_GT(font.ascent, 0.0f);
    EXPECT_LT(font.ascent, 32.0f);

    const KE::BakedGlyph* a = font.glyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->x1, a->x0);
    EXPECT_LT(a->yoff, 0.0f) << "capitals stand above the baseline";
    const KE::BakedGlyph* space = font.glyph(' ');
    ASSERT_NE(space, nullptr) << "a space is present through its advance";
    EXPECT_EQ(space->x1, space->x0);
    EXPECT_GT(space->xadvance, 0.0f);
    EXPECT_EQ(font.glyph(0x4E2D), nullptr) << "outside every range";
    EXPECT_EQ(font.glyph(0x7F), nullptr);
    EXPECT_NE(font.glyph(0x20AC), nullptr);
    EXPECT_NE(font.glyph(0x2026), nullptr);

    // Boxes lie inside the atlas with a pixel of space between neighbours,
    // and every box carries coverage.
    std::vector<const KE::BakedGlyph*> boxes;
    for (const KE::BakedGlyph& g : font.glyphs) {
        if (g.x1 > g.x0 && g.y1 > g.y0)
            boxes.push_back(&g);
    }
    ASSERT_GT(boxes.size(), 300u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const KE::BakedGlyph& g = *boxes[i];
        ASSERT_GE(g.x0, 1.0f);
        ASSERT_GE(g.y0, 1.0f);
        ASSERT_LE(g.x1, float(font.atlasWidth - 1));
        ASSERT_LE(g.y1, float(font.atlasHeight - 1));
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const KE::BakedGlyph& h = *boxes[j];
            const bool apart = g.x1 + 1 <= h.x0 || h.x1 + 1 <= g.x0 || g.y1 + 1 <= h.y0 || h.y1 + 1 <= g.y0;
            ASSERT_TRUE(apart) << "glyph slots " << i << " and " << j << " touch";
        }
        uint32_t coverage = 0;
        for (int y = int(g.y0); y < int(g.y1); ++y)
            for (int x = int(g.x0); x < int(g.x1); ++x)
                coverage += font.pixels[size_t(y) * size_t(font.atlasWidth) + size_t(x)];
        EXPECT_GT(coverage, 0u) << "slot " << i;
    }
}

TEST(UIFontBake, SameArgumentsGiveByteIdenticalAtlases)
{
    const KE::BakedUIFont a = KE::bakeUIFont(KE::uiRegularFaceData(), 20.0f, 256, 256, 3);
    const KE::BakedUIFont b = KE::bakeUIFont(KE::uiRegularFaceData(), 20.0f, 256, 256, 3);
    ASSERT_TRUE(a.valid);
    EXPECT_EQ(a.scripts, 3u);
    EXPECT_EQ(a.ranges.size(), 7u);
    EXPECT_EQ(a.pixels, b.pixels);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    EXPECT_EQ(std::memcmp(a.glyphs.data(), b.glyphs.data(), a.glyphs.size() * sizeof(KE::BakedGlyph)), 0);
}

TEST(UIFontBake, AtlasDoublesUntilTheGlyphsFitAndFallsBackToAsciiAtTheLimit)
{
    const KE::BakedUIFont grown = KE::bakeUIFont(KE::uiBoldFaceData(), 12.0f, 64, 64, 0);
    ASSERT_TRUE(grown.valid);
    EXPECT_EQ(grown.atlasWidth, 256);
    EXPECT_EQ(grown.atlasHeight, 256);
    EXPECT_EQ(grown.pixels.size(), size_t(256) * 256);
    EXPECT_EQ(grown.glyphs.size(), 344u);

    // Greek and Cyrillic at 400 px do not fit even 4096 x 4096; printable
    // ASCII at the requested size does.
    const KE::BakedUIFont fallback = KE::bakeUIFont(KE::uiBoldFaceData(), 400.0f, 4096, 4096, 3);
    ASSERT_TRUE(fallback.valid);
    EXPECT_EQ(fallback.scripts, 0u);
    ASSERT_EQ(fallback.ranges.size(), 1u);
    EXPECT_EQ(fallback.ranges[0].firstCodepoint, 0x20);
    EXPECT_EQ(fallback.ranges[0].count, 95);
    EXPECT_EQ(fallback.atlasWidth, 4096);
    EXPECT_EQ(fallback.glyph(0xE9), nullptr);
}

TEST(UIFontBake, DamagedFontFilesAreRefusedBeforeBaking)
{
    const std::vector<uint8_t> good = boldBytes();
    ASSERT_EQ(KE::checkUIFontFile(good), "");

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not a font", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}});
    cases.push_back({"header only", {good.begin(), good.begin() + 12}});
    cases.push_back({"directory cut", {good.begin(), good.begin() + 40}});
    cases.push_back({"glyf cut short", {good.begin(), good.end() - 2000}});
    {
        std::vector<uint8_t> b = good;
        writeBe32(b, tableRecord(b, "glyf") + 8, uint32_t(b.size() - 10)); // offset near the end
        cases.push_back({"table past the end", b});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t cmap = tableRecord(b, "cmap");
        writeBe32(b, cmap + 12, 2); // a cmap too short for its encoding records
        cases.push_back({"cmap too short", b});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t loca = readBe32(b, tableRecord(b, "loca") + 8);
        const bool longOffsets = b[readBe32(b, tableRecord(b, "head") + 8) + 51] != 0;
        // A glyph offset far beyond the glyf table.
        if (longOffsets)
            writeBe32(b, loca + 40, 0x7FFFFFF0u);
        else
            b[loca + 20] = b[loca + 21] = 0xFF;
        cases.push_back({"loca beyond glyf", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size heap copy, so the address sanitizer sees any overread.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + 1]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        const std::span<const uint8_t> bytes(exact.get(), c.bytes.size());
        EXPECT_NE(KE::checkUIFontFile(bytes), "");
        const KE::BakedUIFont font = KE::bakeUIFont(bytes, 20.0f, 128, 128, 0);
        EXPECT_FALSE(font.valid);
        EXPECT_TRUE(font.glyphs.empty());
        EXPECT_EQ(font.glyph('A'), nullptr);
    }
}

TEST(UIFontBake, FontsCutAnywhereAreRefused)
{
    const std::vector<uint8_t> good = boldBytes();
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 37 + 1) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[cut + 1]);
        std::copy(good.begin(), good.begin() + ptrdiff_t(cut), exact.get());
        EXPECT_NE(KE::checkUIFontFile({exact.get(), cut}), "") << "cut at " << cut;
    }
}

} // namespace
