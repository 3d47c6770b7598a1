#pragma once
// Rich text: markup with bold, colour, size, link and icon tags, parsed into a
// plain text with style runs, laid out in a box (wrapping, alignment), emitted
// as glyph quads, and hit-tested for links.
//
// Markup (tags case-sensitive): "<<" is a literal "<"; "<b>" bold;
// "<color=#rrggbb>" or "#rrggbbaa"; "<size=S>" with 0 < S < 100, a multiple of
// the element's size; "<link=id>"; "<icon=name>" an inline icon of the icon
// font; "</>" closes the innermost open tag. Anything not accepted as a tag
// stays visible as text: malformed markup never fails.

#include "UIRenderObject.h"
#include "UIWidget/UIFontBake.h"
#include "UIWidget/UIFonts.h"
#include "UIWidget/UIText.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KE {

// One styled stretch [start, end) of the plain text.
struct UITextRun {
    size_t start = 0;
    size_t end = 0;
    std::string color; // as written ("#" and 6 or 8 hex digits); empty: the element's colour
    float scale = 1.0f;
    std::string link; // empty when not a link
    UIFontFace face = UIFontFace::Default;
};

struct UIRichText {
    std::string text;            // markup removed, icons as their code points
    std::vector<UITextRun> runs; // in text order, non-empty, covering the whole text
    bool hasLinks = false;
};

// Consecutive code points of one run on one line.
struct UIRichPiece {
    size_t runIndex = 0; // 0 when there are no runs
    size_t start = 0;
    size_t end = 0;
    int32_t line = 0;
    float x = 0;     // left edge
    float width = 0; // summed advance, spaces included
    float size = 0;  // layout size times the run's scale
    float baseline = 0;
    float top = 0;
    float lineHeight = 0;
    uint8_t face = 0;
};

struct UIRichLayout {
    std::vector<UIRichPiece> pieces;
    float width = 0;  // widest line without its trailing spaces
    float height = 0; // text block height
};

// "#" and exactly 6 or 8 hex digits (either case) into RGBA (alpha 1 with 6);
// false with `color` unchanged otherwise.
bool uiParseRichColor(std::string_view text, glm::vec4& color);

UIRichText uiParseRichText(std::string_view markup);

// Lays the runs out in the box at `position`. `fontKey` is the key of `font`
// in the font cache (0 for the shared font). Bold and icon runs take the
// engine faces' fonts (a custom font keeps its bold runs itself). Empty for
// an invalid font, a size that is not positive or an empty text.
UIRichLayout uiLayoutRichText(const BakedUIFont& font, const UIRichText& rich, glm::vec2 position,
                              glm::vec2 box, float size, const UITextLayout& layout, uint32_t fontKey);

// Appends the glyph quads of a layout; a run's colour replaces the given
// colour's RGB and multiplies its alpha.
void uiEmitRichText(const BakedUIFont& font, uint32_t fontKey, const UIRichText& rich,
                    const UIRichLayout& layout, const glm::vec4& color, int32_t layer,
                    std::vector<UIRenderObject>& out);

// The link under a point (piece edges included; the first piece wins), or "".
std::string uiRichLinkAt(const UIRichText& rich, const UIRichLayout& layout, float x, float y);

} // namespace KE
