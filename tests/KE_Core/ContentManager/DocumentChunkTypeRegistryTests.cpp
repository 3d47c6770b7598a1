// Struct- and enum-type assets register their definitions while decoding; an
// unreadable text keeps the asset's record but leaves the registry alone.

#include "AssetChunkTestSupport.h"
#include "ContentManager/DocumentChunkTags.h"
#include "ContentManager/DocumentFamilyDecode.h"
#include "ContentManager/KAssetMeta.h"
#include "LogCapture.h"
#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

namespace {

using namespace KE::AssetChunks;
using ke::test::bytesOf;
using ke::test::containerWith;

StructTypeAsset decodeStructAt(const std::string& path, const ke::test::ChunkList& chunks)
{
    StructTypeAsset asset;
    asset.path = path;
    decodeStructType(containerWith(chunks, KE::AssetType::StructType), asset);
    return asset;
}

EnumTypeAsset decodeEnumAt(const std::string& path, const ke::test::ChunkList& chunks)
{
    EnumTypeAsset asset;
    asset.path = path;
    decodeEnumType(containerWith(chunks, KE::AssetType::EnumType), asset);
    return asset;
}

class DocumentTypeRegistryTest : public ke::test::LogTest {};

TEST_F(DocumentTypeRegistryTest, StructIsRegisteredUnderItsPathAndNamedAfterItsStem)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    const uint64_t start = reg.generation();
    const std::string text = R"({"name":"Other","fields":[{"name":"hp","type":3,"default":100}]})";
    const StructTypeAsset asset =
        decodeStructAt("Types/Player.kasset", {{KAsset::kTagStructDef, bytesOf(text)}});
    EXPECT_EQ(asset.json, text);
    EXPECT_EQ(reg.generation(), start + 1);

    KE::StructDef def;
    ASSERT_TRUE(reg.getStruct("Types/Player.kasset", def));
    EXPECT_EQ(def.name, "Player");
    EXPECT_EQ(def.source, "Types/Player.kasset");
    ASSERT_EQ(def.fields.size(), 1u);
    EXPECT_EQ(def.fields[0].defaultValue.i, 100);

    // Loading the asset again replaces the definition.
    decodeStructAt("Types/Player.kasset", {{KAsset::kTagStructDef, bytesOf(R"({"fields":[]})")}});
    EXPECT_EQ(reg.generation(), start + 2);
    ASSERT_TRUE(reg.getStruct("Types/Player.kasset", def));
    EXPECT_TRUE(def.fields.empty());
}

TEST_F(DocumentTypeRegistryTest, EnumIsRegisteredUnderItsPath)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    const EnumTypeAsset asset =
        decodeEnumAt("Game/Data/Mood.v2.kasset",
                     {{KAsset::kTagEnumDef, bytesOf(R"({"entries":[{"name":"Calm","value":4}]})")}});
    KE::EnumDef def;
    ASSERT_TRUE(reg.getEnum("Game/Data/Mood.v2.kasset", def));
    EXPECT_EQ(def.name, "Mood.v2");
    ASSERT_EQ(def.entries.size(), 1u);
    EXPECT_EQ(def.entries[0].value, 4);
    EXPECT_FALSE(reg.hasStruct("Game/Data/Mood.v2.kasset"));
}

TEST_F(DocumentTypeRegistryTest, UnreadableOrMissingTextKeepsTheRecordAndLeavesTheRegistry)
{
    ke::test::CaptureSink sink;
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    const uint64_t start = reg.generation();

    const StructTypeAsset broken =
        decodeStructAt("Types/Broken.kasset", {{KAsset::kTagStructDef, bytesOf("{")}});
    EXPECT_EQ(broken.json, "{");
    const StructTypeAsset wrongKind =
        decodeStructAt("Types/Wrong.kasset",
                       {{KAsset::kTagStructDef, bytesOf(R"({"fields":[{"name":"x","type":"int"}]})")}});
    const StructTypeAsset missing = decodeStructAt("Types/Missing.kasset", {});
    EXPECT_TRUE(missing.json.empty());
    const EnumTypeAsset brokenEnum =
        decodeEnumAt("Types/E.kasset", {{KAsset::kTagEnumDef, bytesOf("[1,2]")}});
    EXPECT_EQ(brokenEnum.json, "[1,2]");

    EXPECT_EQ(reg.generation(), start);
    EXPECT_FALSE(reg.hasStruct("Types/Broken.kasset"));
    EXPECT_FALSE(reg.hasStruct("Types/Wrong.kasset"));
    EXPECT_FALSE(reg.hasStruct("Types/Missing.kasset"));
    EXPECT_FALSE(reg.hasEnum("Types/E.kasset"));
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(DocumentTypeRegistryTest, SaveGameTemplatesAreNotRegistered)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    const uint64_t start = reg.generation();
    SaveGameTemplateAsset asset;
    asset.path = "Saves/Slot.kasset";
    decodeSaveGameTemplate(containerWith({{KAsset::kTagSaveGameTemplate, bytesOf(R"({"fields":[]})")}},
                                         KE::AssetType::SaveGameTemplate),
                           asset);
    EXPECT_EQ(asset.json, R"({"fields":[]})");
    EXPECT_EQ(reg.generation(), start);
}

} // namespace
