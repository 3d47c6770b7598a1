// Asynchronous loads of entries of mounted archives ("AssetLoadPak" jobs).

#include "ContentManagerAsyncTestSupport.h"

namespace {

using ke::test::GatedPool;
using ke::test::PakBuilder;
using ke::test::pollUntil;
using ke::test::themeRecord;

using AsyncPakTest = ke::test::AsyncContentTest;

TEST_F(AsyncPakTest, AnEntryLoadsUnderTheContentPathItsMetaStores)
{
    const KE::UUID id{80, 1};
    const ThemeAsset theme = themeRecord(id, "Themes/Stored.kasset", "\"packed\"");
    PakBuilder().add(theme, "Themes/Indexed.kasset").write(tmp / "game.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "game.kpak").string(), nullptr));

    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    cm.loadAssetAsync(id, log.callback(1));
    cm.loadAssetAsync("Themes/Indexed.kasset", log.callback(2)); // the same entry, by its indexed path
    EXPECT_EQ(cm.asyncInFlightPaths(10), std::vector<std::string>{"pak://80-1"});
    gated.drain();
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX), std::vector<KE::UUID>{id});
    EXPECT_EQ(cm.lastPollProcessed, 1u);
    EXPECT_EQ(log.idOf(1), id);
    EXPECT_EQ(log.idOf(2), id);
    ASSERT_NE(cm.getTheme(id), nullptr);
    EXPECT_EQ(cm.getTheme(id)->json, "\"packed\"");
    EXPECT_EQ(cm.getTheme(id)->path, "Themes/Stored.kasset");
    EXPECT_EQ(cm.idForPath("Themes/Stored.kasset"), id);
}

TEST_F(AsyncPakTest, CompressedAndEncryptedEntriesLoadWithTheMountKey)
{
    Kpak::PackSettings settings;
    settings.codec = 2;
    settings.encrypt = true;
    settings.key.fill(0x5a);
    const KE::UUID id{81, 1};
    const ThemeAsset theme = themeRecord(id, "T.kasset", "\"sealed\"");
    PakBuilder sealed;
    sealed.settings = settings;
    sealed.add(theme, "T.kasset").write(tmp / "sealed.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "sealed.kpak").string(), settings.key.data()));
    cm.loadAssetAsync(id, log.callback(1));
    ASSERT_TRUE(pollUntil(cm, [&] { return !log.calls.empty(); }));
    EXPECT_EQ(log.idOf(1), id);
    ASSERT_NE(cm.getTheme(id), nullptr);
    EXPECT_EQ(cm.getTheme(id)->json, "\"sealed\"");
}

TEST_F(AsyncPakTest, AnArchiveReplacedAfterMountingIsOpenedFromScratch)
{
    const KE::UUID id{82, 1};
    const ThemeAsset before = themeRecord(id, "T.kasset", "\"before\"");
    PakBuilder().add(before, "T.kasset").write(tmp / "game.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "game.kpak").string(), nullptr));
    const ThemeAsset after = themeRecord(id, "T.kasset", "\"after\"");
    const ThemeAsset extra = themeRecord({82, 2}, "U.kasset");
    PakBuilder().add(after, "T.kasset").add(extra, "U.kasset").write(tmp / "game.kpak");

    cm.loadAssetAsync(id, log.callback(1));
    ASSERT_TRUE(pollUntil(cm, [&] { return !log.calls.empty(); }));
    EXPECT_EQ(log.idOf(1), id);
    ASSERT_NE(cm.getTheme(id), nullptr);
    EXPECT_EQ(cm.getTheme(id)->json, "\"after\"");
    EXPECT_EQ(capture.count(KE::Log::Cat::Pak, KE::LogLevel::Warning, "changed since it was mounted"), 1);
}

TEST_F(AsyncPakTest, WithdrawnAndUnreadableEntriesEndInANullCallback)
{
    const ThemeAsset a = themeRecord({83, 1}, "A.kasset");
    const ThemeAsset b = themeRecord({83, 2}, "B.kasset");
    PakBuilder().add(a, "A.kasset").add(b, "B.kasset").write(tmp / "game.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "game.kpak").string(), nullptr));

    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    const KE::CancelToken token = KE::CancelToken::create();
    cm.loadAssetAsync(KE::UUID{83, 1}, log.callback(1), withToken(token));
    token.cancel();
    gated.drain();
    cm.pollAsyncResults(SIZE_MAX);
    EXPECT_TRUE(log.idOf(1).isNull());
    EXPECT_EQ(cm.asyncDropped, 1u);

    std::filesystem::remove(tmp / "game.kpak");
    cm.loadAssetAsync(KE::UUID{83, 2}, log.callback(2));
    gated.drain();
    cm.pollAsyncResults(SIZE_MAX);
    EXPECT_TRUE(log.idOf(2).isNull());
    EXPECT_EQ(cm.asyncFailed, 1u);
    EXPECT_EQ(cm.asyncInFlightCount(), 0u);
}

} // namespace
