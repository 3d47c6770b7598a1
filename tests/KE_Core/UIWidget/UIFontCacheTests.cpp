// The shared UI font, its weight and script settings, the engine faces and
// the font cache. Every test runs in a process of its own, so each starts
// with the shared font not yet baked.

#include "UIWidget/UIFonts.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> regularBytes()
{
    const std::span<const uint8_t> face = KE::uiRegularFaceData();
    return {face.begin(), face.end()};
}

TEST(UIFontCache, SharedFontIsTheBoldFaceAndFreezesTheSettings)
{
    EXPECT_TRUE(KE::uiSetFontScripts(2));
    EXPECT_TRUE(KE::uiSetFontScripts(0));
    const KE::BakedUIFont& font = KE::sharedUIFont();
    ASSERT_TRUE(font.valid);
    EXPECT_EQ(font.atlasWidth, 1024);
    EXPECT_EQ(font.atlasHeight, 1024);
    EXPECT_EQ(font.pixelSize, 64.0f);
    EXPECT_EQ(font.glyphs.size(), 95u + 96 + 128 + 24 + 1);
    EXPECT_EQ(font.ranges.size(), 5u);
    EXPECT_EQ(&font, KE::UIFontCache::find(0));

    const KE::BakedUIFont bold = KE::bakeUIFont(KE::uiBoldFaceData(), 64.0f, 1024, 1024, 0);
    EXPECT_EQ(font.pixels, bold.pixels) << "the shared font is the bold face";

    EXPECT_FALSE(KE::uiSetFontWeightBold(false));
    EXPECT_TRUE(KE::uiFontWeightBold());
    EXPECT_TRUE(KE::uiSetFontWeightBold(true)) << "a request that already holds";
    EXPECT_FALSE(KE::uiSetFontScripts(1));
    EXPECT_EQ(KE::uiFontScripts(), 0u);
    EXPECT_EQ(KE::uiEngineFaceKey(KE::UIFontFace::Bold), 0u) << "the shared font already is bold";
    EXPECT_EQ(KE::uiEngineFaceKey(KE::UIFontFace::Default), 0u);
    EXPECT_EQ(KE::uiEngineFaceKey(KE::UIFontFace(7)), 0u);
}

TEST(UIFontCache, RegularWeightAndScriptsChosenBeforeTheFirstBake)
{
    EXPECT_TRUE(KE::uiSetFontWeightBold(false));
    EXPECT_TRUE(KE::uiSetFontScripts(3));
    const KE::BakedUIFont& font = KE::sharedUIFont();
    ASSERT_TRUE(font.valid);
    EXPECT_EQ(font.scripts, 3u);
    EXPECT_EQ(font.ranges.size(), 7u);
    EXPECT_NE(font.glyph(0x3A9), nullptr) << "capital omega";
    EXPECT_NE(font.glyph(0x416), nullptr) << "Cyrillic zhe";
    EXPECT_FALSE(KE::uiFontWeightBold());

    // The bold face now lives in the cache, baked at 64 px with the scripts.
    const uint32_t boldKey = KE::uiEngineFaceKey(KE::UIFontFace::Bold);
    ASSERT_GT(boldKey, 1u);
    EXPECT_EQ(KE::uiEngineFaceKey(KE::UIFontFace::Bold), boldKey);
    const KE::BakedUIFont* bold = KE::UIFontCache::find(boldKey);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->valid);
    EXPECT_EQ(bold->pixelSize, 64.0f);
    EXPECT_EQ(bold->scripts, 3u);
    EXPECT_NE(bold->pixels, font.pixels);
}

TEST(UIFontCache, KeysRoundPixelSizesAndKeepTheirFontsForever)
{
    const std::vector<uint8_t> file = regularBytes();
    const uint32_t at8 = KE::UIFontCache::keyFor(42, file, 7.4f);
    ASSERT_GT(at8, 1u);
    EXPECT_EQ(KE::UIFontCache::keyFor(42, file, 8.4f), at8);
    EXPECT_EQ(KE::UIFontCache::keyFor(42, file, -3.0f), at8);
    const KE::BakedUIFont* small = KE::UIFontCache::find(at8);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->pixelSize, 8.0f);

    const uint32_t at120 = KE::UIFontCache::keyFor(42, file, 200.0f);
    EXPECT_EQ(KE::UIFontCache::keyFor(42, file, 119.6f), at120);
    EXPECT_NE(at120, at8);
    ASSERT_NE(KE::UIFontCache::find(at120), nullptr);
    EXPECT_EQ(KE::UIFontCache::find(at120)->pixelSize, 120.0f);
    EXPECT_EQ(KE::UIFontCache::find(at8), small) << "pointers stay valid as the cache grows";

    EXPECT_NE(KE::UIFontCache::keyFor(43, file, 8.0f), at8) << "another face id";
    EXPECT_EQ(KE::UIFontCache::keyFor(42, {}, 16.0f), 0u);
    EXPECT_EQ(KE::UIFontCache::find(0x12345678u), nullptr);
}

TEST(UIFontCache, DamagedFontFromAnAssetIsRefusedWithOneClearLogLine)
{
    ke::test::CaptureSink sink;
    std::vector<uint8_t> file = regularBytes();
    file.resize(file.size() / 2);
    EXPECT_EQ(KE::UIFontCache::keyFor(7, file, 24.0f), 0u);
    EXPECT_EQ(KE::UIFontCache::keyFor(7, file, 24.0f), 0u);
    EXPECT_EQ(
        sink.count(KE::Log::Cat::UI, KE::LogLevel::Warning,
                   "UI font 0000000000000007 refused: a table reaches past the end of the file — its text is "
                   "drawn with the font it was given"),
        1);
}

TEST(UIFontCache, IconFaceIsBakedOnceOverThePrivateUseArea)
{
    const uint32_t key = KE::uiEngineFaceKey(KE::UIFontFace::Icons);
    EXPECT_EQ(key, 0x1C0F0117u);
    EXPECT_EQ(KE::uiEngineFaceKey(KE::UIFontFace::Icons), key);
    const KE::BakedUIFont* icons = KE::UIFontCache::find(key);
    ASSERT_NE(icons, nullptr);
    ASSERT_TRUE(icons->valid);
    EXPECT_EQ(icons->pixelSize, 40.0f);
    ASSERT_EQ(icons->ranges.size(), 1u);
    EXPECT_EQ(icons->ranges[0].firstCodepoint, 0xE000);
    EXPECT_EQ(icons->ranges[0].count, 6400);
    const KE::BakedGlyph* home = icons->glyph(0xE88A);
    ASSERT_NE(home, nullptr);
    EXPECT_GT(home->x1, home->x0);
    EXPECT_EQ(icons->glyph('A'), nullptr);
    // Code points of the area that the font lacks are empty slots: absent.
    size_t present = 0;
    for (uint32_t cp = 0xE000; cp <= 0xF8FF; ++cp)
        present += icons->glyph(cp) != nullptr;
    EXPECT_GT(present, 1000u);
    EXPECT_LT(present, 6400u);
}

} // namespace
