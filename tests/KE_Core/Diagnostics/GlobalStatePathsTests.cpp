// Where GlobalState puts config.json, its data, cache, dumps and log file.

#include "GlobalStateTestSupport.h"

namespace fs = std::filesystem;
using KE::LogLevel;
using KE::Log::Cat;

namespace ke::test {
namespace {

class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(old_); }

private:
    fs::path old_;
};

using GlobalStatePaths = StateEnvTest;

TEST_F(GlobalStatePaths, ConfigDirOverrideIsCreatedAndBeatsShippedFolder)
{
    const fs::path dir = root / "not" / "yet";
    ScopedEnv env("KE_CONFIG_DIR", dir.string());
    GlobalState::useShippedConfig(root / "shipped");
    EXPECT_EQ(GlobalState::configFilePath(), dir / "config.json");
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(GlobalStatePaths, EmptyConfigDirMeansWorkingFolder)
{
    ScopedEnv env("KE_CONFIG_DIR", "");
    GlobalState::useShippedConfig(root / "shipped");
    EXPECT_EQ(GlobalState::configFilePath(), fs::path("config.json"));
}

TEST_F(GlobalStatePaths, ShippedFolderIsConsultedAtEveryCall)
{
    ScopedEnv env("KE_CONFIG_DIR", std::nullopt);
    EXPECT_EQ(GlobalState::configFilePath(), dataHome / "KestrixEngine" / "config.json");
    GlobalState::useShippedConfig(root / "shipped");
    EXPECT_EQ(GlobalState::configFilePath(), root / "shipped" / "config.json");
}

TEST_F(GlobalStatePaths, FallbackDirIsCreated)
{
    ScopedEnv env("KE_CONFIG_DIR", std::nullopt);
    ScopedEnv fallback("KE_CONFIG_FALLBACK_DIR", (root / "fb" / "deep").string());
    EXPECT_EQ(GlobalState::configFilePath(), root / "fb" / "deep" / "config.json");
    EXPECT_TRUE(fs::is_directory(root / "fb" / "deep"));
}

TEST_F(GlobalStatePaths, WorkingFolderConfigBeatsUserDataFolder)
{
    ScopedEnv env("KE_CONFIG_DIR", std::nullopt);
    writeFile(root / "work" / "config.json", "{}");
    ScopedCwd cwd(root / "work");
    EXPECT_EQ(GlobalState::configFilePath(), fs::path("config.json"));
}

TEST_F(GlobalStatePaths, FallbackIsRemembered)
{
    ScopedEnv env("KE_CONFIG_DIR", std::nullopt);
    const fs::path first = GlobalState::configFilePath();
    writeFile(root / "work" / "config.json", "{}");
    ScopedCwd cwd(root / "work");
    EXPECT_EQ(GlobalState::configFilePath(), first);
}

TEST_F(GlobalStatePaths, NoHomeMeansRelativeConfigAndCache)
{
    ScopedEnv env("KE_CONFIG_DIR", std::nullopt);
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noXdg("XDG_DATA_HOME", std::nullopt);
    fs::create_directories(root / "work");
    ScopedCwd cwd(root / "work");
    EXPECT_TRUE(GlobalState::userDataDir().empty());
    EXPECT_EQ(GlobalState::configFilePath(), fs::path("config.json"));
    EXPECT_EQ(GlobalState::engineContentCacheDir(), "EngineContentCache");
    EXPECT_TRUE(fs::is_directory(root / "work" / "EngineContentCache"));
}

TEST_F(GlobalStatePaths, UserDataFolderFollowsXdgAndIsComputedOnce)
{
    const fs::path expected = dataHome / "KestrixEngine";
    EXPECT_EQ(GlobalState::userDataDir(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    ScopedEnv later("XDG_DATA_HOME", (root / "other").string());
    EXPECT_EQ(GlobalState::userDataDir(), expected);
    EXPECT_EQ(GlobalState::engineContentCacheDir(), (expected / "EngineContentCache").string());
    EXPECT_TRUE(fs::is_directory(expected / "EngineContentCache"));
}

// An unset, empty or relative XDG_DATA_HOME is ignored, as the XDG rules say.
class GlobalStateDataHome : public StateEnvTest,
                            public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(GlobalStateDataHome, DefaultsUnderHome)
{
    ScopedEnv env("XDG_DATA_HOME", GetParam());
    EXPECT_EQ(GlobalState::userDataDir(), home / ".local" / "share" / "KestrixEngine");
    EXPECT_TRUE(fs::is_directory(home / ".local" / "share" / "KestrixEngine"));
}

INSTANTIATE_TEST_SUITE_P(Xdg, GlobalStateDataHome,
                         ::testing::Values(std::nullopt, std::string(), std::string("relative/data")));

TEST_F(GlobalStatePaths, DumpsFolderFollowsLogThenExecutable)
{
    state->status.executablePath = (root / "bin" / "app").string();
    EXPECT_EQ(state->getDumpsDir(), (root / "bin" / "dumps").string());
    EXPECT_TRUE(fs::is_directory(root / "bin" / "dumps"));

    state->logDirectory = (root / "logs").string();
    EXPECT_EQ(state->getDumpsDir(), (root / "logs" / "dumps").string());
    EXPECT_TRUE(fs::is_directory(root / "logs" / "dumps"));

    // A folder that cannot be made is still named.
    writeFile(root / "file", "x");
    state->logDirectory = (root / "file").string();
    EXPECT_EQ(state->getDumpsDir(), (root / "file" / "dumps").string());
}

TEST_F(GlobalStatePaths, LogFileBesideExecutableAndEnvironmentSwitches)
{
    ScopedEnv log("KE_LOG", "Render=debug");
    ScopedEnv quiet("KE_LOG_NO_CONSOLE", "");
    fs::create_directories(root / "bin");
    CaptureSink capture;
    state->setLogFile((root / "bin" / "app").string());

    EXPECT_EQ(state->status.executablePath, (root / "bin" / "app").string());
    EXPECT_EQ(state->logDirectory, (root / "bin").string());
    EXPECT_TRUE(fs::exists(root / "bin" / "KestrixEngine.log"));
    EXPECT_EQ(KE::Log::verbosity(Cat::Render), LogLevel::Debug);
    EXPECT_FALSE(KE::Log::consoleEnabled());
    EXPECT_FALSE(capture.any(LogLevel::Warning));
    for (const auto& line : capture.records)
        EXPECT_EQ(line.message.rfind("Log file:", 0), std::string::npos) << line.message;
}

TEST_F(GlobalStatePaths, LogFileFallsBackToUserDataFolder)
{
    writeFile(root / "file", "x");
    const fs::path exeDir = root / "file" / "bin";
    CaptureSink capture;
    state->setLogFile((exeDir / "app").string());

    const fs::path data = dataHome / "KestrixEngine";
    EXPECT_EQ(state->logDirectory, data.string());
    EXPECT_TRUE(fs::exists(data / "KestrixEngine.log"));
    EXPECT_TRUE(capture.has(Cat::Core, LogLevel::Info,
                            "Log file: " + data.string() + "/KestrixEngine.log (" + exeDir.string() +
                                " is not writable)"));
}

TEST_F(GlobalStatePaths, NoWritableLogLocation)
{
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noXdg("XDG_DATA_HOME", std::nullopt);
    writeFile(root / "file", "x");
    const fs::path exeDir = root / "file" / "bin";
    CaptureSink capture;
    state->setLogFile((exeDir / "app").string());

    EXPECT_TRUE(state->logDirectory.empty());
    EXPECT_TRUE(capture.has(Cat::Core, LogLevel::Warning,
                            "No writable log location (tried " + exeDir.string() +
                                " and the per-user data directory) — this run logs to the console only"));
}

} // namespace
} // namespace ke::test
