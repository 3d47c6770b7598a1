// Filling the registry from the struct- and enum-type assets of a project's
// content folder.

#include "ContentManager/ContentManager.h"
#include "LogCapture.h"
#include "Project/TypeRegistry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;

class TypeRegistryContentTest : public ke::test::LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        fs::create_directories(content());
        home_.emplace("HOME", tmp.path().string());
        data_.emplace("XDG_DATA_HOME", (tmp / "data").string());
        config_.emplace("XDG_CONFIG_HOME", (tmp / "config").string());
        keConfig_.emplace("KE_CONFIG_DIR", (tmp / "config").string());
        KE::TypeRegistry::instance().clear();
    }

    fs::path content() const { return tmp / "Project" / "Content"; }

    // Saved the way the editor saves a type asset.
    template <class Asset>
    void save(KE::AssetType type, const std::string& path, const std::string& json)
    {
        Asset asset;
        asset.type = type;
        asset.path = path;
        asset.name = fs::path(path).stem().string();
        asset.json = json;
        ASSERT_TRUE(KE::saveAssetFile(asset, content().string()));
    }

    ke::test::TempDir tmp;

private:
    std::optional<ke::test::ScopedEnv> home_, data_, config_, keConfig_;
};

TEST_F(TypeRegistryContentTest, RefreshRegistersEveryTypeAssetUnderItsPath)
{
    KE::EnumDef colour;
    colour.entries = {{"Red", 1, {}}, {"Blue", 2, {}}};
    save<EnumTypeAsset>(KE::AssetType::EnumType, "Types/Colour.kasset", KE::TypeRegistry::enumToJson(colour));

    KE::StructDef player;
    player.fields.emplace_back();
    player.fields.back().name = "hp";
    player.fields.back().type = KestrixCode::PinType::Int;
    player.fields.back().defaultValue.type = KestrixCode::PinType::Int;
    player.fields.back().defaultValue.i = 100;
    player.fields.emplace_back();
    player.fields.back().name = "team";
    player.fields.back().type = KestrixCode::PinType::Enum;
    player.fields.back().typeName = "Types/Colour.kasset";
    player.fields.back().defaultValue.type = KestrixCode::PinType::Enum;
    player.fields.back().defaultValue.s = "Blue";
    save<StructTypeAsset>(KE::AssetType::StructType, "Deep/Er/Player.kasset",
                          KE::TypeRegistry::structToJson(player));
    // Damaged text: the asset loads, its definition is not registered.
    save<StructTypeAsset>(KE::AssetType::StructType, "Broken.kasset", "{not json");
    // Another type of asset is not a type asset.
    save<InputActionAsset>(KE::AssetType::InputAction, "Jump.kasset", "{}");

    ContentManager cm(content().string());
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    EXPECT_EQ(KE::TypeRegistry::refreshFromContent(cm), 3u);

    KE::StructDef def;
    ASSERT_TRUE(reg.getStruct("Deep/Er/Player.kasset", def));
    EXPECT_EQ(def.name, "Player");
    EXPECT_EQ(def.source, "Deep/Er/Player.kasset");
    KE::EnumDef e;
    ASSERT_TRUE(reg.getEnum("Types/Colour.kasset", e));
    EXPECT_EQ(e.name, "Colour");
    EXPECT_FALSE(reg.hasStruct("Broken.kasset"));
    EXPECT_EQ(reg.structs().size(), 1u);

    const KestrixCode::Value v = reg.makeDefaultValue("Deep/Er/Player.kasset");
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_EQ(v.items[0].i, 100);
    EXPECT_EQ(v.items[1].i, 2);

    // Clearing while the assets stay resident: a refresh registers them again.
    reg.clear();
    EXPECT_EQ(KE::TypeRegistry::refreshFromContent(cm), 3u);
    EXPECT_TRUE(reg.hasStruct("Deep/Er/Player.kasset"));
    EXPECT_TRUE(reg.hasEnum("Types/Colour.kasset"));

    // Nothing missing: a second refresh changes nothing.
    const uint64_t generation = reg.generation();
    EXPECT_EQ(KE::TypeRegistry::refreshFromContent(cm), 3u);
    EXPECT_EQ(reg.generation(), generation);
}

TEST_F(TypeRegistryContentTest, AProjectWithoutTypesRegistersNothing)
{
    ContentManager cm(content().string());
    EXPECT_EQ(KE::TypeRegistry::refreshFromContent(cm), 0u);
    ContentManager noRoot;
    EXPECT_EQ(KE::TypeRegistry::refreshFromContent(noRoot), 0u);
    EXPECT_TRUE(KE::TypeRegistry::instance().structs().empty());
}

} // namespace
