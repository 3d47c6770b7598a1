#include "UIWidget/UIText.h"

#include "UIWidget/UIFonts.h"
#include "UIWidget/UITextGlyphs.h"
#include "UIWidget/UIUtf8.h"

#include <algorithm>

namespace KE {

using uitext::advanceFrom;
using uitext::lineWidth;
using uitext::scaleOf;

namespace {

bool usable(const BakedUIFont& font, float size)
{
    return font.valid && size > 0.0f && font.pixelSize > 0.0f;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The summed advance of text[from, to).
float advanceBetween(const BakedUIFont& font, std::string_view text, size_t from, size_t to, float scale)
{
    return lineWidth(font, text.substr(from, to - from), scale);
}

void trimTrailingSpaces(std::string& row)
{
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
}

// Word-wraps one line that is wider than maxWidth into rows.
void wrapLine(const BakedUIFont& font, const std::string& line, float scale, float maxWidth,
              std::vector<std::string>& rows)
{
    std::string row;
    float pen = 0.0f;
    float visible = 0.0f;
    size_t pos = 0;
    while (pos < line.size()) {
        // A word runs to the next space and takes the spaces after it along.
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        while (end < line.size() && line[end] == ' ')
            ++end;
        std::string_view word(line.data() + pos, end - pos);
        pos = end;

        float wordVisible = visible;
        float wordPen = advanceFrom(font, word, scale, pen, wordVisible);
        if (!row.empty() && wordVisible > maxWidth) {
            trimTrailingSpaces(row);
            rows.push_back(std::move(row));
            row.clear();
            pen = visible = 0.0f;
            wordVisible = 0.0f;
            wordPen = advanceFrom(font, word, scale, 0.0f, wordVisible);
        }
        if (row.empty()) {
            // A word wider than the box is cut into rows of whole code points.
            while (word.size() > 1 && wordVisible > maxWidth) {
                size_t cut = uiUtf8Next(word, 0);
                float width = lineWidth(font, word.substr(0, cut), scale);
                while (cut < word.size()) {
                    const size_t next = uiUtf8Next(word, cut);
                    const float wider = width + lineWidth(font, word.substr(cut, next - cut), scale);
                    if (wider > maxWidth)
                        break;
                    width = wider;
                    cut = next;
                }
                rows.emplace_back(word.substr(0, cut));
                word = word.substr(cut);
                wordVisible = 0.0f;
                wordPen = advanceFrom(font, word, scale, 0.0f, wordVisible);
            }
        }
        row.append(word);
        pen = wordPen;
        visible = wordVisible;
    }
    trimTrailingSpaces(row);
    rows.push_back(std::move(row));
}

} // namespace

std::vector<UITextLineRange> uiTextLineRanges(std::string_view text)
{
    std::vector<UITextLineRange> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        size_t end = i;
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back({start, end});
        start = i + 1;
    }
    lines.push_back({start, text.size()});
    return lines;
}

size_t uiLineOfOffset(const std::vector<UITextLineRange>& lines, size_t offset)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].end >= offset)
            return i;
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

std::vector<UITextVisualLine> uiTextVisualLines(std::string_view text)
{
    const std::vector<UITextLineRange> lines = uiTextLineRanges(text);
    std::vector<UITextVisualLine> rows;
    rows.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t next = i + 1 < lines.size() ? lines[i + 1].start : lines[i].end;
        rows.push_back({lines[i].start, lines[i].end, next, true});
    }
    return rows;
}

std::vector<UITextVisualLine> uiTextWrapRanges(const BakedUIFont& font, std::string_view text, float size,
                                               float maxWidth)
{
    if (!usable(font, size) || !(maxWidth > 0.0f))
        return uiTextVisualLines(text);
    const float scale = scaleOf(font, size);
    const std::vector<UITextLineRange> lines = uiTextLineRanges(text);
    std::vector<UITextVisualLine> rows;
    for (size_t li = 0; li < lines.size(); ++li) {
        const size_t lineEnd = lines[li].end;
        size_t x = lines[li].start, y = x, z = x;
        while (z < lineEnd) {
            size_t wordEnd = z;
            while (wordEnd < lineEnd && !isBlank(text[wordEnd]))
                ++wordEnd;
            if (wordEnd == z)
                wordEnd = z + 1; // the scan stands on a blank: a one-byte word
            size_t nextScan = wordEnd;
            while (nextScan < lineEnd && isBlank(text[nextScan]))
                ++nextScan;

            if (advanceBetween(font, text, x, wordEnd, scale) <= maxWidth) {
                y = wordEnd;
                z = nextScan;
            } else if (x < y) {
                rows.push_back({x, y, z, false});
                x = y = z;
            } else if (uiUtf8Next(text.substr(0, wordEnd), z) >= wordEnd) {
                y = wordEnd; // a single code point stays whole
                z = nextScan;
            } else {
                size_t cut = uiUtf8Next(text.substr(0, wordEnd), x);
                while (cut < wordEnd) {
                    const size_t next = uiUtf8Next(text.substr(0, wordEnd), cut);
                    if (advanceBetween(font, text, x, next, scale) > maxWidth)
                        break;
                    cut = next;
                }
                rows.push_back({x, cut, cut, false});
                x = y = z = cut;
            }
        }
        const size_t next = li + 1 < lines.size() ? lines[li + 1].start : lineEnd;
        rows.push_back({x, lineEnd, next, true});
    }
    return rows;
}

size_t uiVisualLineOfOffset(const std::vector<UITextVisualLine>& rows, size_t offset)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].next > offset)
            return i;
    }
    return rows.empty() ? 0 : rows.size() - 1;
}

std::vector<std::string> layoutUITextLines(const BakedUIFont& font, std::string_view text, float size,
                                           float maxWidth, bool wrap)
{
    if (!usable(font, size))
        return {std::string(text)};
    std::vector<std::string> lines;
    std::string current;
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    lines.push_back(std::move(current));
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    if (!wrap || !(maxWidth > 0.0f))
        return lines;

    const float scale = scaleOf(font, size);
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        if (lineWidth(font, line, scale) <= maxWidth)
            rows.push_back(line);
        else
            wrapLine(font, line, scale, maxWidth, rows);
    }
    return rows;
}

glm::vec2 measureUIText(const BakedUIFont& font, std::string_view text, float size, float maxWidth,
                        const UITextLayout& layout)
{
    if (!usable(font, size))
        return {0.0f, 0.0f};
    const std::vector<std::string> lines = layoutUITextLines(font, text, size, maxWidth, layout.wrap);
    const float scale = scaleOf(font, size);
    float width = 0.0f;
    for (const std::string& line : lines)
        width = std::max(width, lineWidth(font, line, scale));
    const float height = size + float(lines.size() - 1) * size * layout.lineSpacing;
    return {width, height};
}

glm::vec2 measureUIText(std::string_view text, float size, float maxWidth, const UITextLayout& layout)
{
    return measureUIText(sharedUIFont(), text, size, maxWidth, layout);
}

void emitUITextGlyphs(const BakedUIFont& font, uint32_t fontKey, std::string_view text, glm::vec2 position,
                      glm::vec2 box, float size, const glm::vec4& color, int32_t layer,
                      const UITextLayout& layout, std::vector<UIRenderObject>& out)
{
    if (!usable(font, size) || text.empty() || font.atlasWidth < 1 || font.atlasHeight < 1)
        return;
    const std::vector<std::string> lines = layoutUITextLines(font, text, size, box.x, layout.wrap);
    const float n = float(lines.size());
    const float pitch = size * layout.lineSpacing;
    const float blockHeight = size + (n - 1.0f) * pitch;
    float centre = position.y + box.y * 0.5f;
    if (layout.alignV == 0)
        centre = position.y + blockHeight * 0.5f;
    else if (layout.alignV == 2)
        centre = position.y + box.y - blockHeight * 0.5f;
    const float firstCentre = centre - (n - 1.0f) * pitch * 0.5f;

    const float scale = scaleOf(font, size);
    const float invW = 1.0f / float(font.atlasWidth);
    const float invH = 1.0f / float(font.atlasHeight);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        const float free = std::max(0.0f, box.x - lineWidth(font, line, scale));
        float start = position.x;
        if (layout.alignH == 1)
            start += free * 0.5f;
        else if (layout.alignH == 2)
            start += free;
        const float baseline = firstCentre + float(i) * pitch + 0.5f * font.ascent * scale - 0.08f * size;
        float pen = 0.0f;
        for (size_t at = 0; at < line.size();) {
            const BakedGlyph* g = font.glyph(uiUtf8Decode(line, at));
            if (!g)
                continue;
            uitext::pushGlyphQuad(out, *g, start + pen, baseline, scale, invW, invH, color, layer, fontKey);
            pen += g->xadvance * scale;
        }
    }
}

void emitUITextGlyphs(const BakedUIFont& font, uint32_t fontKey, std::string_view text, glm::vec2 position,
                      glm::vec2 box, float size, const glm::vec4& color, int32_t layer, bool centred,
                      std::vector<UIRenderObject>& out)
{
    UITextLayout layout;
    layout.alignH = centred ? 1 : 0;
    layout.alignV = 1;
    layout.wrap = false;
    layout.lineSpacing = 1.15f;
    emitUITextGlyphs(font, fontKey, text, position, box, size, color, layer, layout, out);
}

void emitUITextGlyphs(std::string_view text, glm::vec2 position, glm::vec2 box, float size,
                      const glm::vec4& color, int32_t layer, bool centred, std::vector<UIRenderObject>& out)
{
    emitUITextGlyphs(sharedUIFont(), 0, text, position, box, size, color, layer, centred, out);
}

} // namespace KE
