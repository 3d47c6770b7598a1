// The Content, Source and Engine folder trees of GlobalState.

#include "GlobalStateTestSupport.h"

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using KE::LogLevel;
using KE::Log::Cat;

namespace {

class FolderTrees : public ke::test::StateEnvTest {
protected:
    void SetUp() override
    {
        fs::create_directories(project);
        ke::test::writeFile(project / "Game.keproj", "{}");
        state->status.lastProjectPath = (project / "Game.keproj").string();
    }
    void TearDown() override { state->status.lastProjectPath.clear(); }

    static void touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        ke::test::writeFile(path, "x");
    }
    static std::vector<std::string> folderNames(const KE::Folder& node)
    {
        std::vector<std::string> out;
        for (const auto& sub : node.subfolders)
            out.push_back(sub->name);
        return out;
    }
    static std::vector<std::string> fileNames(const KE::Folder& node)
    {
        std::vector<std::string> out;
        for (const auto& file : node.files)
            out.push_back(file->name);
        return out;
    }
    static const KE::Folder* child(const KE::Folder& node, const std::string& name)
    {
        for (const auto& sub : node.subfolders)
            if (sub->name == name)
                return sub.get();
        return nullptr;
    }
    static const KE::File* file(const KE::Folder& node, const std::string& name)
    {
        for (const auto& f : node.files)
            if (f->name == name)
                return f.get();
        return nullptr;
    }

    fs::path project = root / "Game";
    fs::path content = project / "Content";
};

TEST(FolderNameOrder, IgnoresCaseFirstThenPutsUpperCaseFirst)
{
    std::vector<std::string> names = {"b.png", "ab", "a.png", "A.png", "B", "b", "_x", "Z"};
    std::sort(names.begin(), names.end(), KE::folderEntryNameLess);
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "A.png", "a.png", "ab", "B", "b", "b.png", "Z"}));
    EXPECT_FALSE(KE::folderEntryNameLess("a", "a"));
}

TEST_F(FolderTrees, ContentListingSortsHidesDotNamesAndFollowsFolderLinks)
{
    for (const char* name : {"b.png", "A.png", "a.png", "ab", ".DS_Store", ".git/HEAD", "Sub/x.kasset"})
        touch(content / name);
    fs::create_directory_symlink(content / "Sub", content / "LinkToSub");
    fs::create_symlink(content / "missing.kasset", content / "broken.kasset");
    fs::create_directory_symlink(content, content / "Sub" / "Up"); // a loop back to the root

    ke::test::CaptureSink log;
    const uint64_t before = state->contentRevision.load();
    ASSERT_TRUE(state->refreshContentFolder());
    EXPECT_EQ(state->contentRevision.load(), before + 1);

    auto [tree, lock] = state->readContentFolder();
    EXPECT_EQ(tree.name, "Content");
    EXPECT_EQ(tree.path, content.string());
    EXPECT_EQ(fileNames(tree), (std::vector<std::string>{"A.png", "a.png", "ab", "b.png"}));
    EXPECT_EQ(folderNames(tree), (std::vector<std::string>{"LinkToSub", "Sub"}));
    EXPECT_EQ(file(tree, "A.png")->extension, ".png");
    EXPECT_EQ(file(tree, "ab")->extension, "");
    EXPECT_EQ(file(tree, "ab")->path, (content / "ab").string());
    EXPECT_FALSE(file(tree, "ab")->downloaded || file(tree, "ab")->notDownloaded);
    const KE::Folder* linked = child(tree, "LinkToSub");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(fileNames(*linked), std::vector<std::string>{"x.kasset"});
    const KE::Folder* up = child(*child(tree, "Sub"), "Up");
    ASSERT_NE(up, nullptr) << "a link to an ancestor is shown";
    EXPECT_TRUE(up->subfolders.empty() && up->files.empty()) << "but not entered again";

    EXPECT_TRUE(log.has(Cat::Config, LogLevel::Info, "Content folder refreshed."));
    EXPECT_TRUE(log.has(Cat::Config, LogLevel::Info, "Number of folders: 2"));
    EXPECT_TRUE(log.has(Cat::Config, LogLevel::Info, "Number of files: 4"));
}

TEST_F(FolderTrees, FailedRefreshesKeepTheOldTreeAndProjectFolderPathsWork)
{
    touch(content / "a.kasset");
    ASSERT_TRUE(state->refreshContentFolder());
    const uint64_t revision = state->contentRevision.load();

    fs::remove_all(content);
    ke::test::CaptureSink log;
    EXPECT_FALSE(state->refreshContentFolder());
    EXPECT_TRUE(log.has(Cat::Config, LogLevel::Error, "Content folder not found at " + content.string()));
    EXPECT_EQ(state->contentRevision.load(), revision);
    EXPECT_EQ(fileNames(state->readContentFolder().first), std::vector<std::string>{"a.kasset"});

    // The project folder itself instead of the project file.
    state->status.lastProjectPath = project.string();
    touch(content / "b.kasset");
    touch(project / "Source" / "Game.cpp");
    ASSERT_TRUE(state->refreshContentFolder());
    EXPECT_EQ(fileNames(state->readContentFolder().first), std::vector<std::string>{"b.kasset"});
    ASSERT_TRUE(state->refreshSourceFolder());
    EXPECT_EQ(fileNames(state->readSourceFolder().first), std::vector<std::string>{"Game.cpp"});

    fs::remove_all(project / "Source");
    const uint64_t sourceRevision = state->sourceRevision.load();
    ASSERT_TRUE(state->refreshSourceFolder()) << "a missing Source folder gives an empty tree";
    EXPECT_EQ(state->sourceRevision.load(), sourceRevision + 1);
    EXPECT_EQ(state->readSourceFolder().first.name, "Source");
    EXPECT_TRUE(state->readSourceFolder().first.files.empty());

    state->status.lastProjectPath.clear();
    EXPECT_FALSE(state->refreshContentFolder());
    EXPECT_TRUE(
        log.has(Cat::Config, LogLevel::Warning, "No project loaded — cannot refresh content folder."));
    EXPECT_FALSE(state->refreshSourceFolder());
}

TEST_F(FolderTrees, EngineTreeMergesOverridesAndRemoteAssetsInSortedPlaces)
{
    const fs::path engine = root / "EngineContent";
    for (const char* name : {"Materials/Default.kasset", "Materials/Zebra.kasset", "Textures/White.kasset"})
        touch(engine / name);
    for (const char* name :
         {"Materials/Default.kasset", "Materials/Brick.kasset", "Extra/One.kasset", ".hidden"})
        touch(content / "Engine" / name);
    const std::string cache = GlobalState::engineContentCacheDir();
    touch(fs::path(cache) / "Meshes" / "Cached.kasset");

    const KE::UUID id{1, 2};
    state->setEngineRemoteAssets({{"Materials/Default.kasset", {9, 9}},
                                  {"Materials/default.kasset", id},
                                  {"Meshes/Deep/Cone.kasset", id},
                                  {"Meshes/Cached.kasset", id},
                                  {"Meshes//./Dot.kasset", id},
                                  {"/etc/passwd", id},
                                  {"../Escape.kasset", id},
                                  {"Meshes/../../Escape.kasset", id},
                                  {"Meshes/", id},
                                  {"", id}});
    EXPECT_EQ(state->engineRevision.load(), 0u) << "setting the list alone changes no tree";

    ASSERT_TRUE(state->refreshEngineFolder(engine.string(), content.string()));
    EXPECT_EQ(state->engineRevision.load(), 1u);
    auto [tree, lock] = state->readEngineFolder();
    EXPECT_EQ(tree.name, "Engine");
    EXPECT_EQ(folderNames(tree), (std::vector<std::string>{"Extra", "Materials", "Meshes", "Textures"}));

    const KE::Folder& materials = *child(tree, "Materials");
    EXPECT_EQ(fileNames(materials),
              (std::vector<std::string>{"Brick.kasset", "Default.kasset", "default.kasset", "Zebra.kasset"}));
    const KE::File& overridden = *file(materials, "Default.kasset");
    EXPECT_EQ(overridden.path, (content / "Engine" / "Materials" / "Default.kasset").string());
    EXPECT_TRUE(overridden.uuid.isNull()) << "the file on disk wins over the server's";
    EXPECT_TRUE(file(materials, "default.kasset")->notDownloaded);
    EXPECT_EQ(child(tree, "Extra")->path, (content / "Engine" / "Extra").string());
    EXPECT_EQ(file(tree, ".hidden"), nullptr);

    const KE::Folder& meshes = *child(tree, "Meshes");
    EXPECT_EQ(meshes.path, cache + "/Meshes");
    EXPECT_EQ(fileNames(meshes), (std::vector<std::string>{"Cached.kasset", "Dot.kasset"}));
    const KE::File& cached = *file(meshes, "Cached.kasset");
    EXPECT_TRUE(cached.downloaded);
    EXPECT_FALSE(cached.notDownloaded);
    EXPECT_EQ(cached.uuid, id);
    const KE::Folder& deep = *child(meshes, "Deep");
    EXPECT_EQ(deep.path, cache + "/Meshes/Deep");
    const KE::File& cone = *file(deep, "Cone.kasset");
    EXPECT_EQ(cone.path, cache + "/Meshes/Deep/Cone.kasset");
    EXPECT_EQ(cone.extension, ".kasset");
    EXPECT_TRUE(cone.notDownloaded);
    EXPECT_FALSE(cone.downloaded);
    // Nothing outside the cache folder was added anywhere.
    EXPECT_EQ(file(tree, "passwd"), nullptr);
    EXPECT_EQ(file(tree, "Escape.kasset"), nullptr);
    EXPECT_EQ(child(tree, "etc"), nullptr);
}

TEST_F(FolderTrees, RefreshesOnWorkersSwapWhileReadersWalkTheTree)
{
    for (int i = 0; i < 20; ++i)
        touch(content / ("Folder" + std::to_string(i % 4)) / ("File" + std::to_string(i) + ".kasset"));
    const uint64_t before = state->contentRevision.load();
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([this] {
            for (int i = 0; i < 15; ++i)
                state->refreshContentFolder();
        });
    size_t walked = 0;
    while (state->contentRevision.load() < before + 45) {
        auto [tree, lock] = state->readContentFolder();
        for (const auto& sub : tree.subfolders)
            walked += sub->files.size();
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(state->contentRevision.load(), before + 45);
    EXPECT_EQ(folderNames(state->readContentFolder().first),
              (std::vector<std::string>{"Folder0", "Folder1", "Folder2", "Folder3"}));
    EXPECT_EQ(walked % 20, 0u) << "a reader only ever sees whole trees";
}

TEST_F(FolderTrees, MissingEngineFolderWarnsAndKeepsTheTree)
{
    ke::test::CaptureSink log;
    const std::string missing = (root / "NoEngine").string();
    EXPECT_FALSE(state->refreshEngineFolder(missing, ""));
    EXPECT_TRUE(log.has(Cat::Config, LogLevel::Warning, "Engine content folder not found at " + missing));
    EXPECT_EQ(state->engineRevision.load(), 0u);
}

} // namespace
