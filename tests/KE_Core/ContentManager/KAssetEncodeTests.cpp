#include "ContentManager/AssetEncode.h"
#include "ContentManager/DocumentAssets.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using KAsset::Reader;
using KAsset::Writer;

namespace {

ShaderAsset sampleShader()
{
    ShaderAsset shader;
    shader.uuid = KE::UUID::generate();
    shader.name = "Unlit";
    shader.path = "Shaders/Unlit.kasset";
    shader.type = KE::AssetType::Shader;
    shader.source = "void main() {}";
    return shader;
}

TEST(KAssetEncode, MetaComesFirstAndTheFileReadsBack)
{
    const ShaderAsset shader = sampleShader();
    Writer w;
    ASSERT_TRUE(encodeAssetChunks(shader, w));
    ASSERT_GE(w.chunks().size(), 2u);
    EXPECT_EQ(w.chunks()[0].tag, KAsset::kTagMeta);
    EXPECT_EQ(w.chunks()[0].data, KAsset::encodeMeta(shader));

    ke::test::TempDir dir;
    const auto target = dir / "Unlit.kasset";
    ASSERT_TRUE(w.write(target, static_cast<uint16_t>(shader.type)));
    Reader r;
    ASSERT_TRUE(r.open(target));
    EXPECT_EQ(r.header.version, 2);
    EXPECT_EQ(r.header.assetType, 9);
    ASSERT_NE(r.find(KAsset::kTagMeta), nullptr);
    KAsset::MetaInfo meta;
    ASSERT_TRUE(KAsset::decodeMeta(r.find(KAsset::kTagMeta)->data, r.header.version, meta));
    EXPECT_EQ(meta.uuid, shader.uuid);
    EXPECT_EQ(meta.name, "Unlit");
    EXPECT_EQ(meta.assetType, 9);
}

// A type outside 1 to 26 encodes nothing but META and reports false.
TEST(KAssetEncode, UnknownTypesAreRefused)
{
    for (uint32_t type : {0u, 27u, 0xFFFFu}) {
        SCOPED_TRACE(type);
        RuntimeAsset asset;
        asset.type = static_cast<KE::AssetType>(type);
        Writer w;
        EXPECT_FALSE(encodeAssetChunks(asset, w));
        ASSERT_EQ(w.chunks().size(), 1u);
        EXPECT_EQ(w.chunks()[0].tag, KAsset::kTagMeta);
    }
}

} // namespace
