#pragma once
// Baking a TrueType face into an 8-bit coverage atlas plus a glyph table: the
// form every piece of UI text is measured and drawn from. Rasterising is
// stb_truetype's; the rows the glyphs are placed in are our own, so a bake is
// a pure function of its inputs (byte-identical atlases for equal arguments).
//
// Font bytes are checked (table directory and table bounds, the tables the
// rasteriser reads) before stb_truetype sees them: a damaged or hostile file is
// refused, never read past its end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace KE {

// One glyph slot: its box in the atlas (pixels), the offset from the pen on
// the baseline to the box's top-left corner and the pen advance, both in
// pixels at the baked size.
struct BakedGlyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float xoff = 0, yoff = 0;
    float xadvance = 0;
};

// A code-point range asked for in one bake.
struct CpRange {
    int32_t first = 0;
    int32_t count = 0;
};

// One baked range: `count` code points from `firstCodepoint`, whose slots
// start at `firstGlyph` in the glyph table.
struct BakedRange {
    int32_t firstCodepoint = 0;
    int32_t count = 0;
    int32_t firstGlyph = 0;
};

struct BakedUIFont {
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    float pixelSize = 0;         // the font's ascent minus descent maps to this many pixels
    float ascent = 0;            // in pixels at pixelSize
    std::vector<uint8_t> pixels; // atlasWidth x atlasHeight coverage bytes, top row first
    std::vector<BakedGlyph> glyphs;
    std::vector<BakedRange> ranges;
    uint32_t scripts = 0; // script mask of the bake; 0 after the ASCII fallback
    bool valid = false;   // text operations draw and measure nothing with an invalid font

    // The glyph of a code point when it is present (a non-empty box or a
    // positive advance); null outside the ranges or for a code point the face
    // lacks. Ranges are searched in order.
    const BakedGlyph* glyph(uint32_t codepoint) const;
};

// Why the bytes cannot be used as a font, or "" when they can (stb_truetype
// opens them and every table it reads lies inside the file).
std::string checkUIFontFile(std::span<const uint8_t> file);

// One range bake of `ranges` into `font` (atlas size and pixel size set):
// packing attempts that double the atlas sides (up to 4096) after a failure,
// three at most. Sets `ascent` whenever the face opens.
bool bakeUIFontRanges(std::span<const uint8_t> file, BakedUIFont& font, const std::vector<CpRange>& ranges);

// The bake of a UI face: Basic Latin, Latin-1 and Latin Extended-A, Greek
// (mask bit 0), Cyrillic (bit 1), general punctuation and the euro sign. When
// these do not fit even in 4096 x 4096, printable ASCII alone at the requested
// size, with `scripts` 0.
BakedUIFont bakeUIFont(std::span<const uint8_t> file, float pixelSize, int32_t width, int32_t height,
                       uint32_t scriptMask);

} // namespace KE
