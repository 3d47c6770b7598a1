// Plain text layout: line strings and their wrapping, measuring, byte ranges
// for editing, and glyph emission — on a font with round metrics, and on the
// shared UI font over several scripts.

#include "UIWidget/UIFonts.h"
#include "UIWidget/UIText.h"
#include "UIWidget/UIUtf8.h"

#include "FakeUIFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(UITextLayout, LineStringsDropCarriageReturnsAndTheEmptyLastLine)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont();
    EXPECT_EQ(KE::layoutUITextLines(font, "a\r\nb\n", 10, 0, false), (Lines{"a", "b"}));
    EXPECT_EQ(KE::layoutUITextLines(font, "", 10, 100, true), (Lines{""}));
    EXPECT_EQ(KE::layoutUITextLines(font, "\n\n", 10, 0, false), (Lines{"", ""}));
    EXPECT_EQ(KE::layoutUITextLines(font, "a\r\nb\n", 0, 0, false), (Lines{"a\r\nb\n"})) << "size 0";
    KE::BakedUIFont invalid = font;
    invalid.valid = false;
    EXPECT_EQ(KE::layoutUITextLines(invalid, "a\nb", 10, 5, true), (Lines{"a\nb"}));
}

TEST(UITextLayout, WrappingSplitsWordsAtSpacesAndCutsWordsWiderThanTheBox)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont(); // every glyph 10 px at size 10
    const struct {
        std::string text;
        float maxWidth;
        Lines rows;
    } cases[] = {
        {"ab cd ef", 50, {"ab cd", "ef"}},  // the row drops the spaces it ends with
        {"ab  ", 40, {"ab  "}},             // a line that fits keeps its trailing spaces
        {"ab  ", 30, {"ab"}},               // a wrapped one loses them
        {"abcdef", 25, {"ab", "cd", "ef"}}, // whole code points, as many as fit
        {"W", 15, {"W"}},                   // one byte wider than the box stays whole
        {"ab W", 15, {"a", "b", "W"}},      //
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 15, {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}}, // never inside a character
        {"  ab cd", 40, {"  ab", "cd"}},         // leading spaces stay on the first row
        {"ab\tcd ef", 50, {"ab\tcd", "ef"}},     // tabs do not break words here
        {"abc de\nfg", 30, {"abc", "de", "fg"}}, //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KE::layoutUITextLines(font, c.text, 10, c.maxWidth, true), c.rows);
    }
    EXPECT_EQ(KE::layoutUITextLines(font, "ab cd ef", 10, 50, false), (Lines{"ab cd ef"})) << "wrap off";
}

TEST(UITextLayout, MeasuresTheWidestLineAndThePitchedHeight)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont();
    KE::UITextLayout layout;
    layout.lineSpacing = 1.15f;
    const glm::vec2 three = KE::measureUIText(font, "a\nbb\nc", 20, 0, layout);
    EXPECT_FLOAT_EQ(three.x, 40.0f);
    EXPECT_FLOAT_EQ(three.y, 20.0f + 2 * 23.0f);
    EXPECT_EQ(KE::measureUIText(font, "", 20, 0, layout), glm::vec2(0, 20));
    EXPECT_EQ(KE::measureUIText(font, "ab  ", 10, 0, layout), glm::vec2(40, 10)) << "trailing spaces count";
    EXPECT_EQ(KE::measureUIText(font, "abc", -1, 0, layout), glm::vec2(0, 0));
    layout.wrap = true;
    EXPECT_EQ(KE::measureUIText(font, "ab cd ef", 10, 50, layout), glm::vec2(50, 10 + 11.5f));
}

TEST(UITextLayout, LineRangesAndRowsForEditing)
{
    const std::vector<KE::UITextLineRange> lines = KE::uiTextLineRanges("ab\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].start, 0u);
    EXPECT_EQ(lines[0].end, 2u);
    EXPECT_EQ(lines[1].start, 4u);
    EXPECT_EQ(lines[1].end, 4u);
    EXPECT_EQ(KE::uiTextLineRanges("").size(), 1u);
    EXPECT_EQ(KE::uiTextLineRanges("a\r").front().end, 2u) << "a carriage return at the very end stays";

    const std::vector<KE::UITextVisualLine> rows = KE::uiTextVisualLines("ab\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].next, 4u);
    EXPECT_EQ(rows[1].next, 4u);
    EXPECT_TRUE(rows[0].hardBreak && rows[1].hardBreak);

    const std::vector<KE::UITextLineRange> two = KE::uiTextLineRanges("abc\ndef");
    EXPECT_EQ(KE::uiLineOfOffset(two, 3), 0u) << "an offset at a line's end belongs to it";
    EXPECT_EQ(KE::uiLineOfOffset(two, 4), 1u);
    EXPECT_EQ(KE::uiLineOfOffset(two, 99), 1u);
    EXPECT_EQ(KE::uiLineOfOffset({}, 5), 0u);
    const std::vector<KE::UITextVisualLine> vrows = KE::uiTextVisualLines("abc\ndef");
    EXPECT_EQ(KE::uiVisualLineOfOffset(vrows, 3), 0u);
    EXPECT_EQ(KE::uiVisualLineOfOffset(vrows, 4), 1u)
        << "an offset at a row's next belongs to the following row";
    EXPECT_EQ(KE::uiVisualLineOfOffset({}, 4), 0u);
}

TEST(UITextLayout, WrapRangesBreakAtBlanksAndCutLongWords)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont();
    struct Row {
        size_t start, end, next;
        bool hard;
    };
    const auto rowsOf = [&](const std::string& text, float maxWidth) {
        std::vector<Row> out;
        for (const KE::UITextVisualLine& r : KE::uiTextWrapRanges(font, text, 10, maxWidth))
            out.push_back({r.start, r.end, r.next, r.hardBreak});
        return out;
    };
    const auto same = [](const std::vector<Row>& a, const std::vector<Row>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].start != b[i].start || a[i].end != b[i].end || a[i].next != b[i].next ||
                a[i].hard != b[i].hard)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(same(rowsOf("hello world", 55), {{0, 5, 6, false}, {6, 11, 11, true}}));
    EXPECT_TRUE(same(rowsOf("ab\tcd", 25), {{0, 2, 3, false}, {3, 5, 5, true}})) << "tabs break rows";
    EXPECT_TRUE(same(rowsOf("abcde", 25), {{0, 2, 2, false}, {2, 4, 4, false}, {4, 5, 5, true}}));
    EXPECT_TRUE(same(rowsOf("W", 15), {{0, 1, 1, true}}));
    EXPECT_TRUE(same(rowsOf("\xC3\xA9\xC3\xA9", 15), {{0, 2, 2, false}, {2, 4, 4, true}}));
    EXPECT_TRUE(same(rowsOf("ab\ncd ef", 25), {{0, 2, 3, true}, {3, 5, 6, false}, {6, 8, 8, true}}));
    EXPECT_TRUE(same(rowsOf("hello world", 0), {{0, 11, 11, true}})) << "no width: the logical lines";
}

TEST(UITextLayout, GlyphQuadsAreAlignedInTheBoxAndCarryTheFontKey)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont();
    const glm::vec4 white(1, 1, 1, 1);
    std::vector<UIRenderObject> out;
    // Size 20 doubles the metrics: "ab" is 40 wide in a 100-wide box.
    KE::emitUITextGlyphs(font, 77, "ab", {100, 200}, {100, 40}, 20, white, 5, true, out);
    ASSERT_EQ(out.size(), 2u);
    const float baseline = 220.0f + 0.5f * 8.0f * 2.0f - 0.08f * 20.0f;
    const KE::BakedGlyph& a = *font.glyph('a');
    EXPECT_FLOAT_EQ(out[0].position.x, 130.0f + a.xoff * 2);
    EXPECT_FLOAT_EQ(out[0].position.y, baseline + a.yoff * 2);
    EXPECT_EQ(out[0].size, glm::vec2(16, 20));
    EXPECT_FLOAT_EQ(out[1].position.x, 150.0f + a.xoff * 2);
    const glm::vec4 uv(a.x0 / 200, a.y0 / 100, a.x1 / 200, a.y1 / 100);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[0].uvRect[i], uv[i]);
    for (const UIRenderObject& q : out) {
        EXPECT_EQ(q.kind, UIRenderObject::kGlyph);
        EXPECT_EQ(q.layer, 5);
        EXPECT_EQ(q.fontId, 77u);
        EXPECT_EQ(q.color, white);
        EXPECT_EQ(q.borderColor, glm::vec4(0, 0, 0, 1)) << "the rest keeps the defaults";
        EXPECT_EQ(q.gradientColor, glm::vec4(1, 1, 1, 1));
    }

    // Top and bottom alignment, right alignment, and nothing clipped: the
    // second line lies below a box one line high.
    KE::UITextLayout layout;
    layout.alignH = 2;
    layout.alignV = 0;
    layout.lineSpacing = 1.5f;
    out.clear();
    KE::emitUITextGlyphs(font, 0, "a\n\nbc", {0, 0}, {100, 10}, 10, white, 0, layout, out);
    ASSERT_EQ(out.size(), 3u) << "the empty line takes its place but emits nothing";
    const float blockHeight = 10 + 2 * 15;
    const float firstCentre = blockHeight / 2 - 15;
    EXPECT_FLOAT_EQ(out[0].position.x, 90 + 1);
    EXPECT_FLOAT_EQ(out[0].position.y, firstCentre + 4 - 0.8f - 8);
    EXPECT_FLOAT_EQ(out[1].position.x, 80 + 1);
    EXPECT_FLOAT_EQ(out[1].position.y, firstCentre + 30 + 4 - 0.8f - 8);
    layout.alignV = 2;
    out.clear();
    KE::emitUITextGlyphs(font, 0, "a", {0, 0}, {100, 50}, 10, white, 0, layout, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].position.y, 45 + 4 - 0.8f - 8);

    // A space gives a quad without size; absent glyphs give none.
    out.clear();
    KE::emitUITextGlyphs(font, 0,
                         "a \xE4\xB8\xAD"
                         "b",
                         {0, 0}, {100, 10}, 10, white, 0, false, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].size, glm::vec2(0, 0));
    EXPECT_FLOAT_EQ(out[2].position.x, 20 + 1) << "the missing character adds no advance";
    out.clear();
    KE::emitUITextGlyphs(font, 0, "", {0, 0}, {100, 10}, 10, white, 0, false, out);
    KE::emitUITextGlyphs(font, 0, "a", {0, 0}, {100, 10}, 0, white, 0, false, out);
    EXPECT_TRUE(out.empty());
}

// Latin with accents, Greek, Cyrillic and punctuation in the shared font with
// both extra scripts: every character is drawn, from inside the atlas, and a
// wrapped paragraph stays inside its box.
TEST(UITextLayout, SharedFontDrawsLatinGreekAndCyrillic)
{
    ASSERT_TRUE(KE::uiSetFontScripts(3));
    const KE::BakedUIFont& font = KE::sharedUIFont();
    ASSERT_TRUE(font.valid);
    const std::string samples[] = {
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln \xE2\x80\x94 \xC5\x81\xC3\xB3"
        "d\xC5\xBA", // German, Polish
        "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
        "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5", // Greek
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80 \xE2\x80\xA6 10 "
        "\xE2\x82\xAC", // Russian
    };
    for (const std::string& text : samples) {
        SCOPED_TRACE(text);
        size_t characters = 0;
        for (size_t at = 0; at < text.size(); ++characters)
            KE::uiUtf8Decode(text, at);
        std::vector<UIRenderObject> out;
        KE::emitUITextGlyphs(text, {0, 0}, {1000, 40}, 24, {1, 1, 1, 1}, 3, false, out);
        ASSERT_EQ(out.size(), characters);
        for (const UIRenderObject& q : out) {
            EXPECT_GE(q.uvRect.x, 0.0f);
            EXPECT_LE(q.uvRect.z, 1.0f);
            EXPECT_LE(q.uvRect.w, 1.0f);
            EXPECT_EQ(q.fontId, 0u);
        }

        KE::UITextLayout layout;
        layout.wrap = true;
        const float narrow = KE::measureUIText(text, 24, 0, layout).x * 0.6f;
        const std::vector<std::string> rows = KE::layoutUITextLines(font, text, 24, narrow, true);
        EXPECT_GE(rows.size(), 2u);
        for (const std::string& row : rows)
            EXPECT_LE(KE::measureUIText(row, 24, 0, KE::UITextLayout{}).x, narrow) << row;
    }
}

} // namespace
