#pragma once
// Shared by the GlobalState suites: a private set of user folders per test and
// a log sink that keeps what was logged.
//
// GlobalState remembers its paths for the life of the process; ctest runs
// every test case in a process of its own, so each case may point the
// environment somewhere new before the first lookup.

#include "Diagnostics/GlobalState.h"
#include "Diagnostics/Log.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ke::test {

class LogCapture {
public:
    struct Line {
        KE::Log::Cat cat;
        KE::LogLevel level;
        std::string text;
    };

    LogCapture() { id_ = KE::Log::addSink(&LogCapture::record, this); }
    ~LogCapture() { KE::Log::removeSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool has(KE::Log::Cat cat, KE::LogLevel level, const std::string& text) const
    {
        for (const Line& l : lines)
            if (l.cat == cat && l.level == level && l.text == text)
                return true;
        return false;
    }
    bool any(KE::LogLevel level) const
    {
        for (const Line& l : lines)
            if (l.level == level)
                return true;
        return false;
    }

    std::vector<Line> lines;

private:
    static void record(const KE::Log::Record& r, void* user)
    {
        static_cast<LogCapture*>(user)->lines.push_back({r.category, r.level, r.message});
    }
    int id_ = 0;
};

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
