// Texture chunks: round trips, the exact TXMI layout, and how short or older
// headers are read.

#include "AssetChunkTestSupport.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"

#include <gtest/gtest.h>

using namespace ke::test;
using KE::AssetChunks::decodeTexture;

namespace {

// A 4x4 RGBA8 texture with its three mip levels (4x4, 2x2, 1x1) per layer.
TextureAsset mippedTexture(uint32_t layers)
{
    TextureAsset texture;
    texture.type = KE::AssetType::Texture;
    texture.name = "Bricks";
    texture.path = "Textures/Bricks.kasset";
    texture.sourceFile = "/art/bricks.png";
    texture.width = 4;
    texture.height = 4;
    texture.channels = 4;
    texture.mipCount = 3;
    texture.format = TextureFormat::RGBA8;
    texture.srgb = true;
    texture.layerCount = layers;
    for (size_t i = 0; i < (64 + 16 + 4) * layers; ++i)
        texture.pixels.push_back(static_cast<uint8_t>(i * 7));
    return texture;
}

void expectSameTexture(const TextureAsset& a, const TextureAsset& b)
{
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.mipCount, b.mipCount);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.srgb, b.srgb);
    EXPECT_EQ(a.layerCount, b.layerCount);
}

TextureAsset decodeInfo(const KAsset::Bytes& txmi)
{
    return decodeChunk(decodeTexture, KAsset::kTagTextureInfo, txmi);
}

} // namespace

TEST(TextureChunkTests, SingleLayerTextureRoundTripsWithAnEighteenByteHeader)
{
    const TextureAsset saved = mippedTexture(1);
    const KAsset::Reader reader = saveAndOpen(saved);
    EXPECT_EQ(tagNames(reader), (std::vector<std::string>{"META", "TXMI", "PIXL"}));
    EXPECT_EQ(payloadOf(reader, KAsset::kTagTextureInfo),
              Payload().u32(4).u32(4).u32(4).u32(3).u8(0).u8(1).bytes());
    EXPECT_EQ(payloadOf(reader, KAsset::kTagPixels), saved.pixels);
    TextureAsset decoded;
    decodeTexture(reader, decoded);
    expectSameTexture(decoded, saved);
}

TEST(TextureChunkTests, LayeredBlockCompressedTextureRoundTripsWithATwentyTwoByteHeader)
{
    TextureAsset saved = mippedTexture(6);
    saved.format = TextureFormat::BC1;
    saved.srgb = false;
    const KAsset::Reader reader = saveAndOpen(saved);
    EXPECT_EQ(payloadOf(reader, KAsset::kTagTextureInfo),
              Payload().u32(4).u32(4).u32(4).u32(3).u8(4).u8(0).u32(6).bytes());
    TextureAsset decoded;
    decodeTexture(reader, decoded);
    expectSameTexture(decoded, saved);
}

TEST(TextureChunkTests, HeaderFieldsPastThePayloadKeepTheirDefaults)
{
    struct Case {
        const char* what;
        KAsset::Bytes txmi;
        uint32_t width, height, channels, mips;
        uint8_t format;
        bool srgb;
        uint32_t layers;
    };
    const Case cases[] = {
        {"without layer count", Payload().u32(8).u32(2).u32(4).u32(4).u8(2).u8(7), 8, 2, 4, 4, 2, true, 1},
        {"zero counts", Payload().u32(8).u32(2).u32(4).u32(0).u8(2).u8(0).u32(0), 8, 2, 4, 1, 2, false, 1},
        {"ends after the format", Payload().u32(8).u32(2).u32(4).u32(5).u8(3), 8, 2, 4, 5, 3, false, 1},
        {"ends inside the channels", Payload().u32(8).u32(2).u8(4), 8, 2, 0, 1, 0, false, 1},
        {"empty", KAsset::Bytes{}, 0, 0, 0, 1, 0, false, 1},
        {"older wide layout", Payload().u64(16).u64(8).u64(4).u32(2).u8(5).u8(1).u32(3), 16, 8, 4, 2, 5, true,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextureAsset t = decodeInfo(c.txmi);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.channels, c.channels);
        EXPECT_EQ(t.mipCount, c.mips);
        EXPECT_EQ(static_cast<uint8_t>(t.format), c.format);
        EXPECT_EQ(t.srgb, c.srgb);
        EXPECT_EQ(t.layerCount, c.layers);
    }
}

TEST(TextureChunkTests, TextureWithoutChunksKeepsTheRecordDefaults)
{
    TextureAsset texture;
    decodeTexture(containerWith({}, KE::AssetType::Texture), texture);
    expectSameTexture(texture, TextureAsset{});
    EXPECT_EQ(texture.width, 0u);
    EXPECT_EQ(texture.mipCount, 1u);
}
