#pragma once
// UTF-8 cursor operations shared by every piece of UI text: layout, rich text
// and text editing. Offsets are byte offsets into the text. Malformed bytes are
// never an error: a byte that does not start a complete sequence counts as a
// character of its own value. No operation reads outside the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace KE {

// The start of the character before `offset`: 0 at 0; an offset past the end
// counts from the end; never steps back past the text's first byte.
size_t uiUtf8Prev(std::string_view text, size_t offset);

// The start of the character after the one at `offset`; the text size at or
// past the end.
size_t uiUtf8Next(std::string_view text, size_t offset);

// `offset` moved back to the start of the character it lies in; the text size
// at or past the end.
size_t uiUtf8Clamp(std::string_view text, size_t offset);

// Decodes the character at `offset` and advances past it. At or past the end:
// 0, offset = size. A lead byte whose whole sequence is present and made of
// continuation bytes gives the assembled code point (overlong forms and
// surrogates are not rejected); any other byte gives its own value, advance 1.
uint32_t uiUtf8Decode(std::string_view text, size_t& offset);

} // namespace KE
