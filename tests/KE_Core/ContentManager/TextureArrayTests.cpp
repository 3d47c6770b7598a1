// Texture payload sizes, array building with generated mips, and the BC1, BC3,
// BC4 and BC5 processor decoders.

#include "ContentManager/TextureArrays.h"
#include "ContentManager/TextureBlockDecode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using KE::textureArrayOffset;
using KE::textureArraySliceBytes;
using F = TextureFormat;

TextureAsset rgbaSlice(uint32_t w, uint32_t h, uint8_t seed)
{
    TextureAsset t;
    t.width = w;
    t.height = h;
    t.channels = 4;
    t.pixels.resize(uint64_t{w} * h * 4);
    for (size_t i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = static_cast<uint8_t>(seed + i * 7);
    return t;
}

TEST(TextureArraySizes, SliceBytesAndOffsetsFollowTheBlockSizes)
{
    struct Case {
        uint32_t w, h, mips;
        F format;
        uint64_t bytes;
    };
    const Case cases[] = {
        {256, 256, 9, F::BC1, 43704},
        {256, 256, 9, F::RGBA8, 4 * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1)},
        {1, 1, 1, F::BC1, 8},
        {1, 1, 1, F::BC4, 8},
        {1, 1, 1, F::BC7, 16},
        {1, 1, 1, F::ASTC4x4, 16},
        {5, 5, 1, F::BC1, 32},
        {5, 5, 1, F::BC5, 64},
        {4, 4, 1, static_cast<F>(9), 64}, // unknown codes are sized like RGBA8
        {8, 8, 0, F::BC3, 0},
        {1, 1, 1000000, F::BC3, 16000000}, // long 1 x 1 tails are counted, not looped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " +
                     std::to_string(static_cast<int>(c.format)));
        EXPECT_EQ(textureArraySliceBytes(c.w, c.h, c.mips, c.format), c.bytes);
    }
    EXPECT_EQ(textureArrayOffset(4, 4, 3, 2, 1, F::RGBA8), 232u);
    EXPECT_EQ(textureArrayOffset(4, 4, 3, 1, 7, F::RGBA8), 2u * 84); // mip clamped to the count
}

TEST(TextureArraySizes, PayloadCheckNeedsTheExactLength)
{
    TextureAsset t = rgbaSlice(4, 4, 0);
    t.mipCount = 3;
    t.layerCount = 2;
    t.pixels.resize(2 * 84);
    EXPECT_TRUE(KE::textureArrayPayloadValid(t));
    for (auto damage :
         {+[](TextureAsset& x) { x.pixels.pop_back(); }, +[](TextureAsset& x) { x.pixels.push_back(0); },
          +[](TextureAsset& x) { x.channels = 3; }, +[](TextureAsset& x) { x.layerCount = 0; },
          +[](TextureAsset& x) { x.format = static_cast<F>(7); }}) {
        TextureAsset copy = t;
        damage(copy);
        EXPECT_FALSE(KE::textureArrayPayloadValid(copy));
    }
}

// Byte counts past 64 bits must not wrap to small numbers: BC3 at 0xFFFFFFFF x
// 0xFFFFFFFF would come to 0, an empty payload would pass and the decoder
// would divide by that size.
TEST(TextureArraySizes, SizesBeyondSixtyFourBitsAreRefusedNotWrapped)
{
    struct Case {
        uint32_t w, h, mips, layers;
        F format;
    };
    const Case cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, F::BC3},
        {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, F::BC5},
        {0x80000000, 0x80000000, 1, 1, F::RGBA8},
        {0xFFFFFFFF, 0x40000000, 2, 1, F::RGBA8},  // each level fits, their sum does not
        {0x40000, 0x40000, 1, 0xFFFFFFFF, F::BC5}, // layers x slice passes 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mips " + std::to_string(c.mips) +
                     " layers " + std::to_string(c.layers) + " format " +
                     std::to_string(static_cast<int>(c.format)));
        EXPECT_EQ(KE::textureArrayBytes(c.w, c.h, c.mips, c.layers, c.format), KE::kTextureBytesOverflow);
        EXPECT_EQ(textureArrayOffset(c.w, c.h, c.mips, c.layers, 0, c.format), KE::kTextureBytesOverflow);
        TextureAsset t;
        t.width = c.w;
        t.height = c.h;
        t.channels = 4;
        t.mipCount = c.mips;
        t.layerCount = c.layers;
        t.format = c.format;
        std::string reason;
        EXPECT_FALSE(KE::textureArrayPayloadValid(t, &reason));
        EXPECT_EQ(reason, "size does not fit in 64 bits");
        if (c.format == F::RGBA8)
            continue;
        reason.clear();
        TextureAsset untouched = rgbaSlice(2, 2, 1);
        EXPECT_FALSE(KE::decodeTextureToRGBA8(t, untouched, &reason));
        EXPECT_EQ(reason, "size does not fit in 64 bits");
        EXPECT_EQ(untouched.width, 2u);
    }
    // The largest size that still fits is counted exactly.
    EXPECT_EQ(textureArraySliceBytes(0xFFFFFFFF, 0xFFFFFFFF, 1, F::BC1), uint64_t{1} << 63);

    // An array whose level 0 does not fit is a truncated slice, not an empty one.
    TextureAsset huge;
    huge.width = huge.height = 0x80000000;
    huge.channels = 4;
    TextureAsset out;
    std::string reason;
    EXPECT_FALSE(KE::buildTextureArray({&huge}, out, false, &reason));
    EXPECT_EQ(reason, "slice 0: truncated");
}

TEST(TextureBlockDecode, AShortPayloadIsRefusedWithItsSizes)
{
    TextureAsset t;
    t.width = t.height = 8;
    t.channels = 4;
    t.layerCount = 2;
    t.format = F::BC1;
    t.pixels.resize(2 * 32 - 1);
    TextureAsset out;
    std::string reason;
    EXPECT_FALSE(KE::decodeTextureToRGBA8(t, out, &reason));
    EXPECT_EQ(reason, "payload is 63 bytes, its layers take 64");
    EXPECT_FALSE(KE::textureArrayPayloadValid(t, &reason));
    EXPECT_EQ(reason, "payload is 63 bytes, its layers take 64");
}

TEST(TextureArrayBuild, StacksLevelZeroAndGeneratesBoxFilteredMips)
{
    const TextureAsset a = rgbaSlice(4, 4, 1), b = rgbaSlice(4, 4, 50), c = rgbaSlice(4, 4, 99);
    TextureAsset out;
    ASSERT_TRUE(KE::buildTextureArray({&a, &b, &c}, out, true));
    EXPECT_EQ(out.mipCount, 3u);
    EXPECT_EQ(out.layerCount, 3u);
    EXPECT_EQ(out.format, F::RGBA8);
    ASSERT_EQ(out.pixels.size(), 3u * 84);
    EXPECT_TRUE(KE::textureArrayPayloadValid(out));
    EXPECT_EQ(0, std::memcmp(out.pixels.data() + 84, b.pixels.data(), 64));
    // Level 1 texel (1, 0) of slice 1 averages texels (2, 0), (3, 0), (2, 1), (3, 1).
    const uint8_t* level1 = out.pixels.data() + textureArrayOffset(4, 4, 3, 1, 1, F::RGBA8);
    for (int ch = 0; ch < 4; ++ch) {
        const auto px = [&](int x, int y) { return b.pixels[(y * 4 + x) * 4 + ch]; };
        EXPECT_EQ(level1[4 + ch], (px(2, 0) + px(3, 0) + px(2, 1) + px(3, 1) + 2) / 4);
    }

    ASSERT_TRUE(KE::buildTextureArray({&a, &b, &c}, out, false));
    EXPECT_EQ(out.mipCount, 1u);
    EXPECT_EQ(out.pixels.size(), 3u * 64);

    const TextureAsset one = rgbaSlice(1, 1, 3);
    ASSERT_TRUE(KE::buildTextureArray({&one}, out, true));
    EXPECT_EQ(out.mipCount, 1u);

    // Odd sizes clamp at the edge: a 3 x 1 image halves to 1 x 1 from texels 0 and 1.
    const TextureAsset odd = rgbaSlice(3, 1, 10);
    ASSERT_TRUE(KE::buildTextureArray({&odd}, out, true));
    ASSERT_EQ(out.mipCount, 2u);
    EXPECT_EQ(out.pixels[12], (2 * odd.pixels[0] + 2 * odd.pixels[4] + 2) / 4);
}

TEST(TextureArrayBuild, TheFirstBadSliceIsNamedAndTheOutputKept)
{
    const TextureAsset good = rgbaSlice(64, 64, 0);
    TextureAsset small = rgbaSlice(64, 32, 0);
    TextureAsset bc1 = good;
    bc1.format = F::BC1;
    TextureAsset array = good;
    array.layerCount = 2;
    TextureAsset shortPixels = good;
    shortPixels.pixels.resize(100);
    struct Case {
        std::vector<const TextureAsset*> slices;
        std::string reason;
    };
    const Case cases[] = {
        {{}, "no slices"},
        {{nullptr, &good}, "slice 0 missing"},
        {{&good, &small}, "slice 1: size differs from slice 0"},
        {{&good, &good, &bc1}, "slice 2: not RGBA8"},
        {{&good, &array}, "slice 1: is itself an array"},
        {{&good, nullptr}, "slice 1: missing"},
        {{&good, &shortPixels}, "slice 1: truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TextureAsset out = rgbaSlice(2, 2, 5);
        const std::vector<uint8_t> before = out.pixels;
        std::string reason;
        EXPECT_FALSE(KE::buildTextureArray(c.slices, out, true, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(out.pixels, before);
        EXPECT_EQ(out.width, 2u);
        EXPECT_FALSE(KE::buildTextureArray(c.slices, out, true)); // no reason wanted
    }
}

// A BC1 block: c0, c1 as 5:6:5, then 2-bit indices.
std::array<uint8_t, 8> bc1Block(uint16_t c0, uint16_t c1, uint32_t indices)
{
    return {uint8_t(c0),
            uint8_t(c0 >> 8),
            uint8_t(c1),
            uint8_t(c1 >> 8),
            uint8_t(indices),
            uint8_t(indices >> 8),
            uint8_t(indices >> 16),
            uint8_t(indices >> 24)};
}

TEST(TextureBlockDecode, Bc1PalettesInBothModes)
{
    uint8_t out[64];
    // c0 = pure red (31, 0, 0) > c1 = pure blue: four opaque entries.
    const auto fourColour = bc1Block(0xF800, 0x001F, 0b11100100); // texels 0..3 use indices 0..3
    KE::decodeBc1Block(fourColour.data(), out);
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, std::memcmp(out + i * 4, expected[i], 4)) << "index " << i;
    EXPECT_EQ(0, std::memcmp(out + 4 * 4, expected[0], 4)); // the rest use index 0

    // c0 == c1: three colours and transparent black for index 3.
    const auto threeColour = bc1Block(0x07E0, 0x07E0, 0xFFFFFFFF);
    KE::decodeBc1Block(threeColour.data(), out);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i * 4 + 3], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(TextureBlockDecode, Bc4PalettesInBothModes)
{
    uint8_t values[16];
    // a0 = 0 <= a1 = 255: the 6-value palette with 0 and 255 at indices 6 and 7.
    const uint8_t sixValue[8] = {0, 255, 0b10111110, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // texel 0: 6, texel 1: 7
    KE::decodeBc4Block(sixValue, values);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 255);
    // a0 = 200 > a1 = 60: 8 values; index 2 is (6*200 + 60) / 7 = 180.
    const uint8_t eightValue[8] = {200, 60, 0b00001010, 0, 0, 0, 0, 0}; // texel 0: 2, texel 1: 1
    KE::decodeBc4Block(eightValue, values);
    EXPECT_EQ(values[0], 180);
    EXPECT_EQ(values[1], 60);
    EXPECT_EQ(values[2], 200);
}

TEST(TextureBlockDecode, LevelsDropTexelsPastTheEdgesAndCheckTheirInput)
{
    // 6 x 6 BC1: 2 x 2 blocks, each a flat colour of its own.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> data;
    for (uint16_t c : colours) {
        const auto block = bc1Block(c, c, 0);
        data.insert(data.end(), block.begin(), block.end());
    }
    std::vector<uint8_t> out(6 * 6 * 4 + 4, 0xAB);
    ASSERT_TRUE(KE::decodeBlockLevelToRGBA8(F::BC1, data.data(), data.size(), 6, 6, out.data()));
    EXPECT_EQ(out[(5 * 6 + 5) * 4 + 0], 255); // bottom-right texel from block 3 (white)
    EXPECT_EQ(out[(0 * 6 + 4) * 4 + 1], 255); // top row, column 4: block 1 (green)
    EXPECT_EQ(out[(4 * 6 + 0) * 4 + 2], 255); // row 4, column 0: block 2 (blue)
    EXPECT_EQ(out[6 * 6 * 4], 0xAB) << "nothing written past the 36 texels";

    EXPECT_FALSE(KE::decodeBlockLevelToRGBA8(F::BC1, data.data(), data.size() - 1, 6, 6, out.data()));
    EXPECT_FALSE(KE::decodeBlockLevelToRGBA8(F::BC7, data.data(), data.size(), 4, 4, out.data()));
    EXPECT_FALSE(KE::decodeBlockLevelToRGBA8(F::BC1, data.data(), data.size(), 0, 4, out.data()));
    EXPECT_FALSE(KE::decodeBlockLevelToRGBA8(F::BC1, nullptr, data.size(), 4, 4, out.data()));
}

TEST(TextureBlockDecode, WholeTexturesDecodeEveryLayerAndLevelInPlace)
{
    // BC5, 2 layers of 4 x 4 with 3 levels (1 block each): red block then green block.
    TextureAsset t;
    t.uuid = {1, 2};
    t.name = "Normal";
    t.width = t.height = 4;
    t.channels = 4;
    t.mipCount = 3;
    t.layerCount = 2;
    t.format = F::BC5;
    t.srgb = true;
    for (int block = 0; block < 6; ++block) {
        const uint8_t red[8] = {uint8_t(block * 10), uint8_t(block * 10), 0, 0, 0, 0, 0, 0};
        const uint8_t green[8] = {uint8_t(block + 1), uint8_t(block + 1), 0, 0, 0, 0, 0, 0};
        t.pixels.insert(t.pixels.end(), red, red + 8);
        t.pixels.insert(t.pixels.end(), green, green + 8);
    }
    TextureAsset out;
    ASSERT_TRUE(KE::decodeTextureToRGBA8(t, out));
    EXPECT_EQ(out.uuid, t.uuid);
    EXPECT_EQ(out.name, "Normal");
    EXPECT_TRUE(out.srgb);
    EXPECT_EQ(out.format, F::RGBA8);
    ASSERT_EQ(out.pixels.size(), 2u * 84);
    // Layer 1, level 2 (1 x 1) comes from the sixth block.
    const uint8_t* texel = out.pixels.data() + textureArrayOffset(4, 4, 3, 1, 2, F::RGBA8);
    EXPECT_EQ(texel[0], 50);
    EXPECT_EQ(texel[1], 6);
    EXPECT_EQ(texel[2], 0);
    EXPECT_EQ(texel[3], 255);

    ASSERT_TRUE(KE::decodeTextureToRGBA8(t, t)); // the same record
    EXPECT_EQ(t.pixels, out.pixels);
    EXPECT_EQ(t.format, F::RGBA8);

    TextureAsset bc7 = out;
    bc7.format = F::BC7;
    TextureAsset untouched = rgbaSlice(2, 2, 1);
    EXPECT_FALSE(KE::decodeTextureToRGBA8(bc7, untouched));
    EXPECT_EQ(untouched.width, 2u);

    TextureAsset truncated = out;
    truncated.format = F::BC1;
    truncated.pixels.resize(2 * 24 - 1);
    EXPECT_FALSE(KE::decodeTextureToRGBA8(truncated, untouched));
    EXPECT_EQ(untouched.pixels.size(), 16u);
}

} // namespace
