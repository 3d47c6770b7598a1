// The source-file path of an asset never reaches an archive; damaged
// containers are left exactly as they are.

#include "ContentManager/KAssetMeta.h"
#include "Kpak/PackMetaStrip.h"

#include "PackTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ke::test;
using KE::AssetType;

TEST(PackMetaStrip, TheSourcePathIsEmptiedAndTheChunkShortened)
{
    const Bytes before = container(AssetType::Texture, {5, 6}, "Textures/T.kasset",
                                   {{KAsset::kTagPixels, Bytes{1, 2, 3}}}, "/home/artist/t.png");
    Bytes after = before;
    ASSERT_TRUE(Kpak::stripSourcePath(after));
    EXPECT_EQ(after.size(), before.size() - std::string("/home/artist/t.png").size());
    KAsset::Reader r;
    ASSERT_TRUE(r.openData(after));
    KAsset::MetaInfo meta;
    ASSERT_TRUE(KAsset::decodeMeta(r.find(KAsset::kTagMeta)->data, 2, meta));
    EXPECT_EQ(meta.uuid, (KE::UUID{5, 6}));
    EXPECT_EQ(meta.path, "Textures/T.kasset");
    EXPECT_TRUE(meta.sourceFile.empty());
    EXPECT_EQ(r.find(KAsset::kTagPixels)->data, (Bytes{1, 2, 3}));
    EXPECT_EQ(after, container(AssetType::Texture, {5, 6}, "Textures/T.kasset",
                               {{KAsset::kTagPixels, Bytes{1, 2, 3}}}));
}

TEST(PackMetaStrip, ContainersWithoutAPathOrWithDamageAreLeftAlone)
{
    auto withMeta = [](const Bytes& meta) {
        KAsset::Writer w;
        w.addChunk(KAsset::kTagMeta, meta.data(), meta.size());
        return w.toBytes(3);
    };
    Bytes lyingName = metaPayload(AssetType::Texture, {1, 1}, "n", "p", "src");
    lyingName[18] = 200; // the name claims more bytes than the chunk holds
    Bytes lyingSource = metaPayload(AssetType::Texture, {1, 1}, "n", "p", "src");
    lyingSource[lyingSource.size() - 7] = 9; // the source length runs past the end
    Bytes tooMany = withMeta(metaPayload(AssetType::Texture, {1, 1}, "n", "p", "src"));
    tooMany[8] = 0; // no chunk counted
    const Bytes cases[] = {
        container(AssetType::Texture, {1, 1}, "p", {}),
        withMeta(Bytes(21, 0)),
        withMeta(lyingName),
        withMeta(lyingSource),
        tooMany,
        Bytes(31, 'K'),
        Bytes(),
    };
    for (const Bytes& in : cases) {
        Bytes copy = in;
        EXPECT_FALSE(Kpak::stripSourcePath(copy));
        EXPECT_EQ(copy, in);
    }
}

} // namespace
