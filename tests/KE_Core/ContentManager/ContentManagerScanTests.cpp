// Switching projects, scanning the content folders into the file index, and
// the cached file lists.

#include "ContentManagerTestSupport.h"

#include "Diagnostics/GlobalState.h"

namespace {

using ke::test::ContentTest;
using ke::test::makeRecord;
using ke::test::metaPayload;
using ke::test::Payload;
using ke::test::themeRecord;
using ke::test::writeAsset;
using ke::test::writeBytes;

TEST_F(ContentTest, SettingTheRootForgetsOnlyAnEarlierProject)
{
    ContentManager cm;
    const KE::UUID run = cm.registerTheme(themeRecord({60, 1}));
    cm.setContentRoot(contentDir().string()); // from no root: nothing forgotten
    EXPECT_NE(cm.getTheme(run), nullptr);
    cm.setContentRoot(contentDir().string()); // same root: nothing forgotten
    EXPECT_NE(cm.getTheme(run), nullptr);

    cm.pinAsset(run);
    cm.diskPathById[{60, 2}] = "x.kasset";
    cm.unloadAsset({4, 1});
    cm.setContentRoot((tmp / "Other").string());
    EXPECT_EQ(cm.getTheme(run), nullptr);
    EXPECT_FALSE(cm.isPinned(run));
    EXPECT_TRUE(cm.diskPathById.empty());
    EXPECT_EQ(cm.enumerateIds().size(), 18u);
    EXPECT_NE(cm.getTexture({4, 1}), nullptr) << "the built-ins are registered afresh";
}

TEST_F(ContentTest, ScanIndexesIdsFromMetaWithoutLoading)
{
    writeAsset(contentDir() / "Themes/Dark.kasset", themeRecord({61, 1}));
    writeAsset(contentDir() / "Themes/Shared.kasset", themeRecord({61, 2}));
    writeAsset(engineDir() / "Themes/Shared.kasset", themeRecord({61, 2}));
    writeAsset(engineDir() / "Themes/Engine.kasset", themeRecord({61, 3}));
    writeAsset(contentDir() / "Themes/Caps.KASSET", themeRecord({61, 4}));
    writeAsset(contentDir() / "Themes/Zero.kasset", themeRecord({}));

    // A version-1 file has no id in META: not indexed.
    Payload v1;
    v1.header(1, 23, 1).chunk("META", metaPayload(23, std::nullopt, {"Old", "Old.kasset", ""}));
    writeBytes(contentDir() / "Old.kasset", v1.bytes());
    // The same container with version 2 but a zero id: not indexed either.
    Payload zero;
    zero.header(2, 23, 1).chunk("META", metaPayload(23, KE::UUID{}, {"Z", "Z.kasset", ""}));
    writeBytes(contentDir() / "Z.kasset", zero.bytes());

    ContentManager cm(contentDir().string());
    cm.engineContentRoot = engineDir().string();
    EXPECT_EQ(cm.scanContentDirectory(), 3u);
    EXPECT_EQ(cm.diskPathById.at({61, 1}), "Themes/Dark.kasset");
    EXPECT_EQ(cm.diskPathById.at({61, 2}), "Engine/Themes/Shared.kasset") << "the engine folder wins";
    EXPECT_EQ(cm.diskPathById.at({61, 3}), "Engine/Themes/Engine.kasset");
    EXPECT_EQ(cm.fileGeneration, 1u);
    EXPECT_EQ(cm.enumerateIds().size(), 18u) << "scanning loads nothing";
    EXPECT_EQ(cm.assetType({61, 1}), KE::AssetType::None);

    EXPECT_TRUE(cm.forgetDiskAsset({61, 1}));
    EXPECT_FALSE(cm.forgetDiskAsset({61, 1}));
}

TEST_F(ContentTest, EngineContentCacheIsScannedLast)
{
    writeAsset(engineDir() / "A.kasset", themeRecord({62, 1}));
    writeAsset(std::filesystem::path(GlobalState::engineContentCacheDir()) / "Cached/A.kasset",
               themeRecord({62, 1}));
    ContentManager cm(contentDir().string());
    cm.engineContentRoot = engineDir().string();
    cm.scanContentDirectory();
    EXPECT_EQ(cm.diskPathById.at({62, 1}), "Engine/Cached/A.kasset");
}

// Damaged files are skipped without a message, and a length that claims more
// than the file holds is never allocated or followed.
TEST_F(ContentTest, ScanSkipsDamagedFilesSilently)
{
    const KE::UUID id{63, 1};
    const auto meta = metaPayload(23, id, {"N", "P", ""});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short header", std::vector<uint8_t>(20, 0)});
    Payload badMagic;
    badMagic.text("KASX").put<uint16_t>(2).put<uint16_t>(23).put<uint32_t>(1);
    badMagic.bytes().resize(32, 0);
    badMagic.chunk("META", meta);
    cases.push_back({"bad magic", badMagic.bytes()});
    Payload lyingMeta;
    lyingMeta.header(2, 23, 1).text("META").put<uint64_t>(uint64_t{1} << 62).text("tiny");
    cases.push_back({"META length beyond the file", lyingMeta.bytes()});
    Payload lyingSkip;
    lyingSkip.header(2, 23, 2).text("DATA").put<uint64_t>(~uint64_t{0}).chunk("META", meta);
    cases.push_back({"skipped length beyond the file", lyingSkip.bytes()});
    Payload shortId;
    shortId.header(2, 23, 1).chunk("META", std::vector<uint8_t>(meta.begin(), meta.begin() + 12));
    cases.push_back({"META without the id's low half", shortId.bytes()});
    Payload noStrings;
    noStrings.header(2, 23, 1).chunk("META", std::vector<uint8_t>(meta.begin(), meta.begin() + 18));
    cases.push_back({"META without strings", noStrings.bytes()});
    Payload noMeta;
    noMeta.header(2, 23, 1).chunk("THEM", {'{', '}'});
    cases.push_back({"no META", noMeta.bytes()});

    Payload good;
    good.header(2, 23, 2).chunk("THEM", {'{', '}'}).chunk("META", meta);
    writeBytes(contentDir() / "good.kasset", good.bytes());
    for (size_t i = 0; i < cases.size(); ++i)
        writeBytes(contentDir() / ("bad" + std::to_string(i) + ".kasset"), cases[i].bytes);

    ke::test::CaptureSink sink;
    ContentManager cm(contentDir().string());
    EXPECT_EQ(cm.scanContentDirectory(), 1u);
    EXPECT_EQ(cm.diskPathById.at(id), "good.kasset") << "a META after another chunk is found";
    EXPECT_FALSE(sink.any(KE::LogLevel::Warning));
    EXPECT_FALSE(sink.any(KE::LogLevel::Error));
}

TEST_F(ContentTest, AssetFilesListsByTypeAndFollowsTheGeneration)
{
    writeAsset(contentDir() / "T/One.kasset", themeRecord({64, 1}));
    writeAsset(engineDir() / "T/Two.kasset", themeRecord({64, 2}));
    writeAsset(contentDir() / "T/Caps.KASSET", themeRecord({64, 3}));
    writeAsset(contentDir() / "S/Script.kasset",
               makeRecord<ScriptAsset>(KE::AssetType::Script, {64, 4}, "S"));

    ContentManager cm(contentDir().string());
    cm.engineContentRoot = engineDir().string();
    const auto themes = cm.assetFiles(KE::AssetType::Theme);
    ASSERT_EQ(themes->size(), 2u);
    EXPECT_EQ((*themes)[0].name, "One");
    EXPECT_EQ((*themes)[0].path, "T/One.kasset");
    EXPECT_EQ((*themes)[0].size, std::filesystem::file_size(contentDir() / "T/One.kasset"));
    EXPECT_EQ((*themes)[1].path, "Engine/T/Two.kasset");
    EXPECT_EQ(cm.assetFiles(KE::AssetType::Theme), themes) << "cached while nothing changed";

    const auto none = cm.assetFiles(KE::AssetType::Font);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(cm.assetFiles(KE::AssetType::Font), none);

    writeAsset(contentDir() / "T/Three.kasset", themeRecord({64, 5}));
    EXPECT_EQ(cm.assetFiles(KE::AssetType::Theme)->size(), 2u);
    cm.scanContentDirectory();
    const auto rebuilt = cm.assetFiles(KE::AssetType::Theme);
    EXPECT_EQ(rebuilt->size(), 3u);
    EXPECT_EQ(themes->size(), 2u) << "a list handed out never changes";
    EXPECT_EQ(cm.assetFiles(KE::AssetType::Theme), rebuilt);
}

TEST_F(ContentTest, SceneFilesAreSortedByteWiseBelowTheProjectFolder)
{
    ke::test::writeFile(contentDir() / "a.kescene", "{}");
    std::filesystem::create_directories(contentDir() / "Maps");
    ke::test::writeFile(contentDir() / "Maps/b.kescene", "{}");
    ke::test::writeFile(projectDir() / "Top.kescene", "{}");
    ke::test::writeFile(contentDir() / "c.KESCENE", "{}");

    ContentManager cm;
    EXPECT_TRUE(cm.sceneFiles()->empty()) << "no content root: no scenes";
    cm.setContentRoot(contentDir().string() + "/");
    const auto scenes = cm.sceneFiles();
    ASSERT_EQ(scenes->size(), 3u);
    EXPECT_EQ((*scenes)[0].path, "Content/Maps/b.kescene");
    EXPECT_EQ((*scenes)[1].path, "Content/a.kescene");
    EXPECT_EQ((*scenes)[2].path, "Top.kescene");
    EXPECT_EQ((*scenes)[1].name, "a");
    EXPECT_EQ((*scenes)[1].size, 0u);
    EXPECT_EQ(cm.sceneFiles(), scenes);
}

TEST_F(ContentTest, ScanDirIntoAddsOneFolderUnderItsPrefix)
{
    writeAsset(tmp / "Extra/Sub/X.kasset", themeRecord({63, 1}));
    ContentManager cm;
    cm.scanDirInto((tmp / "Extra").string(), "Pre/");
    cm.scanDirInto((tmp / "Missing").string(), "Pre/");
    cm.scanDirInto("", "");
    EXPECT_EQ(cm.diskPathById.size(), 1u);
    EXPECT_EQ(cm.diskPathById.at({63, 1}), "Pre/Sub/X.kasset");
    EXPECT_EQ(cm.fileGeneration, 0u) << "only a whole scan advances the generation";
}

} // namespace
