// KE::Log::ScopeTimer and the legacy Logger bridge.

#include "Diagnostics/Log.h"
#include "LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace KE;
using KE::Log::Cat;
using ke::test::CaptureSink;
using ke::test::LogTest;
using ::testing::ElementsAre;

namespace {
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

TEST_F(LogTest, ScopeTimerWithoutBudget)
{
    CaptureSink sink;
    {
        Log::ScopeTimer timer(Cat::Asset, LogLevel::Info, 0.0, "src/Asset/Load.cpp", 17, "load", "Loading");
        EXPECT_EQ(sink.messages(), std::vector<std::string>{"Loading ..."});
        sleepMs(2);
        EXPECT_GE(timer.elapsedMs(), 1.5);
    }
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_TRUE(std::regex_match(sink.records[1].message, std::regex(R"(Loading done \(\d+\.\d\d ms\))")))
        << sink.records[1].message;
    EXPECT_EQ(sink.records[1].category, Cat::Asset);
    EXPECT_EQ(sink.records[1].file, "src/Asset/Load.cpp");
    EXPECT_EQ(sink.records[1].line, 17);
}

TEST_F(LogTest, ScopeTimerWithBudget)
{
    CaptureSink sink;
    {
        Log::ScopeTimer fast(Cat::Render, LogLevel::Warning, 5000.0, "R.cpp", 1, "f", "Fast pass");
    }
    EXPECT_TRUE(sink.records.empty());
    {
        Log::ScopeTimer slow(Cat::Render, LogLevel::Warning, 1.0, "x/R.cpp", 2, "f", "Slow pass");
        sleepMs(20);
    }
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_TRUE(std::regex_match(sink.records[0].message,
                                 std::regex(R"(Slow pass took \d+\.\d\d ms \(budget 1\.00 ms\))")))
        << sink.records[0].message;
    EXPECT_TRUE(Log::recentLines(1).at(0).ends_with("  (R.cpp:2)"));
}

TEST_F(LogTest, ScopeTimerFilteredAndLongLabel)
{
    CaptureSink sink;
    {
        Log::ScopeTimer quiet(Cat::Core, LogLevel::Debug, 0.0, nullptr, 0, nullptr, "Hidden");
    }
    EXPECT_TRUE(sink.records.empty());
    const std::string label(300, 'L');
    {
        Log::ScopeTimer loud(Cat::Core, LogLevel::Info, 0.0, nullptr, 0, nullptr, label.c_str());
    }
    {
        Log::ScopeTimer unnamed(Cat::Core, LogLevel::Info, 0.0, nullptr, 0, nullptr, nullptr);
    }
    ASSERT_EQ(sink.records.size(), 4u);
    EXPECT_EQ(sink.records[0].message, std::string(127, 'L') + " ...");
    EXPECT_EQ(sink.records[2].message, " ...");
}

namespace {
struct LegacyCapture {
    std::vector<std::pair<LogLevel, std::string>> calls;
};
void legacySink(LogLevel level, const char* text, void* user)
{
    static_cast<LegacyCapture*>(user)->calls.emplace_back(level, text);
}
} // namespace

TEST_F(LogTest, LegacyLogger)
{
    CaptureSink sink;
    LegacyCapture legacy;
    Logger::setSink(&legacySink, &legacy);
    Logger::setSink(&legacySink, &legacy); // replacing keeps one bridge
    Logger::Log(LogLevel::Warning, "100% literal %s");
    Logger::LogTo(Cat::Net, LogLevel::Error, nullptr);
    Logger::LogTo(Cat::Net, LogLevel::Debug, "Filtered.");
    Logger::Log(LogLevel::Off, "Never.");

    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].message, "100% literal %s");
    EXPECT_EQ(sink.records[0].category, Cat::Core);
    EXPECT_FALSE(sink.records[0].hasFile);
    EXPECT_EQ(sink.records[1].message, "");
    EXPECT_EQ(sink.records[1].category, Cat::Net);
    EXPECT_FALSE(Log::recentLines(2).at(0).ends_with(")")); // no source location

    EXPECT_THAT(legacy.calls, ElementsAre(std::make_pair(LogLevel::Warning, std::string("100% literal %s")),
                                          std::make_pair(LogLevel::Error, std::string())));

    Logger::setSink(nullptr, nullptr);
    Logger::Log(LogLevel::Info, "After removal.");
    EXPECT_EQ(legacy.calls.size(), 2u);
    EXPECT_EQ(sink.records.size(), 3u);

    Logger::setSink(&legacySink, &legacy); // a new bridge after removal
    Logger::Log(LogLevel::Info, "Back again.");
    EXPECT_EQ(legacy.calls.size(), 3u);
    Logger::setSink(nullptr, nullptr);
}

TEST_F(LogTest, LegacySinkSetFromManyThreads)
{
    LegacyCapture legacy;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { Logger::setSink(&legacySink, &legacy); });
    for (auto& t : threads)
        t.join();
    Logger::Log(LogLevel::Info, "Once per line.");
    EXPECT_EQ(legacy.calls.size(), 1u); // racing installs leave one bridge
    Logger::setSink(nullptr, nullptr);
}
