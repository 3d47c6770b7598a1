// Saving assets: the write gate, atomic replacement, engine defaults saved as
// project-local copies, refused paths.

#include "ContentManagerTestSupport.h"

#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "Platform/ProjectWriteGate.h"

#include <atomic>
#include <thread>

namespace {

using ke::test::CaptureSink;
using ke::test::ContentTest;
using ke::test::makeRecord;
using ke::test::ScopedEnv;
using ke::test::themeRecord;

std::atomic<bool> gLocked{false};
std::atomic<int> gRefusals{0};

// Installs a gate this test controls; every test runs in its own process.
class SaveTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        KE::ProjectWriteGate::install([] { return gLocked.load(); }, [](const char*) { ++gRefusals; });
    }
};

KAsset::MetaInfo metaOf(const std::filesystem::path& file)
{
    KAsset::Reader reader;
    KAsset::MetaInfo meta;
    EXPECT_TRUE(reader.open(file));
    const auto* chunk = reader.find(KAsset::kTagMeta);
    EXPECT_NE(chunk, nullptr);
    if (chunk) {
        EXPECT_TRUE(KAsset::decodeMeta(chunk->data, reader.header.version, meta));
    }
    return meta;
}

TEST_F(SaveTest, SavingWritesTheFileAndReportsIt)
{
    ContentManager cm(contentDir().string());
    std::vector<std::pair<std::string, std::string>> saved;
    cm.onAssetSaved = [&](const std::string& contentPath, const std::string& file) {
        saved.emplace_back(contentPath, file);
    };
    ThemeAsset t = themeRecord({}, "New/Folder/Dark.kasset", "{\"dark\":true}");
    CaptureSink sink;
    ASSERT_TRUE(cm.saveAsset(t));
    EXPECT_FALSE(t.uuid.isNull()) << "a null id is replaced, and the record keeps the new one";
    const auto file = contentDir() / "New/Folder/Dark.kasset";
    EXPECT_EQ(metaOf(file).uuid, t.uuid);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    EXPECT_EQ(cm.fileGeneration, 1u);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, "New/Folder/Dark.kasset");
    EXPECT_EQ(saved[0].second, contentDir().string() + "/New/Folder/Dark.kasset");
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Info,
                         "Saved asset 'New/Folder/Dark.kasset' (type 23) to '" + saved[0].second + "'"));

    EXPECT_EQ(cm.loadAsset("New/Folder/Dark.kasset"), t.uuid);
    EXPECT_EQ(cm.getTheme(t.uuid)->json, "{\"dark\":true}");
}

TEST_F(SaveTest, ALockedGateRefusesSavesButNotCopies)
{
    ContentManager cm(contentDir().string());
    ThemeAsset t = themeRecord({90, 1}, "Locked.kasset", "{}");
    ThemeAsset other = themeRecord({90, 2}, "Other.kasset", "{}");
    gLocked = true;
    CaptureSink sink;
    EXPECT_FALSE(cm.saveAsset(t));
    EXPECT_FALSE(KE::saveAssetFile(other, contentDir().string()));
    EXPECT_EQ(gRefusals.load(), 2);
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Info,
                         "ContentManager: not saving 'Locked.kasset' — an export is running"));
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Info,
                         "ContentManager: not saving 'Other.kasset' — an export is running"));
    EXPECT_FALSE(std::filesystem::exists(contentDir() / "Locked.kasset"));
    EXPECT_FALSE(std::filesystem::exists(contentDir() / "Other.kasset"));
    EXPECT_EQ(cm.fileGeneration, 0u);

    EXPECT_TRUE(cm.writeAssetTo(t, (tmp / "copy.kasset").string()));
    EXPECT_EQ(metaOf(tmp / "copy.kasset").uuid, (KE::UUID{90, 1}));
    EXPECT_FALSE(cm.writeAssetTo(t, ""));
}

TEST_F(SaveTest, SavingReplacesAnExistingFileWhole)
{
    ContentManager cm(contentDir().string());
    ThemeAsset t = themeRecord({91, 1}, "Replace.kasset", std::string(10000, 'a'));
    ASSERT_TRUE(cm.saveAsset(t));
    ASSERT_EQ(cm.loadAsset("Replace.kasset"), (KE::UUID{91, 1}));
    const auto before = cm.writeTimeByPath.at("Replace.kasset");

    t.json = "short";
    ASSERT_TRUE(cm.saveAsset(t));
    KAsset::Reader reader;
    ASSERT_TRUE(reader.open(contentDir() / "Replace.kasset"));
    const auto* chunk = reader.find(KAsset::fourcc("THEM"));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(std::string(chunk->data.begin(), chunk->data.end()), "short");
    EXPECT_EQ(cm.writeTimeByPath.at("Replace.kasset"),
              std::filesystem::last_write_time(contentDir() / "Replace.kasset"));
    EXPECT_GE(cm.writeTimeByPath.at("Replace.kasset"), before);
}

// Saves of one asset from several threads (writeAssetTo is the copy path the
// editor's background savers use) must each leave a whole file.
TEST_F(SaveTest, ConcurrentWritesOfOneTargetNeverInterleave)
{
    ContentManager cm(contentDir().string());
    const auto target = (tmp / "shared.kasset").string();
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            ThemeAsset t =
                themeRecord({92, static_cast<uint64_t>(i + 1)}, "Shared.kasset", std::string(50000, 'a' + i));
            for (int round = 0; round < 10; ++round)
                if (!cm.writeAssetTo(t, target))
                    ++failures;
        });
    }
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(failures.load(), 0);
    KAsset::Reader reader;
    ASSERT_TRUE(reader.open(target));
    const KAsset::MetaInfo meta = metaOf(target);
    const auto* chunk = reader.find(KAsset::fourcc("THEM"));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(std::string(chunk->data.begin(), chunk->data.end()),
              std::string(50000, static_cast<char>('a' + meta.uuid.lo - 1)));
}

TEST_F(SaveTest, EngineDefaultsAreSavedAsProjectCopiesUnlessEditable)
{
    ContentManager cm(contentDir().string());
    cm.engineContentRoot = engineDir().string();
    ThemeAsset t = themeRecord({93, 1}, "Engine/Themes/Default.kasset", "\"project copy\"");
    {
        ScopedEnv env("KE_ENGINE_CONTENT_EDITABLE", std::nullopt);
        CaptureSink sink;
        ASSERT_TRUE(cm.saveAsset(t));
        const std::string copy = contentDir().string() + "/Engine/Themes/Default.kasset";
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_FALSE(std::filesystem::exists(engineDir() / "Themes/Default.kasset"));
        EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Info,
                             "ContentManager: 'Engine/Themes/Default.kasset' is an engine default — saved a "
                             "project-local copy to " +
                                 copy));
        EXPECT_EQ(cm.loadAsset("Engine/Themes/Default.kasset"), (KE::UUID{93, 1}));
        EXPECT_EQ(cm.getTheme({93, 1})->json, "\"project copy\"");
    }
    {
        ScopedEnv env("KE_ENGINE_CONTENT_EDITABLE", "1");
        CaptureSink sink;
        t.json = "\"engine\"";
        ASSERT_TRUE(cm.saveAsset(t));
        EXPECT_TRUE(std::filesystem::exists(engineDir() / "Themes/Default.kasset"));
        EXPECT_EQ(sink.count("project-local copy"), 0);
    }
}

TEST_F(SaveTest, PathsLeavingTheContentFolderAreRefused)
{
    ContentManager cm(contentDir().string());
    for (const std::string& path : {std::string("../Escaped.kasset"), std::string("A/../../Escaped.kasset"),
                                    (tmp / "Escaped.kasset").string()}) {
        SCOPED_TRACE(path);
        ThemeAsset t = themeRecord({94, 1}, path, "{}");
        CaptureSink sink;
        EXPECT_FALSE(cm.saveAsset(t));
        EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Error, "Refusing to save asset '" + path), 1);
        EXPECT_FALSE(KE::saveAssetFile(t, contentDir().string()));
    }
    EXPECT_FALSE(std::filesystem::exists(projectDir() / "Escaped.kasset"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "Escaped.kasset"));
}

TEST_F(SaveTest, FailedWritesLeaveThePreviousFileAndSaySo)
{
    ContentManager cm(contentDir().string());
    ke::test::writeFile(contentDir() / "Blocker", "a regular file");
    ThemeAsset t = themeRecord({95, 1}, "Blocker/Under.kasset", "{}");
    CaptureSink sink;
    EXPECT_FALSE(cm.saveAsset(t));
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Error,
                         "Failed to write asset 'Blocker/Under.kasset' to '"),
              1);
    EXPECT_EQ(sink.count("the change was NOT saved"), 1);
    EXPECT_EQ(cm.fileGeneration, 0u);

    EXPECT_TRUE(KE::saveAssetFile(t, (tmp / "Other").string()));
    EXPECT_TRUE(std::filesystem::exists(tmp / "Other/Blocker/Under.kasset"));

    ThemeAsset noType = themeRecord({95, 2}, "NoType.kasset", "{}");
    noType.type = KE::AssetType::None;
    EXPECT_FALSE(cm.writeAssetTo(noType, (tmp / "none.kasset").string()));
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Warning, "Could not write a copy of asset"), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp / "none.kasset"));
}

} // namespace
