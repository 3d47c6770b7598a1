// The start-up banner, the shutdown summary and the system information block.

#include "Diagnostics/Log.h"
#include "LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sys/utsname.h>
#include <unistd.h>

using namespace KE;
using ke::test::CaptureSink;
using ke::test::LogTest;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST_F(LogTest, StartupBanner)
{
    CaptureSink sink;
    Log::configureFromString("Render=debug");
    const char* argv[] = {"/opt/ke/KestrixEditor", "a", "", "b", nullptr, "c"};
    Log::logStartupBanner("KestrixEditor", 6, argv);

    const auto lines = sink.messages();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "==================== KestrixEngine ====================");
    EXPECT_EQ(lines.back(), std::string(55, '='));
    EXPECT_EQ(lines[1], "Application : KestrixEditor");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Started     : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << lines[2];
    EXPECT_TRUE(
        std::regex_match(lines[3], std::regex(R"(Build       : [^|]+ \| [^|]+ \| [^|]+ \| built .+)")))
        << lines[3];

    struct utsname name {};
    ASSERT_EQ(uname(&name), 0);
    const std::string platform = std::string("Platform    : ") + name.sysname + " — " + name.sysname + " " +
                                 name.release + " (" + name.machine + ")";
    EXPECT_THAT(lines, Contains(platform));
    EXPECT_THAT(lines, Contains(testing::MatchesRegex(R"(CPU         : .+ \([0-9]+ hardware threads\))")));
    EXPECT_THAT(lines, Contains(testing::MatchesRegex(R"(Memory      : [1-9][0-9]* MB physical)")));
    EXPECT_THAT(lines, Contains("Process     : pid " + std::to_string(getpid())));
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    EXPECT_THAT(lines, Contains(std::string("Working dir : ") + cwd));
    EXPECT_THAT(lines, Contains("Executable  : /opt/ke/KestrixEditor"));
    // The empty argument leaves two spaces; a null one counts as empty.
    EXPECT_THAT(lines, Contains("Arguments   : a  b  c"));
    EXPECT_THAT(lines, Contains("Log filter  : Render=DEBUG"));
    for (const auto& r : sink.records) {
        EXPECT_EQ(r.category, Log::Cat::Core);
        EXPECT_EQ(r.level, LogLevel::Info);
    }
}

TEST_F(LogTest, BannerWithoutArgumentsOrName)
{
    CaptureSink sink;
    const char* argv[] = {"", "x"};
    Log::logStartupBanner(nullptr, 1, argv);
    const auto lines = sink.messages();
    EXPECT_THAT(lines, Contains("Application : (unknown)"));
    EXPECT_THAT(lines, Contains("Executable  : "));
    EXPECT_THAT(lines, Not(Contains(StartsWith("Arguments"))));
    EXPECT_THAT(lines, Contains("Log filter  : default (Info)"));

    sink.records.clear();
    const char* leading[] = {"prog", "", "a"};
    Log::logStartupBanner("App", 3, leading);
    EXPECT_THAT(sink.messages(), Contains("Arguments   : a")); // no space before the first text

    sink.records.clear();
    Log::logStartupBanner("App", 0, nullptr);
    EXPECT_THAT(sink.messages(), Not(Contains(StartsWith("Executable"))));
}

TEST_F(LogTest, ShutdownSummary)
{
    CaptureSink sink;
    Log::setVerbosity(Log::Cat::Core, LogLevel::Warning);
    Log::logStartupBanner("App", 0, nullptr); // filtered, but starts the clock
    EXPECT_TRUE(sink.records.empty());
    Log::setVerbosity(Log::Cat::Core, LogLevel::Info);

    const uint64_t warnings = Log::messageCount(LogLevel::Warning);
    const uint64_t errors = Log::messageCount(LogLevel::Error);
    KE_LOG(Net, Warning, "Net: slow.");
    KE_LOG(Net, Error, "Net: gone.");
    KE_LOG(Net, Error, "Net: gone.");
    Log::setFrameNumber(42);
    Log::logShutdownSummary();
    Log::setFrameNumber(0);

    // The pending repeat is emitted before the summary, as before any new message.
    const auto lines = sink.messages();
    ASSERT_EQ(lines.size(), 4u);
    char expected[256];
    snprintf(
        expected, sizeof(expected),
        R"(Session summary: \d+\.\d s uptime, 42 frames, %llu warning\(s\), %llu error\(s\), %llu critical)",
        static_cast<unsigned long long>(warnings + 1), static_cast<unsigned long long>(errors + 2),
        static_cast<unsigned long long>(Log::messageCount(LogLevel::Critical)));
    EXPECT_EQ(lines[2], "(previous message repeated 1 more time)");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(expected))) << lines[3];
}

TEST_F(LogTest, SummaryFilteredStillFlushes)
{
    CaptureSink sink;
    KE_LOG(Core, Warning, "Twice.");
    KE_LOG(Core, Warning, "Twice.");
    Log::setVerbosity(Log::Cat::Core, LogLevel::Error);
    Log::logShutdownSummary();
    EXPECT_THAT(sink.messages(), testing::ElementsAre("Twice.", "(previous message repeated 1 more time)"));
}

TEST(LogSystemInfo, Block)
{
    const std::string block = Log::systemInfoBlock();
    EXPECT_THAT(block, StartsWith("Build    : "));
    EXPECT_THAT(block, HasSubstr("\nPlatform : "));
    EXPECT_THAT(block, HasSubstr("\nCPU      : "));
    EXPECT_THAT(block, HasSubstr("\nMemory   : "));
    EXPECT_NE(block.back(), '\n');
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 3);
}
