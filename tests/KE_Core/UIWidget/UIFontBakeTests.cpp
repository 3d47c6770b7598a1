// Glyph atlas baking of the built-in face and UTF-8 decoding.

#include "UIWidget/UIFontBake.h"

#include <gtest/gtest.h>

namespace {

TEST(UIFontBake, DefaultFaceBakesTheLatinRangesAndClampsItsSizes)
{
    const KE::BakedUIFont font = KE::bakeDefaultUIFont(2.0f, 10, 100000);
    ASSERT_TRUE(font.valid);
    EXPECT_EQ(font.pixelSize, 6.0f);
    EXPECT_EQ(font.atlasWidth, 64);
    EXPECT_EQ(font.atlasHeight, 4096);
    EXPECT_EQ(font.pixels.size(), size_t(64) * 4096);

    const KE::BakedUIFont big = KE::bakeDefaultUIFont(34.0f, 512, 512);
    ASSERT_TRUE(big.valid);
    ASSERT_EQ(big.ranges.size(), 5u);
    EXPECT_EQ(big.ranges.front().firstCodepoint, 0x20u);
    EXPECT_EQ(big.ranges.back().firstCodepoint, 0x20ACu);
    EXPECT_EQ(big.glyphs.size(), size_t(95 + 96 + 128 + 24 + 1));
    const KE::BakedGlyph* a = big.glyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->x1, a->x0);
    EXPECT_GT(a->advance, 10.0f);
    EXPECT_LT(a->yoff, 0.0f) << "glyphs sit above the baseline";
    const KE::BakedGlyph* space = big.glyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->x1, space->x0);
    EXPECT_GT(space->advance, 0.0f);
    EXPECT_EQ(big.glyph(0x4E2D), nullptr);
    EXPECT_NE(big.glyph(0x20AC), nullptr);

    EXPECT_FALSE(KE::bakeUIFont({}, 20.0f, 256, 256, 0).valid);
    EXPECT_FALSE(KE::bakeUIFont({1, 2, 3, 4}, 20.0f, 256, 256, 0).valid);
}

TEST(UIFontBake, Utf8DecodeTakesWholeSequencesAndSingleBytesOtherwise)
{
    struct Case {
        std::string text;
        size_t offset;
        uint32_t codepoint;
        size_t next;
    };
    const Case cases[] = {
        {"A", 0, 'A', 1},
        {"\xC3\xA4", 0, 0xE4, 2},             // ä
        {"\xE2\x82\xAC", 0, 0x20AC, 3},       // €
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},  // emoji
        {"\xE2\x82", 0, 0xE2, 1},             // truncated
        {"\xC3\x41", 0, 0xC3, 1},             // not a continuation
        {"\x80", 0, 0x80, 1},                 // stray continuation
        {"\xF8\x80\x80\x80\x80", 0, 0xF8, 1}, // no such lead
        {"ab", 2, 0, 2},                      // at the end
        {"ab", 7, 0, 2},                      // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t offset = c.offset;
        EXPECT_EQ(KE::uiUtf8Decode(c.text, offset), c.codepoint);
        EXPECT_EQ(offset, c.next);
    }
}

} // namespace
