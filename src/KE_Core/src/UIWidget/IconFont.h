// The built-in icons: the glyphs of the Material Icons font stored in the
// engine library, named by the font's name-to-code-point list. UI text draws
// them through the icon tag; application and editor icons rasterise them.
// Everything here is safe to call from any thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KE {

// The icon's code point (in the Private Use Area), or 0 when no icon of the
// font has that name. Names are matched exactly, byte for byte.
uint32_t uiIconCodepoint(std::string_view name);

// The name at a position of the byte-ordered icon table; "" past its end.
const char* uiIconNameAt(size_t index);

// How many icons have a glyph in the font (0 when the font cannot be opened).
size_t uiIconCount();

// Renders the named icon into size x size coverage bytes (rows top down), the
// font's full height scaled to 62% of the square and the glyph centred. False,
// with out unchanged, for a size below 1, an unknown name, an unusable font or
// a glyph with nothing to draw.
bool uiRasterizeIcon(const std::string& name, int size, std::vector<uint8_t>& out);

} // namespace KE
