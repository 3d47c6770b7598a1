// UTF-8 cursor operations: stepping, clamping and decoding, malformed bytes
// included, never reading outside the text.

#include "UIWidget/UIUtf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

TEST(UIUtf8, StepsAndClampsOverMultiByteCharacters)
{
    const std::string text = "a\xC3\xA9"; // a, e acute
    struct Case {
        size_t offset, prev, next, clamp;
    };
    const Case cases[] = {
        {0, 0, 1, 0}, {1, 0, 3, 1}, {2, 1, 3, 1}, {3, 1, 3, 3}, {9, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(KE::uiUtf8Prev(text, c.offset), c.prev);
        EXPECT_EQ(KE::uiUtf8Next(text, c.offset), c.next);
        EXPECT_EQ(KE::uiUtf8Clamp(text, c.offset), c.clamp);
    }
    // A text of continuation bytes only: stepping back stops at the first byte.
    EXPECT_EQ(KE::uiUtf8Prev("\x80\x80\x80", 3), 0u);
    EXPECT_EQ(KE::uiUtf8Clamp("\x80\x80\x80", 2), 0u);
    EXPECT_EQ(KE::uiUtf8Next("\x80\x80\x80", 0), 3u);
}

TEST(UIUtf8, DecodeTakesWholeSequencesAndSingleBytesOtherwise)
{
    struct Case {
        std::string text;
        size_t offset;
        uint32_t codepoint;
        size_t next;
    };
    const Case cases[] = {
        {"A", 0, 'A', 1},
        {"\xC3\xA4", 0, 0xE4, 2},             // a umlaut
        {"\xE2\x82\xAC", 0, 0x20AC, 3},       // euro sign
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},  // outside the BMP
        {"\xE2\x82", 0, 0xE2, 1},             // truncated
        {"\xC3\x41", 0, 0xC3, 1},             // not followed by a continuation byte
        {"\x80", 0, 0x80, 1},                 // stray continuation byte
        {"\xF8\x80\x80\x80\x80", 0, 0xF8, 1}, // no such lead byte
        {"\xC0\x80", 0, 0, 2},                // overlong forms are not rejected
        {"ab", 2, 0, 2},                      // at the end
        {"ab", 7, 0, 2},                      // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t offset = c.offset;
        EXPECT_EQ(KE::uiUtf8Decode(c.text, offset), c.codepoint);
        EXPECT_EQ(offset, c.next);
    }
}

// Every prefix of a mixed text, held in a buffer of exactly its size so that
// the address sanitizer sees any read past its end: each operation answers
// within the text and decoding walks it to the end in strictly rising steps.
TEST(UIUtf8, NoOperationReadsPastTheEndOfATruncatedText)
{
    const std::string full = "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xCE\xA9\xD0\x96\x80\xFF";
    for (size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        std::unique_ptr<char[]> exact(new char[n]);
        std::copy(full.begin(), full.begin() + ptrdiff_t(n), exact.get());
        const std::string_view text(exact.get(), n);
        for (size_t at = 0; at <= n + 1; ++at) {
            EXPECT_LE(KE::uiUtf8Prev(text, at), n);
            EXPECT_LE(KE::uiUtf8Next(text, at), n);
            EXPECT_LE(KE::uiUtf8Clamp(text, at), n);
        }
        size_t offset = 0;
        while (offset < n) {
            const size_t before = offset;
            KE::uiUtf8Decode(text, offset);
            ASSERT_GT(offset, before);
            ASSERT_LE(offset, n);
        }
    }
}

} // namespace
