#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetWriter.h"

#include <gtest/gtest.h>

using KAsset::Bytes;
using KAsset::MetaInfo;
using KAsset::Writer;

namespace {

RuntimeAsset sampleAsset()
{
    RuntimeAsset a;
    a.uuid = KE::UUID{0x0123456789ABCDEFULL, 0x1122334455667788ULL};
    a.name = "Crate";
    a.path = "Meshes/Crate.kasset";
    a.type = KE::AssetType::StaticMesh;
    a.sourceFile = "/art/crate.fbx";
    return a;
}

TEST(KAssetMeta, VersionTwoLayout)
{
    const Bytes meta = KAsset::encodeMeta(sampleAsset());
    Bytes expected;
    Writer::appendU16(expected, 1);
    Writer::appendU64(expected, 0x0123456789ABCDEFULL);
    Writer::appendU64(expected, 0x1122334455667788ULL);
    Writer::appendString(expected, "Crate");
    Writer::appendString(expected, "Meshes/Crate.kasset");
    Writer::appendString(expected, "/art/crate.fbx");
    EXPECT_EQ(meta, expected);

    MetaInfo info;
    ASSERT_TRUE(KAsset::decodeMeta(meta, 2, info));
    EXPECT_EQ(info.assetType, 1);
    EXPECT_EQ(info.uuid, sampleAsset().uuid);
    EXPECT_EQ(info.name, "Crate");
    EXPECT_EQ(info.path, "Meshes/Crate.kasset");
    EXPECT_EQ(info.sourceFile, "/art/crate.fbx");
}

// Version 1 has no UUID: the strings follow the type directly, and the source
// file may be missing.
TEST(KAssetMeta, VersionOneHasNoUuid)
{
    Bytes v1;
    Writer::appendU16(v1, 3);
    Writer::appendString(v1, "Brick");
    Writer::appendString(v1, "Textures/Brick.kasset");
    MetaInfo info;
    ASSERT_TRUE(KAsset::decodeMeta(v1, 1, info));
    EXPECT_TRUE(info.uuid.isNull());
    EXPECT_EQ(info.name, "Brick");
    EXPECT_EQ(info.path, "Textures/Brick.kasset");
    EXPECT_EQ(info.sourceFile, "");

    // The same bytes read as version 2 lack room for the UUID's low half.
    EXPECT_FALSE(KAsset::decodeMeta(v1, 2, info));
}

TEST(KAssetMeta, DamagedPayloads)
{
    const Bytes full = KAsset::encodeMeta(sampleAsset());
    struct Case {
        const char* name;
        size_t keep;
        bool ok;
        const char* sourceFile;
    };
    const Case cases[] = {
        {"empty", 0, false, ""},
        {"type only", 2, false, ""},
        {"12 bytes: UUID low half missing", 12, false, ""},
        {"UUID only", 18, false, ""},
        {"name cut", 18 + 4 + 3, false, ""},
        {"path missing", 18 + 9, false, ""},
        {"source file missing", 18 + 9 + 23, true, ""},
        {"source file cut", full.size() - 1, true, ""},
        {"whole", full.size(), true, "/art/crate.fbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetaInfo info;
        info.name = "untouched";
        const Bytes payload(full.begin(), full.begin() + static_cast<long>(c.keep));
        EXPECT_EQ(KAsset::decodeMeta(payload, 2, info), c.ok);
        if (c.ok) {
            EXPECT_EQ(info.name, "Crate");
            EXPECT_EQ(info.sourceFile, c.sourceFile);
        } else {
            EXPECT_EQ(info.name, "untouched");
        }
    }
}

} // namespace
