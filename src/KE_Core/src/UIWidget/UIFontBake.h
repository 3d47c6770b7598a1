#pragma once
// Glyph atlases baked from a TrueType face, and UTF-8 decoding for walking UI
// text code point by code point. The built-in UI face on this system is
// DejaVu Sans (Debian's fonts-dejavu-core): bakeDefaultUIFont uses its bold cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KE {

struct BakedGlyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // atlas rectangle in pixels
    float xoff = 0, yoff = 0;             // drawing offset from the pen and baseline
    float advance = 0;
};

// `count` code points from `firstCodepoint`, glyphs from `firstGlyph` on.
struct BakedRange {
    uint32_t firstCodepoint = 0;
    uint32_t count = 0;
    uint32_t firstGlyph = 0;
};

struct BakedUIFont {
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    float pixelSize = 0;
    std::vector<uint8_t> pixels; // one coverage byte per atlas pixel
    std::vector<BakedGlyph> glyphs;
    std::vector<BakedRange> ranges;
    uint32_t scripts = 0; // script mask the font was baked with
    bool valid = false;

    // The glyph of a code point, or null outside the ranges.
    const BakedGlyph* glyph(uint32_t codepoint) const;
};

// Bakes a face at `pixelSize` (pixel-height scaling) into a `width` x `height`
// atlas, growing it up to 4096 when the glyphs do not fit; `valid` tells
// whether it worked.
BakedUIFont bakeUIFont(const std::vector<uint8_t>& fontFile, float pixelSize, int32_t width, int32_t height,
                       uint32_t scriptMask);
// The built-in bold face: pixel size clamped to 6..256, each atlas side to 64..4096.
BakedUIFont bakeDefaultUIFont(float pixelSize, int32_t width, int32_t height);

// Decodes the UTF-8 sequence at `offset` and advances past it. At or past the
// end: 0, offset = size. A malformed sequence yields its first byte, advance 1.
uint32_t uiUtf8Decode(const std::string& text, size_t& offset);

} // namespace KE
