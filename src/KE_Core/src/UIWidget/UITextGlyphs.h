#pragma once
// Helpers shared by plain and rich text layout (not a public interface).

#include "UIRenderObject.h"
#include "UIWidget/UIFontBake.h"
#include "UIWidget/UIUtf8.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace KE::uitext {

// The scale of a text size on a font's baked metrics.
inline float scaleOf(const BakedUIFont& font, float size)
{
    return font.pixelSize > 0.0f ? size / font.pixelSize : 0.0f;
}

// The scaled advance of one code point (0 when its glyph is absent).
inline float advanceOf(const BakedUIFont& font, uint32_t codepoint, float scale)
{
    const BakedGlyph* g = font.glyph(codepoint);
    return g ? g->xadvance * scale : 0.0f;
}

// The summed advance of a string at a scale.
inline float lineWidth(const BakedUIFont& font, std::string_view text, float scale)
{
    float width = 0.0f;
    for (size_t at = 0; at < text.size();)
        width += advanceOf(font, uiUtf8Decode(text, at), scale);
    return width;
}

// Advances a pen from `pen` over the string and returns where it ends;
// `visibleEnd` becomes the pen position after the last code point that is not
// a space (unchanged when there is none).
inline float advanceFrom(const BakedUIFont& font, std::string_view text, float scale, float pen,
                         float& visibleEnd)
{
    for (size_t at = 0; at < text.size();) {
        const uint32_t cp = uiUtf8Decode(text, at);
        pen += advanceOf(font, cp, scale);
        if (cp != ' ')
            visibleEnd = pen;
    }
    return pen;
}

// Appends one glyph quad with the pen at (penX, baselineY); the other fields
// keep their defaults.
inline void pushGlyphQuad(std::vector<UIRenderObject>& out, const BakedGlyph& g, float penX, float baselineY,
                          float scale, float invAtlasW, float invAtlasH, const glm::vec4& color,
                          int32_t layer, uint32_t fontKey)
{
    UIRenderObject& quad = out.emplace_back();
    quad.position = {penX + g.xoff * scale, baselineY + g.yoff * scale};
    quad.size = {(g.x1 - g.x0) * scale, (g.y1 - g.y0) * scale};
    quad.color = color;
    quad.kind = UIRenderObject::kGlyph;
    quad.uvRect = {g.x0 * invAtlasW, g.y0 * invAtlasH, g.x1 * invAtlasW, g.y1 * invAtlasH};
    quad.layer = layer;
    quad.fontId = fontKey;
}

} // namespace KE::uitext
