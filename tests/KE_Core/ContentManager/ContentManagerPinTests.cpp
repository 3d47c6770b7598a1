// Pins, unloading, AssetRef, enumeration and discovery.

#include "ContentManagerTestSupport.h"

#include <algorithm>

namespace {

using ke::test::ContentTest;
using ke::test::makeRecord;
using ke::test::writeAsset;

TextureAsset texture(KE::UUID id, const std::string& path = {})
{
    TextureAsset t = makeRecord<TextureAsset>(KE::AssetType::Texture, id, "T", path);
    t.width = t.height = 1;
    t.channels = 4;
    t.pixels = {1, 2, 3, 4};
    return t;
}

TEST(ContentManagerPinTest, PinsCountAndAreIndependentOfLoading)
{
    ContentManager cm;
    const KE::UUID id{40, 2};
    cm.unpinAsset(id);
    EXPECT_FALSE(cm.isPinned(id));
    EXPECT_EQ(cm.pinCounts.count(id), 0u) << "unpinning an unpinned id creates no entry";

    cm.pinAsset(id); // not loaded: still pinned
    cm.pinAsset(id);
    cm.unpinAsset(id);
    EXPECT_TRUE(cm.isPinned(id));
    cm.unpinAsset(id);
    EXPECT_FALSE(cm.isPinned(id));
    EXPECT_EQ(cm.pinCounts.count(id), 0u);
}

TEST(ContentManagerPinTest, UnloadRefusesPinnedAndUnknownAssetsAndDropsTheRest)
{
    ContentManager cm;
    const KE::UUID id = cm.registerTexture(texture({41, 1}, "mem://t"));
    cm.pinAsset(id);
    EXPECT_FALSE(cm.unloadAsset(id));
    EXPECT_NE(cm.getTexture(id), nullptr);
    EXPECT_EQ(cm.idForPath("mem://t"), id);
    EXPECT_EQ(cm.assetType(id), KE::AssetType::Texture);

    cm.unpinAsset(id);
    EXPECT_TRUE(cm.unloadAsset(id));
    EXPECT_EQ(cm.getTexture(id), nullptr);
    EXPECT_EQ(cm.idForPath("mem://t"), KE::UUID{});
    EXPECT_EQ(cm.assetType(id), KE::AssetType::None);
    const auto ids = cm.enumerateIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    EXPECT_FALSE(cm.unloadAsset(id));
    EXPECT_FALSE(cm.unloadAsset({99, 99}));
}

TEST(ContentManagerPinTest, UnloadingTheFirstOfTwoRecordsOnOnePathKeepsThePath)
{
    ContentManager cm;
    const KE::UUID first = cm.registerTexture(texture({42, 1}, "mem://shared"));
    const KE::UUID second = cm.registerTexture(texture({42, 2}, "mem://shared"));
    EXPECT_TRUE(cm.unloadAsset(first));
    EXPECT_EQ(cm.idForPath("mem://shared"), second);
    EXPECT_NE(cm.getTexture(second), nullptr) << "the moved record still resolves";
}

TEST(ContentManagerPinTest, BuiltinsCanBeUnloaded)
{
    ContentManager cm;
    EXPECT_TRUE(cm.unloadAsset({4, 1}));
    EXPECT_EQ(cm.getTexture({4, 1}), nullptr);
    EXPECT_NE(cm.getTexture({2, 1}), nullptr);
    EXPECT_EQ(cm.enumerateIds().size(), 17u);
}

TEST_F(ContentTest, AssetRefPinsOnlyAResolvedRecordAndReleasesItsPin)
{
    ContentManager cm;
    const KE::UUID id = cm.registerTexture(texture({43, 1}));
    {
        AssetRef<TextureAsset> ref;
        ASSERT_TRUE(cm.ensureResident(id));
        ref.id = id;
        ref.asset = cm.getTexture(id);
        ref.manager = &cm;
        cm.pinAsset(id);
        EXPECT_FALSE(cm.unloadAsset(id));
    }
    EXPECT_FALSE(cm.isPinned(id));
    {
        AssetRef<TextureAsset> missing;
        missing.id = {43, 9};
        missing.asset = cm.getTexture(missing.id); // null: no manager, no pin
        EXPECT_EQ(missing.asset, nullptr);
    }
    EXPECT_TRUE(cm.pinCounts.empty());
    EXPECT_TRUE(cm.unloadAsset(id));
}

TEST_F(ContentTest, DiscoveryLoadsFilesOfTheTypeOnceAndSkipsOthers)
{
    writeAsset(contentDir() / "Input/Jump.kasset",
               makeRecord<InputActionAsset>(KE::AssetType::InputAction, {50, 1}, "Jump"));
    writeAsset(contentDir() / "Input/Deep/Run.kasset",
               makeRecord<InputActionAsset>(KE::AssetType::InputAction, {50, 2}, "Run"));
    writeAsset(contentDir() / "Input/Map.kasset",
               makeRecord<InputMappingContextAsset>(KE::AssetType::InputMappingContext, {50, 3}, "Map"));
    writeAsset(contentDir() / "Input/Upper.KASSET",
               makeRecord<InputActionAsset>(KE::AssetType::InputAction, {50, 4}, "Upper"));

    ContentManager empty;
    InputActionAsset known = makeRecord<InputActionAsset>(KE::AssetType::InputAction, {50, 9}, "Known");
    empty.registerInputAction(known);
    EXPECT_EQ(empty.discoverAssets(KE::AssetType::InputAction), (std::vector<KE::UUID>{{50, 9}}))
        << "no content root: the known ids only";

    ContentManager cm(contentDir().string());
    cm.registerInputAction(known);
    cm.loadAsset("Input/Jump.kasset"); // known and on disk: listed once, among the known ids
    std::vector<KE::UUID> found = cm.discoverAssets(KE::AssetType::InputAction);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(std::count(found.begin(), found.end(), KE::UUID{50, 1}), 1);
    EXPECT_EQ(found.back(), (KE::UUID{50, 2}));
    EXPECT_NE(cm.getInputAction({50, 2}), nullptr);
    EXPECT_EQ(cm.getInputMappingContext({50, 3}), nullptr);
    EXPECT_EQ(cm.getInputAction({50, 4}), nullptr);
}

} // namespace
