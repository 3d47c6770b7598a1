// Mounting archives built with the archive writer: precedence, indexes,
// overlays, whole-archive loads and the detached entry reader.

#include "ContentManagerTestSupport.h"

#include "ContentManager/DetachedPakEntryReader.h"
#include "ContentManager/SceneIdentity.h"

#include <thread>

namespace {

using ke::test::ContentTest;
using ke::test::imageOf;
using ke::test::makeRecord;
using ke::test::PakBuilder;
using ke::test::themeRecord;

TEST(SceneIdentityTest, DerivesTheFixedIdsOfPaths)
{
    EXPECT_EQ(sceneUuidForPath(""), (KE::UUID{0xcbf29ce484222325ULL, 0xcbf29de484222296ULL}));
    EXPECT_EQ(sceneUuidForPath("a"), (KE::UUID{0xaf63dc4c8601ec8cULL, 0xaf65424c860169b5ULL}));
    EXPECT_EQ(sceneUuidForPath("__scene_index__"), (KE::UUID{0xdc4675d032f4a534ULL, 0x085c879050b96da1ULL}));
    EXPECT_EQ(sceneUuidForPath("Levels\\Intro.kescene"), sceneUuidForPath("Levels/Intro.kescene"));
    EXPECT_NE(sceneUuidForPath("levels/intro.kescene"), sceneUuidForPath("Levels/Intro.kescene"));
}

TEST_F(ContentTest, MountingRecordsIdsPathsAndTypesWithoutLoading)
{
    PakBuilder pak;
    pak.add(themeRecord({70, 1}, "stored.kasset", "{\"a\":1}"), "Themes/A.kasset");
    pak.write(tmp / "base.kpak");

    ContentManager cm(contentDir().string());
    EXPECT_FALSE(cm.mountPak((tmp / "missing.kpak").string(), nullptr));
    EXPECT_TRUE(cm.mountedPaks.empty());
    ASSERT_TRUE(cm.mountPak((tmp / "base.kpak").string(), nullptr));
    EXPECT_EQ(cm.pakIndexById.at({70, 1}), 0u);
    EXPECT_EQ(cm.pakIdByPath.at("Themes/A.kasset"), (KE::UUID{70, 1}));
    EXPECT_EQ(cm.pakPathById.at({70, 1}), "Themes/A.kasset");
    EXPECT_EQ(cm.assetType({70, 1}), KE::AssetType::Theme);
    EXPECT_FALSE(cm.isLoaded(KE::UUID{70, 1}));
    EXPECT_EQ(cm.enumerateIds(KE::AssetType::Theme), (std::vector<KE::UUID>{{70, 1}}));

    // Loading the packed path reads the entry and registers it under that path.
    EXPECT_EQ(cm.loadAsset("Themes/A.kasset"), (KE::UUID{70, 1}));
    ASSERT_NE(cm.getTheme({70, 1}), nullptr);
    EXPECT_EQ(cm.getTheme({70, 1})->json, "{\"a\":1}");
    EXPECT_EQ(cm.getTheme({70, 1})->path, "Themes/A.kasset");
    EXPECT_EQ(cm.writeTimeByPath.count("Themes/A.kasset"), 0u) << "no file time for archive entries";

    // Unloaded, a packed asset stays known and discovery brings it back.
    EXPECT_TRUE(cm.unloadAsset({70, 1}));
    EXPECT_EQ(cm.assetType({70, 1}), KE::AssetType::Theme);
    EXPECT_EQ(cm.enumerateIds(KE::AssetType::Theme), (std::vector<KE::UUID>{{70, 1}}));
    EXPECT_EQ(cm.discoverAssets(KE::AssetType::Theme), (std::vector<KE::UUID>{{70, 1}}));
    EXPECT_TRUE(cm.isLoaded(KE::UUID{70, 1}));

    // A packed path whose id is loaded under another name is recorded too.
    PakBuilder second;
    second.add(themeRecord({70, 2}, "stored.kasset", "\"packed\""), "Themes/B.kasset");
    second.write(tmp / "second.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "second.kpak").string(), nullptr));
    cm.registerTheme(themeRecord({70, 2}, "mem://b", "\"registered\""));
    EXPECT_EQ(cm.loadAsset("Themes/B.kasset"), (KE::UUID{70, 2}));
    EXPECT_EQ(cm.idForPath("Themes/B.kasset"), (KE::UUID{70, 2}));
    EXPECT_EQ(cm.getTheme({70, 2})->json, "\"registered\"");
}

// The synchronous routes name a packed asset by the archive's index, and an
// image whose id the index does not hold by the path its META stores.
TEST_F(ContentTest, SynchronousArchiveLoadsTakeTheIndexedPath)
{
    const ThemeAsset packed = themeRecord({78, 1}, "Stored.kasset", "{}");
    PakBuilder().add(packed, "Indexed.kasset").write(tmp / "p.kpak");
    ContentManager cm;
    ASSERT_TRUE(cm.mountPak((tmp / "p.kpak").string(), nullptr));

    ASSERT_TRUE(cm.ensureResident({78, 1}));
    EXPECT_EQ(cm.getTheme({78, 1})->path, "Indexed.kasset");
    ASSERT_TRUE(cm.unloadAsset({78, 1}));
    EXPECT_EQ(cm.loadAssetFromMemory(imageOf(packed)), (KE::UUID{78, 1}));
    EXPECT_EQ(cm.getTheme({78, 1})->path, "Indexed.kasset");
    EXPECT_FALSE(cm.isLoaded(std::string("Stored.kasset")));

    EXPECT_EQ(cm.loadAssetFromMemory(imageOf(themeRecord({78, 2}, "Loose.kasset"))), (KE::UUID{78, 2}));
    EXPECT_EQ(cm.getTheme({78, 2})->path, "Loose.kasset");
}

TEST_F(ContentTest, TheArchiveMountedLastWins)
{
    PakBuilder a, b;
    a.add(themeRecord({71, 1}, "stored.kasset", "\"from a\""), "T.kasset");
    b.add(themeRecord({71, 1}, "stored.kasset", "\"from b\""), "T.kasset");
    a.write(tmp / "a.kpak");
    b.write(tmp / "b.kpak");
    ContentManager cm;
    ASSERT_TRUE(cm.mountPak((tmp / "a.kpak").string(), nullptr));
    ASSERT_TRUE(cm.mountPak((tmp / "b.kpak").string(), nullptr));
    EXPECT_EQ(cm.pakIndexById.at({71, 1}), 1u);
    const auto ids = cm.mountedPakIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].path, (tmp / "a.kpak").string());
    EXPECT_EQ(ids[1].path, (tmp / "b.kpak").string());
    EXPECT_NE(ids[0].tocHash, 0u);
    EXPECT_EQ(cm.loadAsset("T.kasset"), (KE::UUID{71, 1}));
    EXPECT_EQ(cm.getTheme({71, 1})->json, "\"from b\"");
}

TEST_F(ContentTest, MalformedIndexMembersAreSkippedAndTheArchiveStillMounts)
{
    PakBuilder pak;
    pak.add(themeRecord({72, 1}, "stored.kasset", "{}"), "unused");
    pak.indexText(R"({"Good.kasset":"12:34","Num.kasset":5,"Lead.kasset":"0012:7x","NoColon.kasset":"12",)"
                  R"("EmptyHi.kasset":":5","EmptyLo.kasset":"5:","Huge.kasset":"18446744073709551616:1"})");
    pak.typesText(R"({"72:1":23,"72:2":0,"72:3":-1,"72:4":2.5,"bad":3,"72:5":"4"})");
    pak.write(tmp / "odd.kpak");

    ContentManager cm;
    ASSERT_TRUE(cm.mountPak((tmp / "odd.kpak").string(), nullptr));
    EXPECT_EQ(cm.pakIdByPath.size(), 2u);
    EXPECT_EQ(cm.pakIdByPath.at("Good.kasset"), (KE::UUID{12, 34}));
    EXPECT_EQ(cm.pakIdByPath.at("Lead.kasset"), (KE::UUID{12, 7}));
    EXPECT_EQ(cm.assetType({72, 1}), KE::AssetType::Theme);
    for (uint64_t lo : {2, 3, 4, 5})
        EXPECT_EQ(cm.assetType({72, lo}), KE::AssetType::None) << lo;

    // Index entries that are not JSON at all are skipped the same way.
    PakBuilder broken;
    broken.add(themeRecord({73, 1}, "stored.kasset", "{}"), "x");
    broken.indexText("not json").typesText("[1,2]");
    broken.write(tmp / "broken.kpak");
    EXPECT_TRUE(cm.mountPak((tmp / "broken.kpak").string(), nullptr));
    EXPECT_EQ(cm.pakIndexById.at({73, 1}), 1u);
    EXPECT_EQ(cm.assetType({73, 1}), KE::AssetType::None);
}

TEST_F(ContentTest, EncryptedArchivesNeedTheirKey)
{
    PakBuilder pak;
    pak.settings.encrypt = true;
    pak.settings.key.fill(0x5a);
    pak.add(themeRecord({74, 1}, "stored.kasset", "\"secret\""), "S.kasset");
    pak.write(tmp / "enc.kpak");

    ContentManager cm;
    ASSERT_TRUE(cm.mountPak((tmp / "enc.kpak").string(), pak.settings.key.data()));
    EXPECT_TRUE(cm.mountedPaks[0].hasKey);
    EXPECT_EQ(cm.pakIdByPath.at("S.kasset"), (KE::UUID{74, 1}));
    EXPECT_EQ(cm.loadAsset("S.kasset"), (KE::UUID{74, 1}));
    EXPECT_EQ(cm.getTheme({74, 1})->json, "\"secret\"");

    const auto read = makeDetachedPakEntryReader(cm.mountedPaks[0], {74, 1});
    ASSERT_TRUE(read);
    std::vector<uint8_t> fromThread;
    std::thread worker([&] { fromThread = read(); });
    worker.join();
    EXPECT_EQ(fromThread, imageOf(themeRecord({74, 1}, "stored.kasset", "\"secret\"")));
}

TEST_F(ContentTest, OverlaysMountInFileNameOrder)
{
    const auto overlays = tmp / "Mods";
    PakBuilder b, a;
    b.add(themeRecord({75, 1}, "stored.kasset", "\"b\""), "M.kasset");
    a.add(themeRecord({75, 1}, "stored.kasset", "\"a\""), "M.kasset");
    b.write(overlays / "b.kpak");
    a.write(overlays / "a.kpak");
    ke::test::writeFile(overlays / "c.txt", "not an archive");
    ke::test::writeFile(overlays / "d.kpak", "not an archive either");

    ContentManager cm;
    EXPECT_EQ(cm.mountPakOverlays(tmp / "NoSuchFolder"), 0u);
    EXPECT_EQ(cm.mountPakOverlays(overlays), 2u);
    ASSERT_EQ(cm.mountedPaks.size(), 2u);
    EXPECT_EQ(cm.mountedPaks[0].path, (overlays / "a.kpak").string());
    EXPECT_EQ(cm.mountedPaks[1].path, (overlays / "b.kpak").string());
    cm.loadAsset("M.kasset");
    EXPECT_EQ(cm.getTheme({75, 1})->json, "\"b\"");
}

TEST_F(ContentTest, LoadPakRegistersEveryEntryWithoutMounting)
{
    PakBuilder pak;
    pak.add(themeRecord({76, 1}, "One.kasset", "\"one\""), "One.kasset");
    pak.add(makeRecord<ScriptAsset>(KE::AssetType::Script, {76, 2}, "S", "S.kasset"), "S.kasset");
    pak.write(tmp / "all.kpak");

    ContentManager cm;
    EXPECT_FALSE(cm.loadPak((tmp / "missing.kpak").string(), nullptr));
    ASSERT_TRUE(cm.loadPak((tmp / "all.kpak").string(), nullptr));
    EXPECT_TRUE(cm.mountedPaks.empty());
    EXPECT_TRUE(cm.pakIdByPath.empty());
    ASSERT_NE(cm.getTheme({76, 1}), nullptr);
    EXPECT_EQ(cm.getTheme({76, 1})->path, "One.kasset") << "named by its stored path";
    EXPECT_NE(cm.getScript({76, 2}), nullptr);

    // Every id already loaded: nothing is read again.
    cm.getThemeMutable({76, 1})->json = "edited";
    ASSERT_TRUE(cm.loadPak((tmp / "all.kpak").string(), nullptr));
    EXPECT_EQ(cm.getTheme({76, 1})->json, "edited");
}

TEST_F(ContentTest, ForgettingTheProjectUnmountsArchives)
{
    PakBuilder pak;
    pak.add(themeRecord({77, 1}, "stored.kasset", "{}"), "F.kasset");
    pak.write(tmp / "f.kpak");
    ContentManager cm(contentDir().string());
    ASSERT_TRUE(cm.mountPak((tmp / "f.kpak").string(), nullptr));
    cm.forgetProjectContent();
    EXPECT_TRUE(cm.mountedPaks.empty());
    EXPECT_TRUE(cm.pakIndexById.empty());
    EXPECT_TRUE(cm.pakIdByPath.empty());
    EXPECT_TRUE(cm.readMountedEntry({77, 1}).empty());
    EXPECT_EQ(cm.enumerateIds().size(), 18u);
}

} // namespace
