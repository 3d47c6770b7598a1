#include "ContentManager/KAssetWriter.h"
#include "ContentManager/ShaderVariants.h"

#include <gtest/gtest.h>

using KAsset::Bytes;
using KAsset::Writer;
using KE::MaterialShaderVariant;
using KE::ParticleShaderVariant;
using KE::RendererBackend;

namespace {

MaterialShaderVariant material(RendererBackend backend, const std::string& tag)
{
    return MaterialShaderVariant{backend, "vs-" + tag, "fs-" + tag, "ui-" + tag, "cfs-" + tag, "cvs-" + tag};
}

// Version 1 (no header) and version 2 (header, UI vertex) payloads as older
// writers produced them.
Bytes olderPayload(int version, const std::vector<MaterialShaderVariant>& variants)
{
    Bytes b;
    if (version >= 2) {
        Writer::appendU8(b, 0);
        Writer::appendU8(b, static_cast<uint8_t>(version));
    }
    Writer::appendU8(b, static_cast<uint8_t>(variants.size()));
    for (const auto& v : variants) {
        Writer::appendU8(b, static_cast<uint8_t>(v.backend));
        Writer::appendString(b, v.vertex);
        Writer::appendString(b, v.fragment);
        if (version >= 2)
            Writer::appendString(b, v.uiVertex);
    }
    return b;
}

TEST(ShaderVariants, MaterialLayoutAndRoundTrip)
{
    const std::vector<MaterialShaderVariant> variants = {material(RendererBackend::OpenGL, "a"),
                                                         material(RendererBackend::Vulkan, "b")};
    const Bytes payload = KE::encodeMaterialShaderVariants(variants);

    Bytes expected = {0, 3, 2};
    for (const auto& v : variants) {
        Writer::appendU8(expected, static_cast<uint8_t>(v.backend));
        Writer::appendString(expected, v.vertex);
        Writer::appendString(expected, v.fragment);
        Writer::appendString(expected, v.uiVertex);
    }
    for (const auto& v : variants) {
        Writer::appendString(expected, v.clusteredFragment);
        Writer::appendString(expected, v.clusteredVertex);
    }
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(KE::decodeMaterialShaderVariants(payload), variants);

    EXPECT_TRUE(KE::encodeMaterialShaderVariants({}).empty());
    EXPECT_TRUE(KE::decodeMaterialShaderVariants({}).empty());
}

TEST(ShaderVariants, AtMost255AreWritten)
{
    std::vector<MaterialShaderVariant> many(300, material(RendererBackend::Software, "x"));
    const Bytes payload = KE::encodeMaterialShaderVariants(many);
    EXPECT_EQ(payload[2], 255);
    EXPECT_EQ(KE::decodeMaterialShaderVariants(payload).size(), 255u);

    std::vector<ParticleShaderVariant> particles(300,
                                                 ParticleShaderVariant{RendererBackend::Metal, "v", "f"});
    const Bytes particlePayload = KE::encodeParticleShaderVariants(particles);
    EXPECT_EQ(particlePayload[0], 255);
    EXPECT_EQ(KE::decodeParticleShaderVariants(particlePayload).size(), 255u);
}

TEST(ShaderVariants, OlderMaterialFormats)
{
    const std::vector<MaterialShaderVariant> full = {material(RendererBackend::D3D11, "a"),
                                                     material(RendererBackend::D3D12, "b")};

    const auto v1 = KE::decodeMaterialShaderVariants(olderPayload(1, full));
    ASSERT_EQ(v1.size(), 2u);
    EXPECT_EQ(v1[1].backend, RendererBackend::D3D12);
    EXPECT_EQ(v1[1].fragment, "fs-b");
    EXPECT_EQ(v1[1].uiVertex, "");
    EXPECT_EQ(v1[1].clusteredFragment, "");

    const auto v2 = KE::decodeMaterialShaderVariants(olderPayload(2, full));
    ASSERT_EQ(v2.size(), 2u);
    EXPECT_EQ(v2[0].uiVertex, "ui-a");
    EXPECT_EQ(v2[0].clusteredFragment, "");
    EXPECT_EQ(v2[0].clusteredVertex, "");
}

TEST(ShaderVariants, DamagedMaterialPayloads)
{
    const std::vector<MaterialShaderVariant> full = {material(RendererBackend::OpenGL, "a"),
                                                     material(RendererBackend::Vulkan, "b")};
    const Bytes payload = KE::encodeMaterialShaderVariants(full);
    const size_t lastPair = 2 * (4 + 5); // "cfs-b" and "cvs-b" with their lengths

    // Cut inside block 2: both variants, only the first with its clustered pair.
    auto cutInPairs = KE::decodeMaterialShaderVariants(Bytes(payload.begin(), payload.end() - 3));
    ASSERT_EQ(cutInPairs.size(), 2u);
    EXPECT_EQ(cutInPairs[0], full[0]);
    EXPECT_EQ(cutInPairs[1].uiVertex, "ui-b");
    EXPECT_EQ(cutInPairs[1].clusteredFragment, "");
    EXPECT_EQ(cutInPairs[1].clusteredVertex, "");
    EXPECT_EQ(KE::decodeMaterialShaderVariants(Bytes(payload.begin(), payload.end() - lastPair))[0], full[0]);

    // Cut inside block 1: the complete first variant, and no clustered pairs
    // (block 2 follows only a complete block 1).
    const size_t firstVariant = 3 + 1 + (4 + 4) * 3;
    auto cutInBlock1 =
        KE::decodeMaterialShaderVariants(Bytes(payload.begin(), payload.begin() + firstVariant + 6));
    ASSERT_EQ(cutInBlock1.size(), 1u);
    EXPECT_EQ(cutInBlock1[0].fragment, "fs-a");
    EXPECT_EQ(cutInBlock1[0].clusteredFragment, "");

    // Counts that promise more than the payload holds, and short headers.
    EXPECT_TRUE(KE::decodeMaterialShaderVariants(Bytes{0, 3}).empty());
    EXPECT_TRUE(KE::decodeMaterialShaderVariants(Bytes{0, 3, 200}).empty());
    EXPECT_TRUE(KE::decodeMaterialShaderVariants(Bytes{0, 3, 0}).empty());
    EXPECT_TRUE(KE::decodeMaterialShaderVariants(Bytes{9, 1, 0xFF, 0xFF, 0xFF, 0xFF}).empty());
}

TEST(ShaderVariants, ParticleLayoutRoundTripAndDamage)
{
    const std::vector<ParticleShaderVariant> variants = {
        {RendererBackend::OpenGL, "pv", "pf"}, {RendererBackend::Vulkan, "", std::string("\0\1", 2)}};
    const Bytes payload = KE::encodeParticleShaderVariants(variants);
    Bytes expected = {2};
    for (const auto& v : variants) {
        Writer::appendU8(expected, static_cast<uint8_t>(v.backend));
        Writer::appendString(expected, v.vertex);
        Writer::appendString(expected, v.fragment);
    }
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(KE::decodeParticleShaderVariants(payload), variants);
    EXPECT_TRUE(KE::encodeParticleShaderVariants({}).empty());

    // A first byte of 0 takes the count from the third byte.
    Bytes headed = {0, 77, 1};
    headed.insert(headed.end(), payload.begin() + 1, payload.end());
    const auto fromHeaded = KE::decodeParticleShaderVariants(headed);
    ASSERT_EQ(fromHeaded.size(), 1u);
    EXPECT_EQ(fromHeaded[0], variants[0]);
    EXPECT_TRUE(KE::decodeParticleShaderVariants(Bytes{0, 1}).empty());

    const auto cut = KE::decodeParticleShaderVariants(Bytes(payload.begin(), payload.end() - 1));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], variants[0]);
}

} // namespace
