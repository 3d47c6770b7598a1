// Categories, levels, the verbosity grammar, the write path (truncation,
// folding, counters) and the line format.

#include "Diagnostics/Log.h"
#include "LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <cwchar>
#include <regex>
#include <thread>

using namespace KE;
using KE::Log::Cat;
using ke::test::CaptureSink;
using ke::test::LogTest;
using ::testing::ElementsAre;

namespace {

std::string lastLine()
{
    auto lines = Log::recentLines(1);
    return lines.empty() ? std::string() : lines.back();
}

} // namespace

TEST(LogNames, CategoryAndLevelNames)
{
    EXPECT_STREQ(Log::categoryName(Cat::Core), "Core");
    EXPECT_STREQ(Log::categoryName(Cat::KestrixCode), "KestrixCode");
    EXPECT_STREQ(Log::categoryName(Cat::SelfUpdate), "SelfUpdate");
    EXPECT_STREQ(Log::categoryName(static_cast<Cat>(44)), "?");

    for (int i = 0; i < Log::kCategoryCount; ++i) {
        Cat back = Cat::Core;
        std::string lower = Log::categoryName(static_cast<Cat>(i));
        for (char& c : lower)
            c = static_cast<char>(tolower(c));
        ASSERT_TRUE(Log::categoryFromName(lower.c_str(), back)) << lower;
        EXPECT_EQ(static_cast<int>(back), i);
    }
    Cat cat;
    EXPECT_FALSE(Log::categoryFromName(nullptr, cat));
    EXPECT_FALSE(Log::categoryFromName("", cat));
    EXPECT_FALSE(Log::categoryFromName("Rend", cat)); // whole name only
    EXPECT_FALSE(Log::categoryFromName("Renderer", cat));

    EXPECT_STREQ(Log::levelName(LogLevel::Warning), "WARNING");
    EXPECT_STREQ(Log::levelName(LogLevel::Off), "OFF");
    EXPECT_STREQ(Log::levelName(static_cast<LogLevel>(7)), "INFO");
    EXPECT_STREQ(Log::levelName(static_cast<LogLevel>(200)), "INFO");
}

TEST(LogNames, LevelAliases)
{
    const struct {
        const char* name;
        LogLevel level;
    } cases[] = {
        {"trace", LogLevel::Trace},       {"VERBOSE", LogLevel::Trace},  {"All", LogLevel::Trace},
        {"debug", LogLevel::Debug},       {"Info", LogLevel::Info},      {"warning", LogLevel::Warning},
        {"WARN", LogLevel::Warning},      {"error", LogLevel::Error},    {"ERR", LogLevel::Error},
        {"critical", LogLevel::Critical}, {"Fatal", LogLevel::Critical}, {"off", LogLevel::Off},
        {"NONE", LogLevel::Off},          {"Silent", LogLevel::Off}};
    for (const auto& c : cases) {
        LogLevel level = LogLevel::Info;
        EXPECT_TRUE(Log::levelFromName(c.name, level)) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
    }
    LogLevel level;
    for (const char* bad : {"", "inf", "warnings", "loud", "e"})
        EXPECT_FALSE(Log::levelFromName(bad, level)) << bad;
    EXPECT_FALSE(Log::levelFromName(nullptr, level));
}

TEST_F(LogTest, VerbosityGrammar)
{
    const struct Case {
        const char* spec;
        std::vector<std::pair<Cat, LogLevel>> expect;
        std::vector<std::string> warnings;
    } cases[] = {
        {"render=debug; net = warn",
         {{Cat::Render, LogLevel::Debug}, {Cat::Net, LogLevel::Warning}, {Cat::Core, LogLevel::Info}},
         {}},
        {"debug", {{Cat::Core, LogLevel::Debug}, {Cat::SelfUpdate, LogLevel::Debug}}, {}},
        {"*=off", {{Cat::Core, LogLevel::Off}, {Cat::SelfUpdate, LogLevel::Off}}, {}},
        {"ALL = none", {{Cat::Config, LogLevel::Off}, {Cat::Net, LogLevel::Off}}, {}},
        {" Physics = Fatal ,, ; ", {{Cat::Physics, LogLevel::Critical}}, {}},
        {"Net=warn,Net=trace", {{Cat::Net, LogLevel::Trace}}, {}},
        {"", {{Cat::Core, LogLevel::Info}}, {}},
        {"=debug", {{Cat::Core, LogLevel::Info}}, {"Log verbosity spec: unknown category ''"}},
        {"Renderer=debug",
         {{Cat::Render, LogLevel::Info}},
         {"Log verbosity spec: unknown category 'Renderer'"}},
        {"Render=loud",
         {{Cat::Render, LogLevel::Info}},
         {"Log verbosity spec: unknown level 'loud' in 'Render=loud'"}},
        {"Render", {{Cat::Render, LogLevel::Info}}, {"Log verbosity spec: unknown entry 'Render'"}},
        {"Audio=err;bogus;Shader=debug",
         {{Cat::Audio, LogLevel::Error}, {Cat::Shader, LogLevel::Debug}},
         {"Log verbosity spec: unknown entry 'bogus'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        Log::setVerbosity(LogLevel::Info);
        CaptureSink sink;
        Log::configureFromString(c.spec);
        for (const auto& [cat, level] : c.expect)
            EXPECT_EQ(Log::verbosity(cat), level) << Log::categoryName(cat);
        EXPECT_EQ(sink.messages(), c.warnings);
        for (const auto& r : sink.records) {
            EXPECT_EQ(r.category, Cat::Config);
            EXPECT_EQ(r.level, LogLevel::Warning);
        }
    }
}

TEST_F(LogTest, SilencedFilterBlocksEverything)
{
    CaptureSink sink;
    Log::configureFromString("all=off");
    EXPECT_FALSE(Log::enabled(Cat::Core, LogLevel::Critical));
    KE_LOG(Core, Critical, "Nothing may pass a silenced filter.");
    // The warning about the bad piece goes through the filter in force too.
    Log::configureFromString("Render=loud");
    EXPECT_TRUE(sink.records.empty());
}

TEST_F(LogTest, VerbositySpecRoundTrip)
{
    EXPECT_EQ(Log::verbositySpec(), "");
    Log::configureFromString("Render=debug,Net=warn");
    const std::string spec = Log::verbositySpec();
    EXPECT_EQ(spec, "Render=DEBUG,Net=WARNING");

    Log::setVerbosity(LogLevel::Info);
    Log::setVerbosity(Cat::SelfUpdate, LogLevel::Off);
    Log::configureFromString(spec.c_str());
    EXPECT_EQ(Log::verbositySpec(), "Render=DEBUG,Net=WARNING,SelfUpdate=OFF");
}

TEST_F(LogTest, EnabledRejectsOutOfRange)
{
    EXPECT_TRUE(Log::enabled(Cat::Core, LogLevel::Info));
    EXPECT_FALSE(Log::enabled(Cat::Core, LogLevel::Debug));
    EXPECT_FALSE(Log::enabled(Cat::Core, LogLevel::Off));
    EXPECT_FALSE(Log::enabled(static_cast<Cat>(44), LogLevel::Critical));
    Log::setVerbosity(static_cast<Cat>(44), LogLevel::Trace); // ignored
    EXPECT_EQ(Log::verbosity(static_cast<Cat>(44)), LogLevel::Off);

    CaptureSink sink;
    const uint64_t before = Log::messageCount(LogLevel::Off);
    Log::write(Cat::Core, LogLevel::Off, nullptr, 0, nullptr, "off");
    Log::write(static_cast<Cat>(44), LogLevel::Error, nullptr, 0, nullptr, "no category");
    Log::write(Cat::Core, static_cast<LogLevel>(9), nullptr, 0, nullptr, "no level");
    EXPECT_TRUE(sink.records.empty());
    EXPECT_EQ(Log::messageCount(LogLevel::Off), before);
}

TEST_F(LogTest, MessageTruncation)
{
    CaptureSink sink;
    const std::string exact(511, 'a');
    const std::string over(512, 'b');
    const std::string far(2000, 'c');
    Log::write(Cat::Core, LogLevel::Info, nullptr, 0, nullptr, "%s", exact.c_str());
    Log::write(Cat::Core, LogLevel::Info, nullptr, 0, nullptr, "%s", over.c_str());
    Log::write(Cat::Core, LogLevel::Info, nullptr, 0, nullptr, "%s", far.c_str());
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[0].message, exact);
    EXPECT_EQ(sink.records[1].message, std::string(507, 'b') + "...");
    EXPECT_EQ(sink.records[2].message, std::string(507, 'c') + "...");
    // The line adds its prefix and is then cut to 511 characters.
    for (const std::string& line : Log::recentLines(3))
        EXPECT_EQ(line.size(), 511u);
}

TEST_F(LogTest, NullAndBrokenFormats)
{
    CaptureSink sink;
    Log::write(Cat::Core, LogLevel::Info, nullptr, 0, nullptr, nullptr);
    // A wide character the C locale cannot encode makes vsnprintf fail.
    Log::write(Cat::Core, LogLevel::Info, nullptr, 0, nullptr, "x%lcy", static_cast<wint_t>(0x1F600));
    EXPECT_THAT(sink.messages(), ElementsAre("", "<format error: x%lcy>"));
}

TEST_F(LogTest, RepeatsFoldIntoSummary)
{
    CaptureSink sink;
    Log::setThreadName("Folder");
    const uint64_t before = Log::messageCount(LogLevel::Warning);
    for (int i = 0; i < 5; ++i)
        Log::write(Cat::Pak, LogLevel::Warning, "a/Pak.cpp", 12, "read", "Pak: entry %d is short.", 3);
    EXPECT_EQ(sink.records.size(), 1u); // folded ones reach no sink
    Log::write(Cat::Pak, LogLevel::Warning, "a/Pak.cpp", 12, "read", "Pak: entry 4 is short.");
    for (int i = 0; i < 2; ++i)
        Log::write(Cat::Pak, LogLevel::Warning, nullptr, 0, nullptr, "Pak: twice.");
    Log::flush();
    Log::flush(); // nothing pending any more

    EXPECT_THAT(sink.messages(),
                ElementsAre("Pak: entry 3 is short.", "(previous message repeated 4 more times)",
                            "Pak: entry 4 is short.", "Pak: twice.",
                            "(previous message repeated 1 more time)"));
    EXPECT_EQ(Log::messageCount(LogLevel::Warning), before + 8);

    const auto& summary = sink.records[1];
    EXPECT_FALSE(summary.hasFile);
    EXPECT_FALSE(summary.hasFunction);
    EXPECT_EQ(summary.line, 0);
    EXPECT_EQ(summary.level, LogLevel::Warning);
    EXPECT_EQ(summary.category, Cat::Pak);
    EXPECT_EQ(summary.threadName, "Folder");
    EXPECT_TRUE(lastLine().ends_with("] (previous message repeated 1 more time)")) << lastLine();
}

TEST_F(LogTest, SameTextElsewhereIsNotFolded)
{
    CaptureSink sink;
    Log::write(Cat::Core, LogLevel::Warning, nullptr, 0, nullptr, "Same text.");
    Log::write(Cat::Core, LogLevel::Error, nullptr, 0, nullptr, "Same text.");
    Log::write(Cat::Net, LogLevel::Error, nullptr, 0, nullptr, "Same text.");
    EXPECT_THAT(sink.messages(), ElementsAre("Same text.", "Same text.", "Same text."));
}

TEST_F(LogTest, LineFormat)
{
    CaptureSink sink;
    Log::setThreadName("Main");
    Log::setFrameNumber(7);
    Log::write(Cat::Core, LogLevel::Info, "src/Diag/Thing.cpp", 5, "f", "msg");
    ASSERT_EQ(sink.records.size(), 1u);
    const auto& r = sink.records[0];
    EXPECT_EQ(r.frame, 7u);
    EXPECT_EQ(r.threadName, "Main");

    const std::string line = lastLine();
    EXPECT_TRUE(std::regex_match(
        line,
        std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[ INFO\] \[Core       \] \[Main    \] \[f      7\] msg)")))
        << line;

    // The time is the record's, in local time.
    time_t seconds = static_cast<time_t>(r.timeMs / 1000);
    struct tm local {};
    ASSERT_TRUE(localtime_r(&seconds, &local));
    char stamp[32];
    snprintf(stamp, sizeof(stamp), "[%02d:%02d:%02d.%03d]", local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<int>(r.timeMs % 1000));
    EXPECT_EQ(line.substr(0, 14), stamp);

    // Long category and thread names are not cut; big frames widen the field.
    Log::setThreadName("RenderThread-01");
    Log::setFrameNumber(123456789);
    Log::write(Cat::SourceControl, LogLevel::Critical, nullptr, 0, nullptr, "m");
    EXPECT_TRUE(lastLine().ends_with("] [ CRIT] [SourceControl] [RenderThread-01] [f123456789] m"))
        << lastLine();
    Log::setFrameNumber(0);
}

TEST_F(LogTest, SourceLocationSuffix)
{
    Log::write(Cat::Content, LogLevel::Warning, "src/Content/Loader", 88, "load", "Slow.");
    EXPECT_TRUE(lastLine().ends_with("] Slow.  (Loader:88)")) << lastLine();
    Log::write(Cat::Content, LogLevel::Error, "Bare.cpp", 3, "load", "No folder.");
    EXPECT_TRUE(lastLine().ends_with("] No folder.  (Bare.cpp:3)")) << lastLine();
    Log::write(Cat::Content, LogLevel::Info, "src/Content/Loader", 89, "load", "Quiet.");
    EXPECT_TRUE(lastLine().ends_with("] Quiet.")) << lastLine();
    Log::write(Cat::Content, LogLevel::Error, nullptr, 90, nullptr, "No file.");
    EXPECT_TRUE(lastLine().ends_with("] No file.")) << lastLine();

    Log::setSourceLocationLevel(LogLevel::Info);
    Log::write(Cat::Content, LogLevel::Info, "x/y/Loader.cpp", 91, "load", "Loud.");
    EXPECT_TRUE(lastLine().ends_with("] Loud.  (Loader.cpp:91)")) << lastLine();

    // A full line leaves no room for the location.
    Log::write(Cat::Content, LogLevel::Error, "x/Loader.cpp", 92, "load", "%s",
               std::string(500, 'z').c_str());
    EXPECT_EQ(lastLine().size(), 511u);
    EXPECT_TRUE(lastLine().ends_with("zzz")) << lastLine();
}

TEST_F(LogTest, ThreadNames)
{
    std::string defaultName, cutName;
    std::thread([&] {
        defaultName = Log::threadName();
        Log::setThreadName("ABCDEFGHIJKLMNOPQRST");
        cutName = Log::threadName();
        Log::setThreadName(nullptr); // ignored
        EXPECT_EQ(cutName, Log::threadName());
    }).join();
    EXPECT_TRUE(std::regex_match(defaultName, std::regex("t[0-9a-f]{4}"))) << defaultName;
    EXPECT_EQ(cutName, "ABCDEFGHIJKLMNO");

    std::string first, again;
    std::thread([&] {
        first = Log::threadName();
        again = Log::threadName();
    }).join();
    EXPECT_EQ(first, again); // stable for the thread's life
}

TEST_F(LogTest, CountersAndClocks)
{
    const uint64_t info = Log::messageCount(LogLevel::Info);
    const uint64_t debug = Log::messageCount(LogLevel::Debug);
    KE_LOG(Core, Info, "Counted %d.", 1);
    KE_LOG(Core, Debug, "Filtered, so not counted.");
    EXPECT_EQ(Log::messageCount(LogLevel::Info), info + 1);
    EXPECT_EQ(Log::messageCount(LogLevel::Debug), debug);
    EXPECT_EQ(Log::messageCount(static_cast<LogLevel>(9)), info + 1);

    const int64_t a = Log::detail::monotonicMillis();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(Log::detail::monotonicMillis() - a, 19);
}
