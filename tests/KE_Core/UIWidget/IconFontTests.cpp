// The built-in icon font: name lookup, the byte-ordered icon table and icon
// rasterisation.

#include "UIWidget/IconFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(IconFontTest, LooksUpNamesExactlyByteForByte)
{
    const struct {
        std::string name;
        uint32_t codepoint;
    } cases[] = {
        {"home", 0xE88A}, {"settings", 0xE8B8},           {"Home", 0},         {"", 0}, {"hom", 0},
        {"home_", 0},     {std::string("home\0x", 6), 0}, {"no_such_icon", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KE::uiIconCodepoint(c.name), c.codepoint) << "name '" << c.name << "'";
}

TEST(IconFontTest, TableIsByteOrderedAndEveryEntryResolvesToAGlyph)
{
    const size_t count = KE::uiIconCount();
    ASSERT_GT(count, 2000u);
    EXPECT_STREQ(KE::uiIconNameAt(0), "10k");
    EXPECT_STREQ(KE::uiIconNameAt(count - 1), "zoom_out_map");
    EXPECT_STREQ(KE::uiIconNameAt(count), "");
    EXPECT_STREQ(KE::uiIconNameAt(static_cast<size_t>(-1)), "");

    for (size_t i = 0; i < count; ++i) {
        const char* name = KE::uiIconNameAt(i);
        if (i > 0) {
            ASSERT_LT(std::strcmp(KE::uiIconNameAt(i - 1), name), 0) << "at " << i;
        }
        const uint32_t codepoint = KE::uiIconCodepoint(name);
        ASSERT_GE(codepoint, 0xE000u) << name;
        ASSERT_LE(codepoint, 0xF8FFu) << name;
    }
}

TEST(IconFontTest, RefusedRasterisationLeavesTheOutputAlone)
{
    for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{
             {"home", 0}, {"home", -5}, {"Home", 64}, {"", 64}, {"no_such_icon", 16}}) {
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_FALSE(KE::uiRasterizeIcon(name, size, out)) << name << " at " << size;
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    }
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Box coveredBox(const std::vector<uint8_t>& mask, int size)
{
    Box box;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (mask[static_cast<size_t>(y) * size + x] == 0)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

TEST(IconFontTest, RasterisedIconFillsTheSquareCentredAtSixtyTwoPercent)
{
    std::vector<uint8_t> mask(7, 9);
    ASSERT_TRUE(KE::uiRasterizeIcon("home", 64, mask));
    ASSERT_EQ(mask.size(), 4096u);

    const Box box = coveredBox(mask, 64);
    ASSERT_GE(box.right, 0) << "the icon left the square blank";
    EXPECT_LE(std::abs(box.left - (63 - box.right)), 2);
    EXPECT_LE(std::abs(box.top - (63 - box.bottom)), 2);
    // The font's full height is 62% of the square; a glyph is at most that tall.
    EXPECT_LE(box.bottom - box.top + 1, 41);
    EXPECT_GE(box.bottom - box.top + 1, 20);
    EXPECT_EQ(mask[32 * 64 + 32], 255) << "the middle of the house is solid";
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[4095], 0);
}

TEST(IconFontTest, EverySizeFillsExactlyItsSquare)
{
    for (int size : {1, 2, 7, 24, 63, 255}) {
        std::vector<uint8_t> mask;
        ASSERT_TRUE(KE::uiRasterizeIcon("settings", size, mask)) << size;
        EXPECT_EQ(mask.size(), static_cast<size_t>(size) * size);
    }
}

TEST(IconFontTest, FirstUseFromManyThreadsAgrees)
{
    constexpr int kThreads = 8;
    std::vector<std::vector<uint8_t>> masks(kThreads);
    std::vector<size_t> counts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            counts[t] = KE::uiIconCount();
            KE::uiRasterizeIcon("wb_sunny", 48, masks[t]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(counts[t], counts[0]);
        EXPECT_EQ(masks[t].size(), 48u * 48u);
        EXPECT_EQ(masks[t], masks[0]);
    }
}

} // namespace
