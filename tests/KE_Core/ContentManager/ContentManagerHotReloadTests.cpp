// Hot reload of changed asset files, and following moved assets in memory and on disk.

#include "ContentManagerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using ke::test::CaptureSink;
using ke::test::ContentTest;
using ke::test::makeRecord;
using ke::test::readFile;
using ke::test::themeRecord;
using ke::test::writeAsset;
using ke::test::writeFile;

class HotReloadTest : public ContentTest {
protected:
    fs::path file(const std::string& contentPath) const { return contentDir() / contentPath; }

    // Rewrites the file and moves its time on, so the change is seen however
    // coarse the file system's clock is.
    void rewrite(const std::string& contentPath, const std::string& json)
    {
        const auto before = fs::last_write_time(file(contentPath));
        writeAsset(file(contentPath), themeRecord(id, contentPath, json));
        fs::last_write_time(file(contentPath), before + std::chrono::seconds(++bumps));
    }
    void replaceBytes(const std::string& contentPath, const std::string& bytes)
    {
        const auto before = fs::last_write_time(file(contentPath));
        writeFile(file(contentPath), bytes);
        fs::last_write_time(file(contentPath), before + std::chrono::seconds(++bumps));
    }
    std::string loadedJson(ContentManager& cm) const
    {
        const ThemeAsset* theme = cm.getTheme(id);
        return theme ? theme->json : "<not loaded>";
    }

    const KE::UUID id{70, 7};
    int bumps = 0;
};

TEST_F(HotReloadTest, ChangedFileReplacesTheLoadedRecord)
{
    writeAsset(file("UI/Theme.kasset"), themeRecord(id, "UI/Theme.kasset", R"({"v":1})"));
    ContentManager cm(contentDir().string());
    ASSERT_EQ(cm.loadAsset("UI/Theme.kasset"), id);
    EXPECT_TRUE(cm.pollHotReload().empty()) << "nothing changed";

    rewrite("UI/Theme.kasset", R"({"v":2})");
    EXPECT_EQ(cm.pollHotReload(), std::vector<KE::UUID>{id});
    EXPECT_EQ(loadedJson(cm), R"({"v":2})");
    EXPECT_EQ(cm.idForPath("UI/Theme.kasset"), id);
    EXPECT_TRUE(cm.pollHotReload().empty()) << "the new time was recorded";
}

TEST_F(HotReloadTest, FileCaughtMidWriteKeepsTheLoadedCopyUntilComplete)
{
    writeAsset(file("UI/Theme.kasset"), themeRecord(id, "UI/Theme.kasset", R"({"v":1})"));
    ContentManager cm(contentDir().string());
    ASSERT_EQ(cm.loadAsset("UI/Theme.kasset"), id);
    const KAsset::Bytes image = ke::test::imageOf(themeRecord(id, "UI/Theme.kasset", R"({"v":2})"));
    const std::string whole(image.begin(), image.end());

    const struct {
        const char* what;
        std::string bytes;
    } partial[] = {
        {"cut inside a chunk", whole.substr(0, whole.size() - 3)},
        {"header only", whole.substr(0, 32)},
        {"not a container", "KAS?" + whole.substr(4)},
        {"empty", ""},
    };
    for (const auto& k : partial) {
        replaceBytes("UI/Theme.kasset", k.bytes);
        EXPECT_TRUE(cm.pollHotReload().empty()) << k.what;
        EXPECT_EQ(loadedJson(cm), R"({"v":1})") << k.what;
        EXPECT_TRUE(cm.pollHotReload().empty()) << k.what << " (looked at again)";
    }
    replaceBytes("UI/Theme.kasset", whole);
    EXPECT_EQ(cm.pollHotReload(), std::vector<KE::UUID>{id});
    EXPECT_EQ(loadedJson(cm), R"({"v":2})");
}

TEST_F(HotReloadTest, CompleteButUnreadableFileKeepsTheLoadedCopyUntilTheNextChange)
{
    writeAsset(file("UI/Theme.kasset"), themeRecord(id, "UI/Theme.kasset", R"({"v":1})"));
    ContentManager cm(contentDir().string());
    ASSERT_EQ(cm.loadAsset("UI/Theme.kasset"), id);

    KAsset::Writer noMeta; // whole, but without the META chunk every asset needs
    noMeta.addChunk(KAsset::fourcc("THEM"), "{}", 2);
    const KAsset::Bytes bad = noMeta.toBytes(static_cast<uint16_t>(KE::AssetType::Theme));
    replaceBytes("UI/Theme.kasset", std::string(bad.begin(), bad.end()));
    CaptureSink sink;
    EXPECT_TRUE(cm.pollHotReload().empty());
    EXPECT_TRUE(cm.pollHotReload().empty());
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Warning, "could not be read as an asset"), 1);
    EXPECT_EQ(loadedJson(cm), R"({"v":1})");
    EXPECT_EQ(cm.idForPath("UI/Theme.kasset"), id);

    rewrite("UI/Theme.kasset", R"({"v":2})");
    EXPECT_EQ(cm.pollHotReload(), std::vector<KE::UUID>{id});
    EXPECT_EQ(loadedJson(cm), R"({"v":2})");
}

TEST_F(HotReloadTest, FileThatNowHoldsAnotherTypeMovesStores)
{
    writeAsset(file("Any.kasset"), themeRecord(id, "Any.kasset", R"({"v":1})"));
    ContentManager cm(contentDir().string());
    ASSERT_EQ(cm.loadAsset("Any.kasset"), id);
    const auto before = fs::last_write_time(file("Any.kasset"));
    ScriptAsset script = makeRecord<ScriptAsset>(KE::AssetType::Script, id, "S", "Any.kasset");
    writeAsset(file("Any.kasset"), script);
    fs::last_write_time(file("Any.kasset"), before + std::chrono::seconds(5));

    EXPECT_EQ(cm.pollHotReload(), std::vector<KE::UUID>{id});
    EXPECT_EQ(cm.getTheme(id), nullptr);
    EXPECT_NE(cm.getScript(id), nullptr);
    EXPECT_EQ(cm.assetType(id), KE::AssetType::Script);
    EXPECT_EQ(cm.themes.items.size(), 0u);
}

TEST_F(HotReloadTest, PinnedAssetIsReportedOnceAndReloadedOnlyAfterTheNextChange)
{
    writeAsset(file("UI/Theme.kasset"), themeRecord(id, "UI/Theme.kasset", R"({"v":1})"));
    ContentManager cm(contentDir().string());
    ASSERT_EQ(cm.loadAsset("UI/Theme.kasset"), id);
    cm.pinAsset(id);
    rewrite("UI/Theme.kasset", R"({"v":2})");

    CaptureSink sink;
    EXPECT_TRUE(cm.pollHotReload().empty());
    EXPECT_TRUE(cm.pollHotReload().empty());
    EXPECT_EQ(
        sink.count(KE::Log::Cat::Asset, KE::LogLevel::Info,
                   "Hot reload: 'UI/Theme.kasset' changed on disk but is in use — kept the loaded copy"),
        1);
    EXPECT_EQ(loadedJson(cm), R"({"v":1})");

    cm.unpinAsset(id);
    EXPECT_TRUE(cm.pollHotReload().empty());
    rewrite("UI/Theme.kasset", R"({"v":3})");
    EXPECT_EQ(cm.pollHotReload(), std::vector<KE::UUID>{id});
    EXPECT_EQ(loadedJson(cm), R"({"v":3})");
}

TEST_F(HotReloadTest, InMemoryRetargetingMovesIndexesAndRecordPaths)
{
    const KE::UUID rock{71, 1}, old{71, 2};
    writeAsset(file("Meshes/Rock.kasset"), themeRecord(rock, "Meshes/Rock.kasset"));
    writeAsset(file("MeshesOld/Rock.kasset"), themeRecord(old, "MeshesOld/Rock.kasset"));
    ContentManager cm(contentDir().string());
    cm.scanContentDirectory();
    ASSERT_EQ(cm.loadAsset("Meshes/Rock.kasset"), rock);
    ASSERT_EQ(cm.loadAsset("MeshesOld/Rock.kasset"), old);

    cm.retargetAssetReferencesInMemory("Meshes", "Props/Meshes", false);
    EXPECT_EQ(cm.idForPath("Meshes/Rock.kasset"), rock) << "without the folder flag only exact paths move";

    cm.retargetAssetReferencesInMemory("Meshes", "Props/Meshes", true);
    EXPECT_EQ(cm.idForPath("Props/Meshes/Rock.kasset"), rock);
    EXPECT_EQ(cm.idForPath("Meshes/Rock.kasset"), KE::UUID{});
    EXPECT_EQ(cm.writeTimeByPath.count("Props/Meshes/Rock.kasset"), 1u);
    EXPECT_EQ(cm.getTheme(rock)->path, "Props/Meshes/Rock.kasset");
    EXPECT_EQ(cm.idForPath("MeshesOld/Rock.kasset"), old);
    EXPECT_EQ(cm.getTheme(old)->path, "MeshesOld/Rock.kasset");
    EXPECT_EQ(cm.diskPathById.at(rock), "Props/Meshes/Rock.kasset");
    EXPECT_EQ(cm.diskPathById.at(old), "MeshesOld/Rock.kasset");

    // A reference written with the content folder's name in front follows too.
    cm.diskPathById[rock] = "Content/Props/Meshes/Rock.kasset";
    cm.retargetAssetReferencesInMemory("Props/Meshes/Rock.kasset", "Props/Meshes/Boulder.kasset", false);
    EXPECT_EQ(cm.diskPathById.at(rock), "Content/Props/Meshes/Boulder.kasset");
}

class RetargetOnDiskTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        auto mesh = makeRecord<StaticMeshAsset>(KE::AssetType::StaticMesh, {80, 1}, "Rock");
        mesh.materialPath = "Mat/Rock.kasset";
        writeAsset(contentDir() / "Meshes/Rock.kasset", mesh);
        mesh.uuid = {80, 2};
        mesh.materialPath = "Tex/Bark.kasset";
        writeAsset(contentDir() / "Meshes/Tree.kasset", mesh);
        writeFile(projectDir() / "Game.keproj",
                  R"({"startup": "Content/Mat/Rock.kasset", "other": "Mat/X"})");
    }
};

TEST_F(RetargetOnDiskTest, OneMoveRewritesAssetsAndProjectFile)
{
    ContentManager cm(contentDir().string());
    CaptureSink sink;
    EXPECT_EQ(cm.retargetAssetReferencesOnDisk("Mat/Rock.kasset", "Mat/Stone.kasset", false), 2u);
    EXPECT_EQ(readFile(projectDir() / "Game.keproj"),
              R"({"startup": "Content/Mat/Stone.kasset", "other": "Mat/X"})");
    EXPECT_NE(readFile(contentDir() / "Meshes/Rock.kasset").find("Mat/Stone.kasset"), std::string::npos);
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Info,
                         "ContentManager: retargeted 2 file(s) for 'Mat/Rock.kasset' to 'Mat/Stone.kasset'"));

    CaptureSink quiet;
    EXPECT_EQ(cm.retargetAssetReferencesOnDisk("Mat/Stone.kasset", "Mat/Stone.kasset", false), 0u);
    EXPECT_EQ(quiet.count("ContentManager: retargeted"), 0);
    EXPECT_EQ(ContentManager().retargetAssetReferencesOnDisk("Mat/Stone.kasset", "Mat/X.kasset", false), 0u);
}

TEST_F(RetargetOnDiskTest, SeveralMovesAreDescribedByTheirNumber)
{
    ContentManager cm(contentDir().string());
    CaptureSink sink;
    const std::vector<ContentManager::MoveSpec> moves = {
        {"Mat/Rock.kasset", "Mat/Stone.kasset", false},
        {"Tex", "Textures", true},
        {"Same.kasset", "Same.kasset", false},
    };
    EXPECT_EQ(cm.retargetAssetReferencesOnDisk(moves), 3u); // two meshes and the project file
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Info,
                         "ContentManager: retargeted 3 file(s) for 3 moved paths"));
    EXPECT_NE(readFile(contentDir() / "Meshes/Tree.kasset").find("Textures/Bark.kasset"), std::string::npos);
}

TEST_F(RetargetOnDiskTest, ProjectFileThatCannotBeReplacedIsSkippedAndKept)
{
    fs::create_directory(projectDir() / "Game.keproj.tmp"); // the temporary file cannot be made
    const std::string before = readFile(projectDir() / "Game.keproj");
    ContentManager cm(contentDir().string());
    EXPECT_EQ(cm.retargetAssetReferencesOnDisk("Mat/Rock.kasset", "Mat/Stone.kasset", false), 1u);
    EXPECT_EQ(readFile(projectDir() / "Game.keproj"), before);
    EXPECT_NE(readFile(contentDir() / "Meshes/Rock.kasset").find("Mat/Stone.kasset"), std::string::npos);
}

TEST_F(RetargetOnDiskTest, RetargetingBothWaysKeepsLoadedAndStoredReferencesInStep)
{
    ContentManager cm(contentDir().string());
    ASSERT_EQ(cm.loadAsset("Meshes/Rock.kasset"), (KE::UUID{80, 1}));
    fs::rename(contentDir() / "Meshes", contentDir() / "Props");
    EXPECT_EQ(cm.retargetAssetReferences("Meshes", "Props", true), 0u) << "no file names the folder";
    EXPECT_EQ(cm.idForPath("Props/Rock.kasset"), (KE::UUID{80, 1}));
    EXPECT_TRUE(cm.pollHotReload().empty()) << "the moved file is watched under its new path, unchanged";
}

} // namespace
