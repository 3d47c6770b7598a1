// Reading and writing config.json, known projects and custom entries.

#include "GlobalStateTestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex syncedMutex;
std::vector<std::string> syncedPaths; // what each fsync in this process was given, by path

} // namespace

// Stands in for the C library's fsync in this test process: notes which file
// the descriptor names at the time of the call, then syncs as usual.
extern "C" int fsync(int fd)
{
    char target[4096];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::lock_guard<std::mutex> guard(syncedMutex);
        syncedPaths.emplace_back(target, static_cast<size_t>(length));
    }
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : 0;
}
using KE::LogLevel;
using KE::Log::Cat;
using nlohmann::json;

namespace ke::test {
namespace {

const char* const kDefaults = R"({
    "CustomConfig": [],
    "KnownProjects": [],
    "LastProjectPath": "",
    "RHI": 4
})";

class GlobalStateConfig : public StateEnvTest {
protected:
    // Writes `text` as config.json and reads it.
    void readText(const std::string& text)
    {
        writeFile(configFile, text);
        state->readConfig();
    }
    fs::path sibling(const char* suffix) const { return fs::path(configFile.string() + suffix); }
};

TEST_F(GlobalStateConfig, MissingFileGivesDefaultsAndIsCreated)
{
    state->status.rhi = 1;
    state->status.lastProjectPath = "/p/a.keproj";
    state->status.knownProjects = {"/p/a.keproj"};
    state->setCustomConfigEntry("keep", true);
    CaptureSink capture;
    state->readConfig();

    EXPECT_EQ(state->status.rhi, 4);
    EXPECT_TRUE(state->status.lastProjectPath.empty());
    EXPECT_TRUE(state->status.knownProjects.empty());
    EXPECT_TRUE(state->getCustomConfigBool("keep", false)) << "custom entries survive a missing file";
    EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Warning,
                            "No config file at " + configFile.string() + " — using defaults"));
    EXPECT_EQ(readFile(configFile), R"({
    "CustomConfig": [
        {
            "Key": "keep",
            "Value": true
        }
    ],
    "KnownProjects": [],
    "LastProjectPath": "",
    "RHI": 4
})");
}

TEST_F(GlobalStateConfig, WrittenFormatIsExact)
{
    writeFile(sibling(".tmp"), "left over from a crash");
    state->status.rhi = 1;
    state->status.lastProjectPath = "/p/\xC3\xBC.keproj";
    state->status.knownProjects = {"/p/\xC3\xBC.keproj", "/q/b.keproj"};
    state->setCustomConfigEntry("z", json{{"n", true}});
    state->setCustomConfigEntry("txt", "bad\xFF");
    state->setCustomConfigEntry("a", 1);

    ASSERT_TRUE(state->writeConfig());
    EXPECT_FALSE(fs::exists(sibling(".tmp")));
    EXPECT_EQ(readFile(configFile), "{\n"
                                    "    \"CustomConfig\": [\n"
                                    "        {\n"
                                    "            \"Key\": \"a\",\n"
                                    "            \"Value\": 1\n"
                                    "        },\n"
                                    "        {\n"
                                    "            \"Key\": \"txt\",\n"
                                    "            \"Value\": \"bad\xEF\xBF\xBD\"\n"
                                    "        },\n"
                                    "        {\n"
                                    "            \"Key\": \"z\",\n"
                                    "            \"Value\": {\n"
                                    "                \"n\": true\n"
                                    "            }\n"
                                    "        }\n"
                                    "    ],\n"
                                    "    \"KnownProjects\": [\n"
                                    "        \"/p/\xC3\xBC.keproj\",\n"
                                    "        \"/q/b.keproj\"\n"
                                    "    ],\n"
                                    "    \"LastProjectPath\": \"/p/\xC3\xBC.keproj\",\n"
                                    "    \"RHI\": 1\n"
                                    "}");

    // What was written reads back unchanged.
    state->status = EngineStatus{};
    state->readConfig();
    EXPECT_EQ(state->status.rhi, 1);
    EXPECT_EQ(state->status.lastProjectPath, "/p/\xC3\xBC.keproj");
    EXPECT_EQ(state->status.knownProjects.size(), 2u);
    EXPECT_EQ(state->getCustomConfigString("txt", ""), "bad\xEF\xBF\xBD");
}

TEST_F(GlobalStateConfig, RendererIdIsReadFromTheLowByteOfAnInteger)
{
    const std::pair<const char*, int> cases[] = {
        {R"({"RHI": 3})", 4},
        {R"({"RHI": 2})", 4},
        {R"({"RHI": 1})", 1},
        {R"({"RHI": 0})", 0},
        {R"({"RHI": 5})", 5},
        {R"({"RHI": 260})", 4},
        {R"({"RHI": 257})", 1},
        {R"({"RHI": -252})", 4},
        {R"({"RHI": 18446744073709551361})", 1},
        {R"({"RHI": 4.0})", 4},
        {R"({"RHI": 1.0})", 4},
        {R"({"RHI": "1"})", 4},
        {R"({"RHI": true})", 4},
        {R"({})", 4},
    };
    for (const auto& [text, rhi] : cases) {
        SCOPED_TRACE(text);
        state->status.rhi = 9;
        readText(text);
        EXPECT_EQ(state->status.rhi, rhi);
    }
}

TEST_F(GlobalStateConfig, KeysOfTheWrongTypeGiveDefaults)
{
    state->status.lastProjectPath = "/old.keproj";
    state->status.knownProjects = {"/old.keproj"};
    readText(
        R"({"LastProjectPath": 5, "KnownProjects": "/a.keproj", "CustomConfig": {"Key": "a", "Value": 1}})");
    EXPECT_EQ(state->status.lastProjectPath, "");
    EXPECT_TRUE(state->status.knownProjects.empty());
    EXPECT_EQ(state->getCustomConfigInt("a", 7), 7);
}

TEST_F(GlobalStateConfig, KnownProjectsKeepOnlyProjectFilesInFileOrder)
{
    state->status.knownProjects = {"/earlier.keproj"};
    readText(R"({"KnownProjects": ["/a/p.keproj", 5, "/a/p.txt", "/a/P.KEPROJ", "/a/p.keproj",
                                   ".keproj", "keproj"],
                 "LastProjectPath": "/last.keproj"})");
    EXPECT_EQ(state->status.knownProjects,
              (std::vector<std::string>{"/a/p.keproj", "/a/p.keproj", ".keproj"}));
    EXPECT_EQ(state->status.lastProjectPath, "/last.keproj");
}

TEST_F(GlobalStateConfig, CustomEntriesSkipBadElementsAndLaterWins)
{
    state->setCustomConfigEntry("mem", 1);
    CaptureSink capture;
    readText(R"({"CustomConfig": [
        {"Key": "a", "Value": 1},
        {"Key": "noValue"},
        {"Key": 5, "Value": 2},
        "str",
        [1, 2],
        {"Key": "a", "Value": 2},
        {"Key": "n", "Value": null}
    ], "LastProjectPath": "/x.keproj", "KnownProjects": ["/x.keproj"], "RHI": 1})");

    EXPECT_EQ(state->getCustomConfigInt("a", 0), 2);
    EXPECT_EQ(state->getCustomConfigInt("mem", 0), 1) << "entries in memory are not removed";
    EXPECT_EQ(state->getCustomConfigInt("noValue", 7), 7);
    EXPECT_EQ(state->getCustomConfigInt("5", 7), 7);
    EXPECT_EQ(state->customConfig->size(), 3u); // a, mem, n
    EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Info,
                            "Config loaded: RHI=1, lastProject='/x.keproj', 1 known project(s), 3 custom "
                            "entrie(s)"));
}

TEST_F(GlobalStateConfig, CorruptFileIsMovedAsideAndRewritten)
{
    const char* const cases[] = {"[]", "", "{\"RHI\": 1", "// note\n{}", "\"text\"", "null"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        writeFile(sibling(".corrupt"), "older damage");
        state->status.rhi = 1;
        state->status.lastProjectPath = "/a.keproj";
        state->status.knownProjects = {"/a.keproj"};
        state->setCustomConfigEntry("k", 1);
        CaptureSink capture;
        readText(text);

        EXPECT_EQ(state->status.rhi, 4);
        EXPECT_TRUE(state->status.lastProjectPath.empty());
        EXPECT_TRUE(state->status.knownProjects.empty());
        EXPECT_EQ(state->getCustomConfigInt("k", 7), 7);
        EXPECT_EQ(readFile(sibling(".corrupt")), text);
        EXPECT_EQ(readFile(configFile), kDefaults);
        EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Warning,
                                "config.json is corrupt or unreadable — resetting to defaults"));
        EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Warning,
                                "Moved the unreadable configuration " + configFile.string() + " to " +
                                    sibling(".corrupt").string() +
                                    " — known projects and preferences in it can be recovered from there."));
    }
}

TEST_F(GlobalStateConfig, CorruptFileStaysWhenItCannotBeMovedAside)
{
    writeFile(sibling(".corrupt") / "occupied", "x"); // a non-empty folder blocks the rename
    CaptureSink capture;
    readText("[]");
    EXPECT_EQ(state->status.rhi, 4);
    EXPECT_EQ(readFile(configFile), "[]");
    EXPECT_TRUE(capture.any(LogLevel::Error));
}

TEST_F(GlobalStateConfig, UnopenableFileChangesNothing)
{
    fs::create_directories(configFile); // config.json is a folder
    state->status.rhi = 1;
    state->status.knownProjects = {"/a.keproj"};
    CaptureSink capture;
    state->readConfig();
    EXPECT_EQ(state->status.rhi, 1);
    EXPECT_EQ(state->status.knownProjects.size(), 1u);
    EXPECT_TRUE(fs::is_empty(configFile));
    EXPECT_FALSE(fs::exists(sibling(".tmp")));
    EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Error, "Failed to open config file."));
}

TEST_F(GlobalStateConfig, VerbosityFromFileThenEnvironment)
{
    ScopedEnv env("KE_LOG", "Net=warn");
    readText(R"({"CustomConfig": [{"Key": "logVerbosity", "Value": "Render=debug,Net=error"}]})");
    EXPECT_EQ(KE::Log::verbosity(Cat::Render), LogLevel::Debug);
    EXPECT_EQ(KE::Log::verbosity(Cat::Net), LogLevel::Warning);
}

TEST_F(GlobalStateConfig, ShippedConfigIsReadOnly)
{
    ScopedEnv env("KE_CONFIG_DIR", std::nullopt);
    const fs::path shipped = root / "game";
    state->status.rhi = 1;
    state->status.lastProjectPath = "/a.keproj";
    state->status.knownProjects = {"/a.keproj"};
    state->setCustomConfigEntry("k", 1);
    GlobalState::useShippedConfig(shipped);

    EXPECT_FALSE(state->configWritable);
    EXPECT_EQ(state->status.rhi, 1);
    EXPECT_TRUE(state->status.lastProjectPath.empty());
    EXPECT_TRUE(state->status.knownProjects.empty());
    EXPECT_TRUE(state->customConfig->is_object());
    EXPECT_TRUE(state->customConfig->empty());

    fs::create_directories(shipped);
    EXPECT_TRUE(state->writeConfig());
    state->readConfig(); // missing: defaults, but nothing is created
    EXPECT_TRUE(fs::is_empty(shipped));

    // A damaged shipped file is neither moved nor rewritten.
    writeFile(shipped / "config.json", "[]");
    state->readConfig();
    EXPECT_EQ(readFile(shipped / "config.json"), "[]");
    EXPECT_FALSE(fs::exists(shipped / "config.json.corrupt"));

    writeFile(shipped / "config.json",
              R"({"RHI": 0, "CustomConfig": [{"Key": "GpuParticles", "Value": false}]})");
    state->readConfig();
    EXPECT_EQ(state->status.rhi, 0);
    EXPECT_FALSE(state->getCustomConfigBool("GpuParticles", true));
}

TEST_F(GlobalStateConfig, NullCustomConfigStaysNullWhenShipped)
{
    GlobalState::useShippedConfig(root / "game");
    EXPECT_TRUE(state->customConfig->is_null());
}

// The temporary file reaches the device before it replaces the old one:
// renamed unsynced, a crash soon after can leave an empty config.json.
TEST_F(GlobalStateConfig, TheTemporaryFileIsSyncedBeforeTheRename)
{
    fs::create_directories(configDir);
    {
        std::lock_guard<std::mutex> guard(syncedMutex);
        syncedPaths.clear();
    }
    ASSERT_TRUE(state->writeConfig());
    EXPECT_TRUE(fs::is_regular_file(configFile));
    std::lock_guard<std::mutex> guard(syncedMutex);
    EXPECT_NE(std::find(syncedPaths.begin(), syncedPaths.end(),
                        fs::canonical(configDir).string() + "/config.json.tmp"),
              syncedPaths.end());
}

TEST_F(GlobalStateConfig, TempFileThatCannotBeOpened)
{
    writeFile(root / "file", "regular");
    const fs::path dir = root / "file" / "cfg";
    ScopedEnv env("KE_CONFIG_DIR", dir.string());
    CaptureSink capture;
    EXPECT_FALSE(state->writeConfig());
    EXPECT_EQ(readFile(root / "file"), "regular");
    EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Error,
                            "Failed to open the config file for writing: " + (dir / "config.json").string()));
}

TEST_F(GlobalStateConfig, WriteErrorKeepsOldFile)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "/dev/full is not available";
    writeFile(configFile, "{\"RHI\": 1}");
    fs::create_symlink("/dev/full", sibling(".tmp"));
    CaptureSink capture;
    EXPECT_FALSE(state->writeConfig());
    EXPECT_EQ(readFile(configFile), "{\"RHI\": 1}");
    EXPECT_FALSE(fs::exists(fs::symlink_status(sibling(".tmp"))));
    EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Error, "Failed to write config file."));
}

TEST_F(GlobalStateConfig, RenameFailureRemovesTempFile)
{
    writeFile(configFile / "occupied", "x"); // a non-empty folder cannot be replaced by a file
    CaptureSink capture;
    EXPECT_FALSE(state->writeConfig());
    EXPECT_EQ(readFile(configFile / "occupied"), "x");
    EXPECT_FALSE(fs::exists(sibling(".tmp")));
    EXPECT_TRUE(capture.has(Cat::Config, LogLevel::Error, "Failed to commit config file."));
}

TEST_F(GlobalStateConfig, KnownProjects)
{
    for (int i = 0; i < 11; ++i)
        state->addKnownProject("/p/" + std::to_string(i) + ".keproj");
    auto& list = state->status.knownProjects;
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/p/10.keproj");
    EXPECT_EQ(list.back(), "/p/1.keproj");

    state->addKnownProject("/p/5.keproj");
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/p/5.keproj");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/p/5.keproj"), 1);
    EXPECT_EQ(state->status.lastProjectPath, "/p/5.keproj");

    const auto before = list;
    for (const char* ignored : {"/p/x.json", "/p/x.KEPROJ", "keproj"})
        state->addKnownProject(ignored);
    EXPECT_EQ(list, before);
    EXPECT_EQ(state->status.lastProjectPath, "/p/5.keproj");

    state->status.knownProjects.push_back("/p/5.keproj"); // duplicates as a file may hold them
    state->removeKnownProject("/p/5.keproj");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/p/5.keproj"), 0);
    EXPECT_EQ(state->status.lastProjectPath, "/p/5.keproj");
}

TEST_F(GlobalStateConfig, CustomGettersConvertOnlyMatchingKinds)
{
    EXPECT_EQ(state->getCustomConfigInt("missing", 7), 7); // null custom config
    EXPECT_TRUE(state->customConfig->is_null());

    state->setCustomConfigEntry("real", 2.9);
    state->setCustomConfigEntry("neg", -2.9);
    state->setCustomConfigEntry("text", "2");
    state->setCustomConfigEntry("zero", 0);
    state->setCustomConfigEntry("flag", false);
    state->setCustomConfigEntry("big", 1e12);
    state->setCustomConfigEntry("huge", 5000000000u);
    state->setCustomConfigEntry("tiny", -5000000000);

    EXPECT_EQ(state->getCustomConfigInt("real", 7), 2);
    EXPECT_EQ(state->getCustomConfigInt("neg", 7), -2);
    EXPECT_EQ(state->getCustomConfigInt("text", 7), 7);
    EXPECT_EQ(state->getCustomConfigInt("flag", 7), 7);
    EXPECT_EQ(state->getCustomConfigInt("big", 7), INT_MAX);
    EXPECT_EQ(state->getCustomConfigInt("huge", 7), INT_MAX);
    EXPECT_EQ(state->getCustomConfigInt("tiny", 7), INT_MIN);
    EXPECT_FLOAT_EQ(state->getCustomConfigFloat("zero", 1.5f), 0.0f);
    EXPECT_FLOAT_EQ(state->getCustomConfigFloat("real", 1.5f), 2.9f);
    EXPECT_FLOAT_EQ(state->getCustomConfigFloat("text", 1.5f), 1.5f);
    EXPECT_TRUE(state->getCustomConfigBool("zero", true));
    EXPECT_TRUE(state->getCustomConfigBool("text", true));
    EXPECT_FALSE(state->getCustomConfigBool("flag", true));
    EXPECT_EQ(state->getCustomConfigString("text", "f"), "2");
    EXPECT_EQ(state->getCustomConfigString("zero", "f"), "f");

    state->setCustomConfigEntry("text", 3);
    EXPECT_EQ(state->getCustomConfigInt("text", 7), 3);
}

} // namespace
} // namespace ke::test
