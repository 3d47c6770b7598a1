#pragma once
// A hand-made baked font with round metrics, so layout results can be worked
// out by hand: baked at 10 px, ascent 8, every glyph 10 px wide with an
// 8 x 10 box, except the space (no box) and "W" (20 px wide). It holds
// printable ASCII, e acute, Greek small letters and Cyrillic small letters.

#include "UIWidget/UIFontBake.h"

namespace ke::test {

inline KE::BakedUIFont fakeUIFont()
{
    KE::BakedUIFont font;
    font.atlasWidth = 200;
    font.atlasHeight = 100;
    font.pixelSize = 10.0f;
    font.ascent = 8.0f;
    font.pixels.assign(200 * 100, 0);
    font.valid = true;
    const KE::CpRange ranges[] = {{0x20, 95}, {0xE9, 1}, {0x3B1, 25}, {0x430, 32}};
    for (const KE::CpRange& r : ranges) {
        font.ranges.push_back({r.first, r.count, int32_t(font.glyphs.size())});
        for (int32_t i = 0; i < r.count; ++i) {
            const int32_t cp = r.first + i;
            KE::BakedGlyph g;
            g.xadvance = cp == 'W' ? 20.0f : 10.0f;
            if (cp != ' ') {
                g.x0 = float((cp % 20) * 10);
                g.y0 = float((cp / 20 % 10) * 10);
                g.x1 = g.x0 + 8.0f;
                g.y1 = g.y0 + 10.0f;
                g.xoff = 1.0f;
                g.yoff = -8.0f;
            }
            font.glyphs.push_back(g);
        }
    }
    return font;
}

} // namespace ke::test
