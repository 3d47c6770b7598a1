#include "UIWidget/UIRichText.h"

#include "UIWidget/IconFont.h"
#include "UIWidget/UITextGlyphs.h"
#include "UIWidget/UIUtf8.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace KE {

namespace {

struct RichScope {
    std::string color;
    float scale = 1.0f;
    std::string link;
    bool bold = false;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The leading number of a size value, refused unless 0 < size < 100.
std::optional<float> sizeValue(std::string_view value)
{
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end == value.data() || !(v > 0.0f && v < 100.0f))
        return std::nullopt;
    return v;
}

// An accepted tag: what it does to the scope stack.
struct Tag {
    enum Kind { Open, Close, Icon } kind = Open;
    RichScope scope;   // Open: the new scope
    uint32_t icon = 0; // Icon: its code point
    bool link = false; // a link tag
};

std::optional<Tag> readTag(std::string_view content, const RichScope& innermost, bool anyOpen)
{
    if (content == "b") {
        Tag t{Tag::Open, innermost};
        t.scope.bold = true;
        return t;
    }
    if (content == "/")
        return anyOpen ? std::optional<Tag>(Tag{Tag::Close, {}}) : std::nullopt;
    const size_t eq = content.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 >= content.size())
        return std::nullopt;
    const std::string_view name = content.substr(0, eq);
    const std::string_view value = content.substr(eq + 1);
    Tag t{Tag::Open, innermost};
    if (name == "color") {
        glm::vec4 parsed;
        if (!uiParseRichColor(value, parsed))
            return std::nullopt;
        t.scope.color = std::string(value);
    } else if (name == "size") {
        const std::optional<float> v = sizeValue(value);
        if (!v)
            return std::nullopt;
        t.scope.scale = *v;
    } else if (name == "link") {
        t.scope.link = std::string(value);
        t.link = true;
    } else if (name == "icon") {
        t.kind = Tag::Icon;
        t.icon = uiIconCodepoint(value);
        if (t.icon == 0)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return t;
}

UITextRun runOf(size_t start, size_t end, const RichScope& scope)
{
    return UITextRun{start,       end,        scope.color,
                     scope.scale, scope.link, scope.bold ? UIFontFace::Bold : UIFontFace::Default};
}

// The font a stretch of the given face is drawn with, and that font's key.
struct RunFont {
    const BakedUIFont* font;
    uint32_t key;
};

RunFont fontForFace(const BakedUIFont& font, uint32_t fontKey, uint8_t face)
{
    if (face != 0 && (fontKey == 0 || face != uint8_t(UIFontFace::Bold))) {
        const uint32_t key = uiEngineFaceKey(UIFontFace(face));
        if (key != 0) {
            const BakedUIFont* engine = UIFontCache::find(key);
            if (engine && engine->valid && engine->pixelSize > 0.0f)
                return {engine, key};
        }
    }
    return {&font, fontKey};
}

// Line records of the layout before placement.
struct RichLine {
    size_t start = 0;
    size_t end = 0;
    float height = 0;
    float width = 0;
};

} // namespace

bool uiParseRichColor(std::string_view text, glm::vec4& color)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    float channels[4] = {0, 0, 0, 1};
    for (size_t pair = 0; 1 + 2 * pair < text.size(); ++pair) {
        const int hi = hexDigit(text[1 + 2 * pair]);
        const int lo = hexDigit(text[2 + 2 * pair]);
        if (hi < 0 || lo < 0)
            return false;
        channels[pair] = float(hi * 16 + lo) / 255.0f;
    }
    color = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

UIRichText uiParseRichText(std::string_view markup)
{
    UIRichText rich;
    std::string& text = rich.text;
    std::vector<RichScope> stack;
    const RichScope base;
    RichScope current = base;
    size_t runStart = 0;
    const auto closeRun = [&] {
        if (text.size() > runStart)
            rich.runs.push_back(runOf(runStart, text.size(), current));
    };

    for (size_t i = 0; i < markup.size();) {
        if (markup[i] != '<') {
            text.push_back(markup[i++]);
            continue;
        }
        if (i + 1 < markup.size() && markup[i + 1] == '<') {
            text.push_back('<');
            i += 2;
            continue;
        }
        const size_t close = markup.find('>', i + 1);
        std::optional<Tag> tag;
        if (close != std::string_view::npos)
            tag = readTag(markup.substr(i + 1, close - i - 1), stack.empty() ? base : stack.back(),
                          !stack.empty());
        if (!tag) {
            text.push_back('<'); // the rest of the would-be tag follows as text
            ++i;
            continue;
        }
        closeRun();
        switch (tag->kind) {
        case Tag::Open:
            stack.push_back(tag->scope);
            current = tag->scope;
            rich.hasLinks = rich.hasLinks || tag->link;
            break;
        case Tag::Close:
            stack.pop_back();
            current = stack.empty() ? base : stack.back();
            break;
        case Tag::Icon: {
            const RichScope& scope = stack.empty() ? base : stack.back();
            const size_t start = text.size();
            appendUtf8(text, tag->icon);
            UITextRun icon = runOf(start, text.size(), scope);
            icon.face = UIFontFace::Icons;
            rich.runs.push_back(std::move(icon));
            current = scope;
            break;
        }
        }
        runStart = text.size();
        i = close + 1;
    }
    closeRun();
    if (rich.runs.empty() && !text.empty())
        rich.runs.push_back(runOf(0, text.size(), base));
    return rich;
}

UIRichLayout uiLayoutRichText(const BakedUIFont& font, const UIRichText& rich, glm::vec2 position,
                              glm::vec2 box, float size, const UITextLayout& layout, uint32_t fontKey)
{
    UIRichLayout result;
    const std::string& text = rich.text;
    if (!(size > 0.0f) || !font.valid || font.pixelSize <= 0.0f || text.empty())
        return result;

    std::vector<RunFont> runFonts;
    runFonts.reserve(rich.runs.size());
    for (const UITextRun& run : rich.runs)
        runFonts.push_back(fontForFace(font, fontKey, uint8_t(run.face)));
    // The run holding byte `at`; runs are ordered, so a cursor that only moves
    // forward within one scan finds it.
    const auto runAt = [&](size_t at, size_t& cursor) -> size_t {
        if (cursor >= rich.runs.size() || rich.runs[cursor].start > at)
            cursor = 0;
        while (cursor + 1 < rich.runs.size() && rich.runs[cursor].end <= at)
            ++cursor;
        return cursor;
    };
    const auto scaleOfRun = [&](size_t run) { return rich.runs.empty() ? 1.0f : rich.runs[run].scale; };
    const auto advanceAt = [&](size_t run, uint32_t cp) {
        const BakedUIFont& f = rich.runs.empty() ? font : *runFonts[run].font;
        return uitext::advanceOf(f, cp, uitext::scaleOf(f, size * scaleOfRun(run)));
    };

    // Line breaking.
    std::vector<RichLine> lines;
    {
        size_t lineStart = 0, lastBreak = std::string::npos, cursor = 0;
        float sum = 0.0f;
        bool firstOfLine = true;
        const bool wrap = layout.wrap && box.x > 0.0f;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\n') {
                lines.push_back({lineStart, i});
                lineStart = ++i;
                sum = 0.0f;
                lastBreak = std::string::npos;
                firstOfLine = true;
                continue;
            }
            if (text[i] == '\r') {
                ++i;
                continue;
            }
            const size_t cpStart = i;
            const uint32_t cp = uiUtf8Decode(text, i);
            sum += advanceAt(runAt(cpStart, cursor), cp);
            if (wrap && sum > box.x && !firstOfLine) {
                const size_t breakAt =
                    (lastBreak != std::string::npos && lastBreak > lineStart) ? lastBreak : cpStart;
                lines.push_back({lineStart, breakAt});
                lineStart = i = breakAt;
                sum = 0.0f;
                lastBreak = std::string::npos;
                firstOfLine = true;
                continue;
            }
            firstOfLine = false;
            if (cp == ' ')
                lastBreak = i;
        }
        lines.push_back({lineStart, text.size()});
    }

    // Heights and widths.
    float blockHeight = 0.0f;
    for (size_t li = 0; li < lines.size(); ++li) {
        RichLine& line = lines[li];
        float height = 0.0f, pen = 0.0f, visible = 0.0f;
        size_t cursor = 0;
        for (size_t i = line.start; i < line.end;) {
            if (text[i] == '\r') {
                ++i;
                continue;
            }
            const size_t run = runAt(i, cursor);
            const uint32_t cp = uiUtf8Decode(std::string_view(text).substr(0, line.end), i);
            height = std::max(height, size * scaleOfRun(run));
            pen += advanceAt(run, cp);
            if (cp != ' ')
                visible = pen;
        }
        line.height = height > 0.0f ? height : size;
        line.width = visible;
        blockHeight += li + 1 < lines.size() ? line.height * layout.lineSpacing : line.height;
        result.width = std::max(result.width, line.width);
    }
    result.height = blockHeight;

    // Placement and pieces.
    float blockStart = position.y + (box.y - blockHeight) * 0.5f;
    if (layout.alignV == 0)
        blockStart = position.y;
    else if (layout.alignV == 2)
        blockStart = position.y + box.y - blockHeight;
    float centre = blockStart + lines.front().height * 0.5f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const RichLine& line = lines[li];
        if (li > 0)
            centre += lines[li - 1].height * layout.lineSpacing;
        const float top = centre - line.height * 0.5f;
        const float baseline =
            centre + 0.5f * font.ascent * (line.height / font.pixelSize) - 0.08f * line.height;
        const float free = std::max(0.0f, box.x - line.width);
        float x = position.x;
        if (layout.alignH == 1)
            x += free * 0.5f;
        else if (layout.alignH == 2)
            x += free;

        size_t cursor = 0;
        UIRichPiece* piece = nullptr;
        for (size_t i = line.start; i < line.end;) {
            const size_t cpStart = i;
            const size_t run = runAt(cpStart, cursor);
            const uint32_t cp = uiUtf8Decode(std::string_view(text).substr(0, line.end), i);
            const float advance = text[cpStart] == '\r' ? 0.0f : advanceAt(run, cp);
            if (!piece || piece->runIndex != run) {
                const float pieceX = piece ? piece->x + piece->width : x;
                UIRichPiece& next = result.pieces.emplace_back();
                next.runIndex = run;
                next.start = cpStart;
                next.line = int32_t(li);
                next.x = pieceX;
                next.size = size * scaleOfRun(run);
                next.baseline = baseline;
                next.top = top;
                next.lineHeight = line.height;
                next.face = rich.runs.empty() ? 0 : uint8_t(rich.runs[run].face);
                piece = &next;
            }
            piece->end = i;
            piece->width += advance;
        }
    }
    return result;
}

void uiEmitRichText(const BakedUIFont& font, uint32_t fontKey, const UIRichText& rich,
                    const UIRichLayout& layout, const glm::vec4& color, int32_t layer,
                    std::vector<UIRenderObject>& out)
{
    if (!font.valid)
        return;
    const std::string_view text = rich.text;
    for (const UIRichPiece& piece : layout.pieces) {
        const RunFont chosen = fontForFace(font, fontKey, piece.face);
        const BakedUIFont& f = *chosen.font;
        if (f.pixelSize <= 0.0f || f.atlasWidth < 1 || f.atlasHeight < 1)
            continue;
        glm::vec4 pieceColor = color;
        if (piece.runIndex < rich.runs.size()) {
            glm::vec4 runColor;
            if (!rich.runs[piece.runIndex].color.empty() &&
                uiParseRichColor(rich.runs[piece.runIndex].color, runColor))
                pieceColor = {runColor.r, runColor.g, runColor.b, runColor.a * color.a};
        }
        const float scale = piece.size / f.pixelSize;
        const float invW = 1.0f / float(f.atlasWidth);
        const float invH = 1.0f / float(f.atlasHeight);
        const size_t end = std::min(piece.end, text.size());
        const std::string_view bytes = text.substr(0, end);
        float pen = piece.x;
        for (size_t at = std::min(piece.start, end); at < end;) {
            const BakedGlyph* g = f.glyph(uiUtf8Decode(bytes, at));
            if (!g)
                continue;
            uitext::pushGlyphQuad(out, *g, pen, piece.baseline, scale, invW, invH, pieceColor, layer,
                                  chosen.key);
            pen += g->xadvance * scale;
        }
    }
}

std::string uiRichLinkAt(const UIRichText& rich, const UIRichLayout& layout, float x, float y)
{
    for (const UIRichPiece& piece : layout.pieces) {
        if (piece.runIndex >= rich.runs.size() || rich.runs[piece.runIndex].link.empty())
            continue;
        if (x >= piece.x && x <= piece.x + piece.width && y >= piece.top && y <= piece.top + piece.lineHeight)
            return rich.runs[piece.runIndex].link;
    }
    return "";
}

} // namespace KE
