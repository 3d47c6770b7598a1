// Config/ProjectSettings.json: loading with its three outcomes, and saving by
// atomic replacement that never damages the previous file.

#include "LogCapture.h"
#include "Project/ProjectSettingsFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using KE::ProjectSettings;

class ProjectSettingsFileTest : public ke::test::LogTest {
protected:
    fs::path project() const { return tmp / "Project"; }
    fs::path file() const { return KE::projectSettingsPath(project()); }

    static ProjectSettings changedSettings()
    {
        ProjectSettings s;
        s.title = "Game";
        s.physics.fixedHz = 120;
        return s;
    }
    static std::string documentOf(const ProjectSettings& s)
    {
        nlohmann::json j;
        s.toJson(j);
        return j.dump(4) + "\n";
    }
    bool hasError(const ke::test::CaptureSink& sink, const std::string& message) const
    {
        return sink.has(KE::Log::Cat::Config, KE::LogLevel::Error, message);
    }

    ke::test::TempDir tmp;
};

TEST_F(ProjectSettingsFileTest, PathIsConfigProjectSettingsJson)
{
    EXPECT_EQ(KE::projectSettingsPath("/p/Game"), fs::path("/p/Game/Config/ProjectSettings.json"));
}

TEST_F(ProjectSettingsFileTest, MissingFileLoadsDefaultsAndDefaultsCreateNoFile)
{
    ProjectSettings s = changedSettings();
    EXPECT_TRUE(KE::loadProjectSettings(project(), s));
    EXPECT_TRUE(s.isDefault());
    EXPECT_TRUE(KE::saveProjectSettings(project(), s));
    EXPECT_FALSE(fs::exists(project() / "Config"));

    // Changed settings create the folder and the file; after that every save
    // writes, default settings included.
    ASSERT_TRUE(KE::saveProjectSettings(project(), changedSettings()));
    EXPECT_EQ(ke::test::readFile(file()), documentOf(changedSettings()));
    ASSERT_TRUE(KE::saveProjectSettings(project(), ProjectSettings{}));
    EXPECT_EQ(ke::test::readFile(file()), documentOf(ProjectSettings{}));
    EXPECT_FALSE(fs::exists(fs::path(file()) += ".tmp"));

    ProjectSettings loaded = changedSettings();
    EXPECT_TRUE(KE::loadProjectSettings(project(), loaded));
    EXPECT_TRUE(loaded.isDefault());
}

TEST_F(ProjectSettingsFileTest, SavedFileLoadsBackAndDropsUnknownKeys)
{
    ke::test::writeFile(file(), R"({"game": {"title": "Old"}, "futureSection": {"x": 1}})");
    ProjectSettings s;
    ASSERT_TRUE(KE::loadProjectSettings(project(), s));
    EXPECT_EQ(s.title, "Old");

    s.multiplayer.relayAddress = "relay:1";
    s.renderDefaults.windowMode = "Borderless";
    ASSERT_TRUE(KE::saveProjectSettings(project(), s));
    const std::string text = ke::test::readFile(file());
    EXPECT_EQ(text.find("futureSection"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    ProjectSettings back;
    ASSERT_TRUE(KE::loadProjectSettings(project(), back));
    EXPECT_TRUE(back == s);
}

TEST_F(ProjectSettingsFileTest, TextThatIsNotAnObjectLeavesTheSettingsUntouched)
{
    int index = 0;
    for (const char* text : {"[1, 2]", "42", "not json", "", "// note\n{}", "{\"game\": "}) {
        SCOPED_TRACE(text);
        // A project each: the log folds a repeated identical line.
        const fs::path dir = tmp / std::to_string(index++);
        ke::test::writeFile(KE::projectSettingsPath(dir), text);
        ke::test::CaptureSink sink;
        ProjectSettings s = changedSettings();
        EXPECT_FALSE(KE::loadProjectSettings(dir, s));
        EXPECT_TRUE(s == changedSettings());
        EXPECT_TRUE(hasError(sink, "Project settings: '" + KE::projectSettingsPath(dir).string() +
                                       "' is not a JSON object — left untouched"));
        EXPECT_EQ(sink.records.size(), 1u);
    }
}

TEST_F(ProjectSettingsFileTest, UnreadableFileLeavesTheSettingsUntouched)
{
    fs::create_directories(file()); // a folder in the file's place exists but cannot be read
    ke::test::CaptureSink sink;
    ProjectSettings s = changedSettings();
    EXPECT_FALSE(KE::loadProjectSettings(project(), s));
    EXPECT_TRUE(s == changedSettings());
    EXPECT_TRUE(hasError(sink, "Project settings: '" + file().string() + "' exists but cannot be read"));

    // Under a regular file the path has no status at all: that counts as missing.
    ke::test::writeFile(tmp / "plain", "x");
    EXPECT_TRUE(KE::loadProjectSettings(tmp / "plain", s));
    EXPECT_TRUE(s.isDefault());
}

TEST_F(ProjectSettingsFileTest, FailedSavesReportAndKeepThePreviousFile)
{
    ke::test::CaptureSink sink;

    // The folder cannot be made below a regular file.
    ke::test::writeFile(tmp / "plain", "x");
    const fs::path blocked = tmp / "plain" / "Project";
    EXPECT_FALSE(KE::saveProjectSettings(blocked, changedSettings()));
    fs::path blockedTemp = KE::projectSettingsPath(blocked);
    blockedTemp += ".tmp";
    EXPECT_TRUE(hasError(sink, "Project settings: cannot create '" + blockedTemp.string() + "'"));

    // A non-empty folder in the file's place cannot be replaced by a rename.
    fs::create_directories(file() / "inside");
    EXPECT_FALSE(KE::saveProjectSettings(project(), changedSettings()));
    fs::path temp = file();
    temp += ".tmp";
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(sink.count(KE::Log::Cat::Config, KE::LogLevel::Error,
                         "Project settings: could not replace '" + file().string() + "' ("),
              1);
    fs::remove_all(file());

    // A write that fails (the temporary file leads to a full device) leaves
    // the old file as it was.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    ASSERT_TRUE(KE::saveProjectSettings(project(), changedSettings()));
    const std::string before = ke::test::readFile(file());
    fs::create_symlink("/dev/full", temp);
    ProjectSettings other = changedSettings();
    other.title = "Other";
    EXPECT_FALSE(KE::saveProjectSettings(project(), other));
    EXPECT_TRUE(hasError(sink, "Project settings: write to '" + temp.string() +
                                   "' failed — the previous file is intact"));
    EXPECT_EQ(ke::test::readFile(file()), before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
}

TEST_F(ProjectSettingsFileTest, ConcurrentSavesOfOneFileTakeTurns)
{
    ProjectSettings a = changedSettings();
    ProjectSettings b = changedSettings();
    b.title = std::string(20000, 'b'); // a long text makes interleaved writes likely without the lock
    constexpr int kSaves = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (const ProjectSettings* s : {&a, &b}) {
        threads.emplace_back([&, s] {
            for (int i = 0; i < kSaves; ++i)
                if (!KE::saveProjectSettings(project(), *s))
                    ++failures;
        });
    }
    // Two spellings of one project folder share the lock too.
    threads.emplace_back([&] {
        for (int i = 0; i < kSaves; ++i)
            if (!KE::saveProjectSettings(project() / "Config" / "..", a))
                ++failures;
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string text = ke::test::readFile(file());
    EXPECT_TRUE(text == documentOf(a) || text == documentOf(b));
    fs::path temp = file();
    temp += ".tmp";
    EXPECT_FALSE(fs::exists(temp));
}

} // namespace
