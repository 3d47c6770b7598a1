#pragma once
// Plain UI text: line strings for drawing and measuring, byte ranges for caret
// movement and hit testing, and glyph emission into UIRenderObject quads.
//
// Everything works on UTF-8 byte offsets and on a baked font. A text drawn at
// `size` with a font baked at `pixelSize` scales every glyph metric by
// size / pixelSize; advances are summed without kerning and absent glyphs add
// nothing. y points down. Nothing is cached: each call walks the text anew.
// An invalid font or a size that is not positive gives the empty or unchanged
// results each function states; there are no error reports.
//
// The two wrapping procedures (line strings for drawing, visual rows for
// editing) are independent and may break some texts differently.

#include "UIRenderObject.h"
#include "UIWidget/UIFontBake.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KE {

struct UITextLayout {
    int32_t alignH = 0;        // 1 centre, 2 right, otherwise left
    int32_t alignV = 1;        // 0 top, 2 bottom, otherwise centred
    bool wrap = false;         // word-wrap to the box width
    float lineSpacing = 1.15f; // line pitch as a multiple of the size
};

// One logical line: `end` excludes the line feed and a carriage return before it.
struct UITextLineRange {
    size_t start = 0;
    size_t end = 0;
};

// One visual row: the bytes shown, where the next row starts, and whether the
// row ends at a line break or the text end (rather than at a wrap).
struct UITextVisualLine {
    size_t start = 0;
    size_t end = 0;
    size_t next = 0;
    bool hardBreak = true;
};

// --- Byte ranges ---

// One range per line feed-separated line; an empty text gives one empty
// range, a text ending in a line break ends with an empty range.
std::vector<UITextLineRange> uiTextLineRanges(std::string_view text);
// 0 for no lines; else the first line whose end is at least the offset, or the last.
size_t uiLineOfOffset(const std::vector<UITextLineRange>& lines, size_t offset);
// One hard row per logical line.
std::vector<UITextVisualLine> uiTextVisualLines(std::string_view text);
// The rows after wrapping at spaces and tabs to maxWidth; the unwrapped rows
// when maxWidth or size is not positive or the font is invalid.
std::vector<UITextVisualLine> uiTextWrapRanges(const BakedUIFont& font, std::string_view text, float size,
                                               float maxWidth);
// 0 for no rows; else the first row whose `next` lies beyond the offset, or the last.
size_t uiVisualLineOfOffset(const std::vector<UITextVisualLine>& rows, size_t offset);

// --- Drawing and measuring ---

// The lines to draw: carriage returns dropped, split at line feeds (no empty
// last line after a final break), then word-wrapped at spaces when `wrap` and
// maxWidth > 0. The whole text unchanged as one line for an invalid font or a
// size that is not positive.
std::vector<std::string> layoutUITextLines(const BakedUIFont& font, std::string_view text, float size,
                                           float maxWidth, bool wrap);
// (widest line's advance, size + (lines - 1) x size x lineSpacing); (0, 0)
// for an invalid font or a size that is not positive.
glm::vec2 measureUIText(const BakedUIFont& font, std::string_view text, float size, float maxWidth,
                        const UITextLayout& layout);
// The same with the shared UI font.
glm::vec2 measureUIText(std::string_view text, float size, float maxWidth, const UITextLayout& layout);

// Appends one glyph quad per drawn glyph, aligned in the box at `position`;
// `fontKey` is the font's cache key (0 for the shared font) and `layer` is
// copied into every quad. Nothing is clipped or shortened.
void emitUITextGlyphs(const BakedUIFont& font, uint32_t fontKey, std::string_view text, glm::vec2 position,
                      glm::vec2 box, float size, const glm::vec4& color, int32_t layer,
                      const UITextLayout& layout, std::vector<UIRenderObject>& out);
// Unwrapped lines centred vertically in the box, centred or left-aligned along x.
void emitUITextGlyphs(const BakedUIFont& font, uint32_t fontKey, std::string_view text, glm::vec2 position,
                      glm::vec2 box, float size, const glm::vec4& color, int32_t layer, bool centred,
                      std::vector<UIRenderObject>& out);
// The same with the shared UI font.
void emitUITextGlyphs(std::string_view text, glm::vec2 position, glm::vec2 box, float size,
                      const glm::vec4& color, int32_t layer, bool centred, std::vector<UIRenderObject>& out);

} // namespace KE
