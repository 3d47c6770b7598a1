// The icon font and its name table, embedded at build time (the definitions
// are generated from the installed Material Icons package).

#pragma once

#include <cstddef>
#include <cstdint>

namespace KE::IconFontData {

struct IconEntry {
    const char* name;
    uint32_t codepoint;
};

// Sorted by name in byte order; every code point has a glyph in the font.
extern const IconEntry kIcons[];
extern const size_t kIconCount;

// The font file's bytes, as installed.
const unsigned char* fontBegin();
size_t fontSize();

} // namespace KE::IconFontData
