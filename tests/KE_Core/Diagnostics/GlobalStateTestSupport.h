#pragma once
// Shared by the GlobalState suites: a private set of user folders per test
// (and the log capture they check messages with).
//
// GlobalState remembers its paths for the life of the process; ctest runs
// every test case in a process of its own, so each case may point the
// environment somewhere new before the first lookup.

#include "Diagnostics/GlobalState.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ke::test {

// HOME, XDG_DATA_HOME and KE_CONFIG_DIR inside a fresh temporary folder; the
// other switches GlobalState reads are cleared.
class StateEnvTest : public ::testing::Test {
protected:
    TempDir root;
    std::filesystem::path home = root / "home";
    std::filesystem::path dataHome = root / "xdg";
    std::filesystem::path configDir = root / "cfg";
    std::filesystem::path configFile = configDir / "config.json";
    ScopedEnv homeEnv{"HOME", home.string()};
    ScopedEnv xdgEnv{"XDG_DATA_HOME", dataHome.string()};
    ScopedEnv configEnv{"KE_CONFIG_DIR", configDir.string()};
    ScopedEnv fallbackEnv{"KE_CONFIG_FALLBACK_DIR", std::nullopt};
    ScopedEnv logEnv{"KE_LOG", std::nullopt};
    ScopedEnv noConsoleEnv{"KE_LOG_NO_CONSOLE", std::nullopt};
    GlobalState* state = GlobalState::getInstance();
};

} // namespace ke::test
