// Rich text: the markup grammar and its runs, layout into pieces with
// wrapping and alignment, emission with run colours and engine faces, and
// link lookup.

#include "UIWidget/IconFont.h"
#include "UIWidget/UIFonts.h"
#include "UIWidget/UIRichText.h"

#include "FakeUIFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RunSpec {
    size_t start, end;
    std::string color;
    float scale;
    std::string link;
    KE::UIFontFace face;
};

void expectRuns(const KE::UIRichText& rich, const std::vector<RunSpec>& runs)
{
    ASSERT_EQ(rich.runs.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rich.runs[i].start, runs[i].start);
        EXPECT_EQ(rich.runs[i].end, runs[i].end);
        EXPECT_EQ(rich.runs[i].color, runs[i].color);
        EXPECT_FLOAT_EQ(rich.runs[i].scale, runs[i].scale);
        EXPECT_EQ(rich.runs[i].link, runs[i].link);
        EXPECT_EQ(rich.runs[i].face, runs[i].face);
    }
}

constexpr KE::UIFontFace kDefault = KE::UIFontFace::Default;
constexpr KE::UIFontFace kBold = KE::UIFontFace::Bold;
constexpr KE::UIFontFace kIcons = KE::UIFontFace::Icons;

TEST(UIRichText, ParsesColours)
{
    glm::vec4 c(9, 9, 9, 9);
    ASSERT_TRUE(KE::uiParseRichColor("#FF8000", c));
    EXPECT_EQ(c, glm::vec4(1, 128 / 255.0f, 0, 1));
    ASSERT_TRUE(KE::uiParseRichColor("#00ff0080", c));
    EXPECT_EQ(c, glm::vec4(0, 1, 0, 128 / 255.0f));
    for (const char* bad : {"red", "#ff80", "#ff800", "ff8000", "#ff80000", "#gg8000", "#ff8000ff00", ""}) {
        glm::vec4 kept(9, 9, 9, 9);
        EXPECT_FALSE(KE::uiParseRichColor(bad, kept)) << bad;
        EXPECT_EQ(kept, glm::vec4(9, 9, 9, 9));
    }
}

TEST(UIRichText, MarkupGrammarKeepsWhatItDoesNotAcceptAsText)
{
    const struct {
        std::string markup;
        std::string text;
    } cases[] = {
        {"a<<b", "a<b"},
        {"</>", "</>"},                   // nothing open
        {"<color=red>x", "<color=red>x"}, // a colour word, not "#" and digits
        {"<size=0>x", "<size=0>x"},
        {"<size=100>x", "<size=100>x"},
        {"<size=big>x", "<size=big>x"},
        {"<icon=no_such_icon>", "<icon=no_such_icon>"},
        {"<b>x</b>", "x</b>"}, // a closing tag carries no name
        {"<B>x", "<B>x"},      // names are case-sensitive
        {"<>x", "<>x"},
        {"<=v>", "<=v>"},
        {"<link=>", "<link=>"},
        {"a < b", "a < b"},
        {"<b", "<b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const KE::UIRichText rich = KE::uiParseRichText(c.markup);
        EXPECT_EQ(rich.text, c.text);
        if (!rich.text.empty()) {
            ASSERT_FALSE(rich.runs.empty());
            EXPECT_EQ(rich.runs.front().start, 0u);
            EXPECT_EQ(rich.runs.back().end, rich.text.size());
        }
    }
    expectRuns(KE::uiParseRichText("a<<b"), {{0, 3, "", 1, "", kDefault}});
    EXPECT_TRUE(KE::uiParseRichText("").runs.empty());
}

TEST(UIRichText, TagsOpenScopesThatRunsInherit)
{
    expectRuns(KE::uiParseRichText("<b>x</>y"), {{0, 1, "", 1, "", kBold}, {1, 2, "", 1, "", kDefault}});
    expectRuns(KE::uiParseRichText("<size=1.5>x"), {{0, 1, "", 1.5f, "", kDefault}});
    expectRuns(KE::uiParseRichText("a<color=#ff0000>b<b>c</>d</>e"), {{0, 1, "", 1, "", kDefault},
                                                                      {1, 2, "#ff0000", 1, "", kDefault},
                                                                      {2, 3, "#ff0000", 1, "", kBold},
                                                                      {3, 4, "#ff0000", 1, "", kDefault},
                                                                      {4, 5, "", 1, "", kDefault}});
    const KE::UIRichText linked = KE::uiParseRichText("<link=go><b>x");
    EXPECT_TRUE(linked.hasLinks);
    expectRuns(linked, {{0, 1, "", 1, "go", kBold}});
    EXPECT_FALSE(KE::uiParseRichText("<b>x</>").hasLinks);

    // An icon: three bytes of its code point in a run of its own that takes
    // the innermost scope's colour, and opens no scope.
    const KE::UIRichText icon = KE::uiParseRichText("<color=#ff8800>a<icon=home>b</>c");
    EXPECT_EQ(icon.text, "a\xEE\xA2\x8A"
                         "bc");
    expectRuns(icon, {{0, 1, "#ff8800", 1, "", kDefault},
                      {1, 4, "#ff8800", 1, "", kIcons},
                      {4, 5, "#ff8800", 1, "", kDefault},
                      {5, 6, "", 1, "", kDefault}});
}

TEST(UIRichText, LayoutWrapsAtSpacesAndSplitsPiecesAtRunChanges)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont(); // 10 px per glyph at size 10
    const KE::UIRichText rich = KE::uiParseRichText("ab <b>cd ef</>gh");
    KE::UITextLayout layout;
    layout.wrap = true;
    layout.alignH = 0;
    layout.alignV = 0;
    layout.lineSpacing = 1.0f;
    // The box holds six characters: "ab cd " breaks after the space before "ef".
    const KE::UIRichLayout laid = KE::uiLayoutRichText(font, rich, {10, 20}, {60, 100}, 10, layout, 5);
    ASSERT_EQ(laid.pieces.size(), 4u);
    const struct {
        size_t run, start, end;
        int32_t line;
        float x, width;
    } expected[] = {{0, 0, 3, 0, 10, 30}, {1, 3, 6, 0, 40, 30}, {1, 6, 8, 1, 10, 20}, {2, 8, 10, 1, 30, 20}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const KE::UIRichPiece& p = laid.pieces[i];
        EXPECT_EQ(p.runIndex, expected[i].run);
        EXPECT_EQ(p.start, expected[i].start);
        EXPECT_EQ(p.end, expected[i].end);
        EXPECT_EQ(p.line, expected[i].line);
        EXPECT_FLOAT_EQ(p.x, expected[i].x);
        EXPECT_FLOAT_EQ(p.width, expected[i].width);
        EXPECT_FLOAT_EQ(p.size, 10.0f);
        EXPECT_FLOAT_EQ(p.lineHeight, 10.0f);
        EXPECT_FLOAT_EQ(p.top, 20.0f + 10.0f * float(p.line));
        EXPECT_FLOAT_EQ(p.baseline, p.top + 5.0f + 4.0f - 0.8f);
    }
    EXPECT_EQ(laid.pieces[1].face, uint8_t(KE::UIFontFace::Bold));
    EXPECT_FLOAT_EQ(laid.width, 50.0f) << "the first line without its trailing space";
    EXPECT_FLOAT_EQ(laid.height, 20.0f);

    // A larger run raises its line; the block is centred and right-aligned.
    layout.alignH = 2;
    layout.alignV = 1;
    layout.lineSpacing = 1.5f;
    const KE::UIRichLayout sized = KE::uiLayoutRichText(font, KE::uiParseRichText("a<size=2>b</>\nc"), {0, 0},
                                                        {100, 100}, 10, layout, 0);
    ASSERT_EQ(sized.pieces.size(), 3u);
    EXPECT_FLOAT_EQ(sized.height, 20 * 1.5f + 10);
    EXPECT_FLOAT_EQ(sized.pieces[0].lineHeight, 20.0f);
    EXPECT_FLOAT_EQ(sized.pieces[1].size, 20.0f);
    EXPECT_FLOAT_EQ(sized.pieces[0].x, 100 - 30.0f) << "a (10) and a doubled b (20)";
    const float blockTop = (100 - sized.height) / 2;
    EXPECT_FLOAT_EQ(sized.pieces[0].top, blockTop);
    EXPECT_FLOAT_EQ(sized.pieces[2].top, blockTop + 10 + 30 - 5);

    EXPECT_TRUE(KE::uiLayoutRichText(font, rich, {0, 0}, {60, 100}, 0, layout, 0).pieces.empty());
    EXPECT_TRUE(
        KE::uiLayoutRichText(font, KE::UIRichText{}, {0, 0}, {60, 100}, 10, layout, 0).pieces.empty());
}

TEST(UIRichText, EmissionColoursRunsAndKeepsTheGivenFontForBoldInACustomFont)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont();
    const KE::UIRichText rich = KE::uiParseRichText("a<color=#ff000080>b</><b>c</>");
    KE::UITextLayout layout;
    const KE::UIRichLayout laid = KE::uiLayoutRichText(font, rich, {0, 0}, {100, 20}, 10, layout, 9);
    std::vector<UIRenderObject> out;
    KE::uiEmitRichText(font, 9, rich, laid, {0, 0, 1, 0.5f}, 4, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].color, glm::vec4(0, 0, 1, 0.5f));
    EXPECT_EQ(out[1].color, glm::vec4(1, 0, 0, 128 / 255.0f * 0.5f))
        << "the run's alpha times the given alpha";
    for (const UIRenderObject& q : out) {
        EXPECT_EQ(q.fontId, 9u) << "a custom font keeps its bold runs itself";
        EXPECT_EQ(q.layer, 4);
        EXPECT_EQ(q.kind, UIRenderObject::kGlyph);
    }
    EXPECT_FLOAT_EQ(out[2].position.x, 20 + 1);

    KE::BakedUIFont invalid = font;
    invalid.valid = false;
    out.clear();
    KE::uiEmitRichText(invalid, 9, rich, laid, {1, 1, 1, 1}, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(UIRichText, SharedFontDrawsBoldItselfAndIconsFromTheIconFont)
{
    const KE::BakedUIFont& shared = KE::sharedUIFont();
    const KE::UIRichText rich = KE::uiParseRichText("<b>Save</> <icon=home>");
    const KE::UIRichLayout laid =
        KE::uiLayoutRichText(shared, rich, {0, 0}, {400, 40}, 20, KE::UITextLayout{}, 0);
    std::vector<UIRenderObject> out;
    KE::uiEmitRichText(shared, 0, rich, laid, {1, 1, 1, 1}, 0, out);
    ASSERT_EQ(out.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[i].fontId, 0u) << "the shared font already is the bold face";
    EXPECT_EQ(out[5].fontId, KE::uiEngineFaceKey(KE::UIFontFace::Icons));
    EXPECT_GT(out[5].size.x, 0.0f);
    EXPECT_EQ(laid.pieces.back().face, uint8_t(KE::UIFontFace::Icons));
}

TEST(UIRichText, LinkLookupTakesTheFirstPieceOnABoundary)
{
    const KE::BakedUIFont font = ke::test::fakeUIFont();
    const KE::UIRichText rich = KE::uiParseRichText("<link=one>ab</><link=two>cd</>ef");
    const KE::UIRichLayout laid =
        KE::uiLayoutRichText(font, rich, {0, 0}, {100, 10}, 10, KE::UITextLayout{}, 0);
    ASSERT_EQ(laid.pieces.size(), 3u);
    const float boundary = laid.pieces[0].x + laid.pieces[0].width;
    EXPECT_EQ(KE::uiRichLinkAt(rich, laid, boundary, 5), "one");
    EXPECT_EQ(KE::uiRichLinkAt(rich, laid, boundary + 1, 5), "two");
    EXPECT_EQ(KE::uiRichLinkAt(rich, laid, laid.pieces[2].x + 5, 5), "") << "plain text";
    EXPECT_EQ(KE::uiRichLinkAt(rich, laid, 5, 50), "") << "below the line";
}

} // namespace
