// Cooking for archives: interleaved static mesh vertices, texture mip chains
// and every block format, checked by decoding the blocks again.

#include "ContentManager/TextureArrays.h"
#include "ContentManager/TextureBlockDecode.h"
#include "Kpak/PackCook.h"
#include "Kpak/TextureBlockEncoder.h"

#include "PackTestSupport.h"

#include <astcenc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace ke::test;
using KE::AssetType;

Kpak::PackSettings cookWith(uint8_t format, uint8_t quality = 0, bool arrays = false)
{
    Kpak::PackSettings s;
    s.cook = true;
    s.textureFormat = format;
    s.textureQuality = quality;
    s.cookTextureArrays = arrays;
    return s;
}

struct CookedTexture {
    uint32_t w = 0, h = 0, channels = 0, mips = 0, layers = 1;
    uint8_t format = 0, srgb = 0;
    Bytes pixels;
};

CookedTexture readCooked(const Bytes& image)
{
    CookedTexture t;
    const Bytes info = chunkOf(image, KAsset::kTagTextureInfo);
    uint64_t at = 0;
    KAsset::readTextureHeader(info, at, t.w, t.h, t.channels);
    KAsset::Reader::readU32(info, at, t.mips);
    KAsset::Reader::readU8(info, at, t.format);
    KAsset::Reader::readU8(info, at, t.srgb);
    KAsset::Reader::readU32(info, at, t.layers);
    t.pixels = chunkOf(image, KAsset::kTagPixels);
    return t;
}

// Level 0 of a cooked single texture, decoded back to RGBA8.
Bytes decodeLevel0(const CookedTexture& t)
{
    Bytes out(uint64_t{t.w} * t.h * 4);
    const uint32_t bx = (t.w + 3) / 4, by = (t.h + 3) / 4;
    if (KE::textureFormatCpuDecodable(static_cast<TextureFormat>(t.format))) {
        EXPECT_TRUE(KE::decodeBlockLevelToRGBA8(static_cast<TextureFormat>(t.format), t.pixels.data(),
                                                t.pixels.size(), t.w, t.h, out.data()));
        return out;
    }
    Bytes padded(uint64_t{bx} * by * 64);
    if (t.format == 2) {
        for (uint32_t b = 0; b < bx * by; ++b) {
            uint8_t texels[64];
            EXPECT_TRUE(decodeBc7Mode6(t.pixels.data() + b * 16, texels));
            for (int y = 0; y < 4; ++y)
                std::memcpy(padded.data() + (((b / bx) * 4 + y) * bx * 4 + (b % bx) * 4) * 4, texels + y * 16,
                            16);
        }
    } else {
        astcenc_config config;
        EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FASTEST,
                                      ASTCENC_FLG_DECOMPRESS_ONLY, &config),
                  ASTCENC_SUCCESS);
        astcenc_context* context = nullptr;
        EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
        void* slices[1] = {padded.data()};
        astcenc_image image{bx * 4, by * 4, 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        EXPECT_EQ(
            astcenc_decompress_image(context, t.pixels.data(), uint64_t{bx} * by * 16, &image, &swizzle, 0),
            ASTCENC_SUCCESS);
        astcenc_context_free(context);
    }
    for (uint32_t y = 0; y < t.h; ++y)
        std::memcpy(out.data() + y * t.w * 4, padded.data() + y * bx * 16, t.w * 4);
    return out;
}

TEST(PackCookTexture, SingleTexturesGetTheirWholeMipChain)
{
    struct Case {
        uint32_t w, h, levels;
    };
    for (const Case c : {Case{2, 2, 2}, Case{8, 2, 4}, Case{5, 5, 3}, Case{16, 16, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bytes source = gradient(c.w, c.h);
        const CookedTexture t =
            readCooked(Kpak::cookAssetForPack(textureImage({1, 1}, c.w, c.h, source), cookWith(0)));
        EXPECT_EQ(t.mips, c.levels);
        EXPECT_EQ(t.format, 0);
        EXPECT_EQ(t.srgb, 1);
        ASSERT_EQ(t.pixels.size(), KE::textureArraySliceBytes(c.w, c.h, c.levels, TextureFormat::RGBA8));
        EXPECT_TRUE(std::equal(source.begin(), source.end(), t.pixels.begin()));
        Bytes level1(uint64_t{std::max(1u, c.w / 2)} * std::max(1u, c.h / 2) * 4);
        KE::downsampleRGBA8Box(source.data(), c.w, c.h, level1.data());
        EXPECT_TRUE(std::equal(level1.begin(), level1.end(), t.pixels.begin() + source.size()));
        EXPECT_EQ(std::vector<uint8_t>(t.pixels.end() - 4, t.pixels.end()).size(),
                  4u); // ends in a 1 x 1 level
    }
}

TEST(PackCookTexture, EveryBlockFormatDecodesCloseToTheSource)
{
    struct Case {
        uint8_t format;
        uint8_t quality;
        int channels; // compared from R onwards
        int maxError;
    };
    const Case cases[] = {
        {1, 0, 4, 32}, {1, 2, 4, 24}, {2, 0, 4, 24}, {2, 2, 4, 24}, {3, 0, 4, 24},
        {3, 1, 4, 24}, {4, 0, 3, 24}, {5, 0, 1, 8},  {6, 0, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " quality " + std::to_string(c.quality));
        const uint32_t size = c.format == 1 ? 4 : 8; // the ASTC encoder is slow: keep its image tiny
        const Bytes source = gradient(size, size);
        const CookedTexture t = readCooked(
            Kpak::cookAssetForPack(textureImage({1, 1}, size, size, source), cookWith(c.format, c.quality)));
        ASSERT_EQ(t.format, c.format);
        ASSERT_EQ(t.mips, size == 4 ? 3u : 4u);
        ASSERT_EQ(t.pixels.size(),
                  KE::textureArraySliceBytes(size, size, t.mips, static_cast<TextureFormat>(c.format)));
        const Bytes decoded = decodeLevel0(t);
        int worst = 0;
        for (size_t i = 0; i < source.size(); ++i)
            if (static_cast<int>(i % 4) < c.channels)
                worst = std::max(worst, std::abs(source[i] - decoded[i]));
        EXPECT_LE(worst, c.maxError);
    }
}

// Colours on one line through RGBA space are what a single-subset block holds
// best: the BC7 encoder must then be close to exact.
TEST(PackCookTexture, Bc7BlocksOfColoursOnOneLineAreNearlyExact)
{
    Bytes line;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            line.push_back(static_cast<uint8_t>(c == 3 ? 255 - i * 9 : 20 + i * (c + 3) * 3));
    for (uint8_t quality : {0, 2}) {
        Bytes block;
        ASSERT_TRUE((Kpak::TextureBlockEncoder{4, 4, 2, quality}.encode(line, 1, 1, block)));
        ASSERT_EQ(block.size(), 16u);
        uint8_t decoded[64];
        ASSERT_TRUE(decodeBc7Mode6(block.data(), decoded));
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(decoded[i], line[i], 3) << "byte " << i;
    }
}

TEST(PackCookTexture, BlocksPastTheEdgeRepeatTheLastColumnAndRow)
{
    // 5 x 5: column 4 and row 4 white, everything else black.
    Bytes pixels(5 * 5 * 4, 0);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            if (x == 4 || y == 4)
                std::memset(pixels.data() + (y * 5 + x) * 4, 255, 4);
    const Kpak::TextureBlockEncoder bc1{5, 5, 4, 0};
    Bytes blocks;
    ASSERT_TRUE(bc1.encode(pixels, 1, 1, blocks));
    ASSERT_EQ(blocks.size(), 32u);
    Bytes whole(8 * 8 * 4);
    ASSERT_TRUE(
        KE::decodeBlockLevelToRGBA8(TextureFormat::BC1, blocks.data(), blocks.size(), 8, 8, whole.data()));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 4; x < 8; ++x)
            EXPECT_EQ(whole[(y * 8 + x) * 4], 255) << x << "," << y;
    EXPECT_EQ(whole[(7 * 8 + 0) * 4], 255); // rows 5 to 7 repeat row 4
    EXPECT_EQ(whole[(3 * 8 + 3) * 4], 0);

    // A 1 x 1 level is still one whole block.
    for (uint8_t format : {2, 4, 5}) {
        Bytes one;
        ASSERT_TRUE((Kpak::TextureBlockEncoder{1, 1, format, 0}.encode(Bytes(4, 9), 1, 1, one)));
        EXPECT_EQ(one.size(), format == 2 ? 16u : 8u);
    }
}

TEST(PackCookTexture, TheEncoderRefusesWhatItCannotEncode)
{
    Bytes out;
    EXPECT_FALSE((Kpak::TextureBlockEncoder{4, 4, 0, 0}.encode(gradient(4, 4), 1, 1, out)));
    EXPECT_FALSE((Kpak::TextureBlockEncoder{4, 4, 7, 0}.encode(gradient(4, 4), 1, 1, out)));
    EXPECT_FALSE((Kpak::TextureBlockEncoder{4, 4, 4, 0}.encode(gradient(4, 3), 1, 1, out))); // too few pixels
    EXPECT_FALSE(
        (Kpak::TextureBlockEncoder{4, 4, 4, 0}.encode(gradient(4, 4), 2, 1, out))); // one layer short
    EXPECT_FALSE((Kpak::TextureBlockEncoder{0, 4, 4, 0}.encode(gradient(4, 4), 1, 1, out))); // no width
    // A size past 64 bits is refused, not wrapped to zero and divided by.
    EXPECT_FALSE((Kpak::TextureBlockEncoder{0x80000000, 0x80000000, 4, 0}.encode(gradient(4, 4), 1, 1, out)));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE((Kpak::TextureBlockEncoder{4, 4, 4, 0}.encode(gradient(4, 4), 0, 1, out)));
    EXPECT_TRUE(out.empty());
}

TEST(PackCookTexture, TexturesOutsideTheConditionsComeBackUnchanged)
{
    const Bytes arrayPixels = gradient(4, 4, 3);
    struct Case {
        const char* name;
        Bytes image;
        Kpak::PackSettings settings;
    };
    const Case cases[] = {
        {"array without array cooking", textureImage({1, 1}, 4, 4, arrayPixels, 1, 0, 3), cookWith(4)},
        {"array without a block format", textureImage({1, 1}, 4, 4, arrayPixels, 1, 0, 3),
         cookWith(0, 0, true)},
        {"array of the wrong size", textureImage({1, 1}, 4, 4, gradient(4, 4, 2), 1, 0, 3),
         cookWith(4, 0, true)},
        {"already has mips", textureImage({1, 1}, 4, 4, Bytes(84, 1), 3), cookWith(4)},
        {"one texel wide", textureImage({1, 1}, 1, 8, gradient(1, 8)), cookWith(4)},
        {"not RGBA8", textureImage({1, 1}, 4, 4, Bytes(8, 1), 1, 4), cookWith(4)},
        {"pixels short", textureImage({1, 1}, 4, 4, gradient(4, 3)), cookWith(4)},
        {"single texture too large to size", textureImage({1, 1}, 0x80000000, 0x80000000, Bytes{}),
         cookWith(4)},
        {"array too large to size", textureImage({1, 1}, 0x80000000, 0x80000000, Bytes{}, 1, 0, 2),
         cookWith(4, 0, true)},
        {"no pixels chunk",
         container(AssetType::Texture, {1, 1}, "", {{KAsset::kTagTextureInfo, textureInfo(4, 4)}}),
         cookWith(4)},
        {"skeletal mesh",
         container(AssetType::SkeletalMesh, {1, 1}, "", {{KAsset::kTagPositions, floatsPayload({0, 0, 0})}}),
         cookWith(4)},
        {"not a container", Bytes{1, 2, 3}, cookWith(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kpak::cookAssetForPack(c.image, c.settings), c.image);
    }
}

TEST(PackCookTexture, ArraysAreCompressedWithTheirOwnMips)
{
    // Two layers of 8 x 8 with 2 mips each, RGBA8.
    Bytes pixels;
    for (int layer = 0; layer < 2; ++layer) {
        const Bytes level0 = gradient(8, 8, layer + 1);
        pixels.insert(pixels.end(), level0.end() - 256, level0.end());
        Bytes level1(64);
        KE::downsampleRGBA8Box(level0.data() + level0.size() - 256, 8, 8, level1.data());
        pixels.insert(pixels.end(), level1.begin(), level1.end());
    }
    const CookedTexture t =
        readCooked(Kpak::cookAssetForPack(textureImage({1, 1}, 8, 8, pixels, 2, 0, 2), cookWith(5, 0, true)));
    EXPECT_EQ(t.format, 5);
    EXPECT_EQ(t.mips, 2u);
    EXPECT_EQ(t.layers, 2u);
    EXPECT_EQ(t.pixels.size(), 2 * KE::textureArraySliceBytes(8, 8, 2, TextureFormat::BC4));
}

TEST(PackCookMesh, StaticMeshesGetOneInterleavedVertexBuffer)
{
    const Bytes indices = [] {
        Bytes b;
        KAsset::Writer::appendVec(b, std::vector<uint32_t>{0, 1, 2});
        return b;
    }();
    const Bytes image = container(AssetType::StaticMesh, {1, 1}, "",
                                  {{KAsset::kTagPositions, floatsPayload({1, 2, 3, -4, 5, 0.5f})},
                                   {KAsset::kTagIndices, indices},
                                   {KAsset::kTagNormals, floatsPayload({0, 1, 0})}, // only the first vertex
                                   {KAsset::kTagUVs, floatsPayload({0.25f, 0.75f, 1, 1})}});
    const Bytes cooked = Kpak::cookAssetForPack(image, cookWith(0));
    EXPECT_EQ(tagsOf(cooked), (std::vector<uint32_t>{KAsset::kTagMeta, KAsset::kTagIndices,
                                                     KAsset::kTagInterleavedVertices}));
    const Bytes vbo = chunkOf(cooked, KAsset::kTagInterleavedVertices);
    ASSERT_EQ(vbo.size(), 36u + 16 * 4);
    auto f = [&](size_t offset) {
        float v;
        std::memcpy(&v, vbo.data() + offset, 4);
        return v;
    };
    uint32_t count;
    std::memcpy(&count, vbo.data(), 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::vector<float>({f(4), f(8), f(12), f(16), f(20), f(24)}),
              std::vector<float>({-4, 2, 0.5f, 1, 5, 3}));
    uint64_t floats;
    std::memcpy(&floats, vbo.data() + 28, 8);
    EXPECT_EQ(floats, 16u);
    const std::vector<float> expected = {1, 2, 3, 0, 1, 0, 0.25f, 0.75f, -4, 5, 0.5f, 0, 0, 0, 1, 1};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(f(36 + i * 4), expected[i]) << i;

    // No normals and texture coordinates: zeros. A position count that is not a multiple of 3: unchanged.
    const Bytes bare = Kpak::cookAssetForPack(
        container(AssetType::StaticMesh, {1, 1}, "", {{KAsset::kTagPositions, floatsPayload({1, 1, 1})}}),
        cookWith(0));
    const Bytes bareVbo = chunkOf(bare, KAsset::kTagInterleavedVertices);
    ASSERT_EQ(bareVbo.size(), 36u + 32);
    EXPECT_TRUE(std::all_of(bareVbo.begin() + 36 + 12, bareVbo.end(), [](uint8_t b) { return b == 0; }));
    const Bytes odd = container(AssetType::StaticMesh, {1, 1}, "",
                                {{KAsset::kTagPositions, floatsPayload({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}});
    EXPECT_EQ(Kpak::cookAssetForPack(odd, cookWith(0)), odd);
}

} // namespace
