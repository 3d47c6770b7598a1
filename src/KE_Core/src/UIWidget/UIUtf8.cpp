#include "UIWidget/UIUtf8.h"

#include <algorithm>

namespace KE {

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0u) == 0x80u;
}

unsigned char at(std::string_view text, size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

} // namespace

size_t uiUtf8Prev(std::string_view text, size_t offset)
{
    if (offset == 0)
        return 0;
    size_t pos = std::min(offset, text.size());
    if (pos == 0)
        return 0; // an empty text
    // Step over the continuation bytes that precede the position; position 1
    // is the last place to look, so the result never goes below 0.
    while (pos > 1 && isContinuation(at(text, pos - 1)))
        --pos;
    return pos - 1;
}

size_t uiUtf8Next(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    size_t pos = offset + 1;
    while (pos < text.size() && isContinuation(at(text, pos)))
        ++pos;
    return pos;
}

size_t uiUtf8Clamp(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    while (offset > 0 && isContinuation(at(text, offset)))
        --offset;
    return offset;
}

uint32_t uiUtf8Decode(std::string_view text, size_t& offset)
{
    if (offset >= text.size()) {
        offset = text.size();
        return 0;
    }
    const uint32_t lead = at(text, offset);
    size_t length = 0;
    uint32_t codepoint = 0;
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    if ((lead & 0xE0u) == 0xC0u) {
        length = 2;
        codepoint = lead & 0x1Fu;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3;
        codepoint = lead & 0x0Fu;
    } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4;
        codepoint = lead & 0x07u;
    }
    if (length == 0 || length > text.size() - offset) {
        ++offset;
        return lead;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = at(text, offset + i);
        if (!isContinuation(next)) {
            ++offset;
            return lead;
        }
        codepoint = (codepoint << 6) | (next & 0x3Fu);
    }
    offset += length;
    return codepoint;
}

} // namespace KE
