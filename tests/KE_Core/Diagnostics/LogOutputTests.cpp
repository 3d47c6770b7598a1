// The outputs of the log: ring, file with rotation, console, sinks, and the
// functions that read the ring back.

#include "Diagnostics/Log.h"
#include "Diagnostics/LogInternal.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <pty.h>
#include <regex>
#include <thread>

using namespace KE;
using KE::Log::Cat;
using ke::test::CaptureSink;
using ke::test::LogTest;
using ke::test::readFile;
using ke::test::splitLines;
using ke::test::TempDir;
using ke::test::writeFile;
using ::testing::ElementsAre;

namespace {

std::string messageOf(const std::string& line)
{
    // "[time] [level] [category] [thread] [frame] message"
    size_t pos = 0;
    for (int i = 0; i < 5; ++i)
        pos = line.find("] ", pos) + 2;
    return line.substr(pos);
}

void collect(const char* line, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(line);
}

} // namespace

TEST_F(LogTest, RingKeepsTheLast512Lines)
{
    for (int i = 1; i <= 600; ++i)
        KE_LOG(Core, Info, "line %d", i);

    const auto all = Log::recentLines(0);
    ASSERT_EQ(all.size(), 512u);
    EXPECT_EQ(messageOf(all.front()), "line 89");
    EXPECT_EQ(messageOf(all.back()), "line 600");
    EXPECT_EQ(Log::recentLines(512), all);
    EXPECT_EQ(Log::recentLines(-3), all);

    const auto ten = Log::recentLines(10);
    ASSERT_EQ(ten.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(messageOf(ten[i]), "line " + std::to_string(591 + i));

    std::vector<std::string> visited;
    Log::forEachRecent(&collect, &visited);
    EXPECT_EQ(visited, all);
}

TEST_F(LogTest, ReadingForTheCrashHandlerTakesNoLock)
{
    // The crash handler reads the ring from a signal handler, where the
    // interrupted thread may hold the log mutex: the read must not take it.
    KE_LOG(Core, Info, "Any line.");
    std::optional<bool> mutexFree; // probed from another thread at the first line
    Log::forEachRecent(
        [](const char*, void* user) {
            auto& free = *static_cast<std::optional<bool>*>(user);
            if (free)
                return;
            std::thread([&free] {
                std::mutex& mutex = Log::detail::state().mutex;
                free = mutex.try_lock();
                if (*free)
                    mutex.unlock();
            }).join();
        },
        &mutexFree);
    EXPECT_EQ(mutexFree, std::optional<bool>(true));
}

namespace {

// "n=<number> " and then the number's own letter up to the end of the line,
// so a line pieced together from two writes shows as a change of letter.
char letterOf(int n)
{
    return static_cast<char>('a' + n % 26);
}

struct RingPass {
    std::vector<std::string> lines; // the writer's lines, oldest first
    bool overlong = false;          // a line without its NUL within kLineSize
};

void collectWriterLine(const char* line, void* user)
{
    auto& pass = *static_cast<RingPass*>(user);
    const size_t length = strnlen(line, Log::kLineSize);
    pass.overlong = pass.overlong || length >= static_cast<size_t>(Log::kLineSize);
    const std::string text(line, length);
    if (text.find("] n=") != std::string::npos)
        pass.lines.push_back(text);
}

// Logs the longest lines on a thread of its own until destroyed.
class RingWriter {
public:
    RingWriter()
        : thread_([this] {
              for (int n = 0; !stop_.load(std::memory_order_relaxed); ++n) {
                  KE_LOG(Core, Info, "n=%d %s", n, std::string(Log::kLineSize, letterOf(n)).c_str());
                  written_.store(n + 1, std::memory_order_relaxed);
              }
          })
    {
    }
    ~RingWriter()
    {
        stop_ = true;
        thread_.join();
    }
    void waitForLines(int count) const
    {
        while (written_.load(std::memory_order_relaxed) < count)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> written_{0};
    std::thread thread_;
};

} // namespace

TEST_F(LogTest, UnlockedReadsDuringWritesSeeWholeLinesInOrder)
{
    // The lock-free reader runs while the longest lines are written: every
    // line it hands out stays within bounds, and all but the newest (which
    // may be torn) are whole lines, oldest first.
    RingWriter writer;
    writer.waitForLines(Log::kRingSize);
    int wholeLines = 0;
    for (int pass = 0; pass < 50; ++pass) {
        RingPass seen;
        Log::forEachRecent(&collectWriterLine, &seen);
        ASSERT_FALSE(seen.overlong);
        int previous = -1;
        for (size_t i = 0; i + 1 < seen.lines.size(); ++i) {
            const std::string& line = seen.lines[i];
            ASSERT_EQ(line.size(), static_cast<size_t>(Log::kLineSize - 1)) << line;
            const size_t at = line.find("] n=") + 4;
            const int n = std::stoi(line.substr(at));
            const size_t fill = line.find(' ', at) + 1;
            ASSERT_EQ(line.find_first_not_of(letterOf(n), fill), std::string::npos) << "torn: " << line;
            ASSERT_GT(n, previous);
            previous = n;
            ++wholeLines;
        }
    }
    EXPECT_GT(wholeLines, 0);
}

TEST_F(LogTest, RecentProblemLines)
{
    KE_LOG(Core, Warning, "w1");
    KE_LOG(Core, Info, "i1");
    KE_LOG(Core, Error, "e1");
    KE_LOG(Core, Critical, "c1");
    KE_LOG(Core, Info, "i2");
    KE_LOG(Core, Warning, "w2");
    KE_LOG(Core, Info, "i3");
    KE_LOG(Core, Error, "e2");
    KE_LOG(Core, Warning, "w3");
    KE_LOG(Core, Info, "i4");

    auto messages = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            out.push_back(messageOf(l).substr(0, 2));
        return out;
    };
    EXPECT_THAT(messages(Log::recentProblemLines(5, LogLevel::Warning)),
                ElementsAre("e1", "c1", "w2", "e2", "w3"));
    EXPECT_THAT(messages(Log::recentProblemLines(0, LogLevel::Warning)),
                ElementsAre("w1", "e1", "c1", "w2", "e2", "w3"));
    EXPECT_THAT(messages(Log::recentProblemLines(10, LogLevel::Error)), ElementsAre("e1", "c1", "e2"));
}

TEST_F(LogTest, FileOutputAndRotation)
{
    TempDir dir;
    const auto path = dir / "KestrixEngine.log";
    writeFile(path, "current\n");
    writeFile(dir / "KestrixEngine.1.log", "one\n");
    writeFile(dir / "KestrixEngine.2.log", "two\n");
    writeFile(dir / "KestrixEngine.3.log", "three\n");

    ASSERT_TRUE(Log::openLogFile(path.string(), 3));
    EXPECT_EQ(Log::logFilePath(), path.string());
    EXPECT_EQ(readFile(dir / "KestrixEngine.1.log"), "current\n");
    EXPECT_EQ(readFile(dir / "KestrixEngine.2.log"), "one\n");
    EXPECT_EQ(readFile(dir / "KestrixEngine.3.log"), "two\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "KestrixEngine.4.log"));
    EXPECT_EQ(readFile(path), "");

    // Every line is flushed as it is written; pending repeats on close.
    KE_LOG(Core, Info, "First line.");
    EXPECT_EQ(splitLines(readFile(path)), Log::recentLines(1));
    KE_LOG(Core, Info, "Again.");
    KE_LOG(Core, Info, "Again.");
    Log::closeLogFile();
    EXPECT_EQ(Log::logFilePath(), "");
    const auto lines = splitLines(readFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(messageOf(lines[2]), "(previous message repeated 1 more time)");
    KE_LOG(Core, Info, "After close.");
    EXPECT_EQ(splitLines(readFile(path)).size(), 3u);
}

TEST_F(LogTest, RotationWithoutCopiesAndWithMissingOnes)
{
    TempDir dir;
    const auto path = dir / "a" / "b" / "run.log"; // parents are created
    ASSERT_TRUE(Log::openLogFile(path.string(), 2));
    KE_LOG(Core, Info, "Run one.");
    ASSERT_TRUE(Log::openLogFile(path.string(), 2)); // the open file rotates too
    EXPECT_EQ(messageOf(splitLines(readFile(dir / "a" / "b" / "run.1.log")).at(0)), "Run one.");
    EXPECT_FALSE(std::filesystem::exists(dir / "a" / "b" / "run.2.log"));

    KE_LOG(Core, Info, "Run two.");
    ASSERT_TRUE(Log::openLogFile(path.string(), 0)); // no copies: just truncated
    EXPECT_EQ(readFile(path), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "a" / "b" / "run.2.log"));

    TempDir plain;
    const auto bare = plain / "noext";
    writeFile(bare, "old\n");
    ASSERT_TRUE(Log::openLogFile(bare.string(), 1));
    EXPECT_EQ(readFile(plain / "noext.1"), "old\n");
}

TEST_F(LogTest, UnopenableFileLeavesOtherOutputsOn)
{
    TempDir dir;
    writeFile(dir / "blocker", "a regular file");
    CaptureSink sink;
    EXPECT_FALSE(Log::openLogFile((dir / "blocker" / "KestrixEngine.log").string(), 3));
    EXPECT_EQ(Log::logFilePath(), "");
    KE_LOG(Core, Info, "Still logged.");
    EXPECT_THAT(sink.messages(), ElementsAre("Still logged."));
    EXPECT_EQ(messageOf(Log::recentLines(1).at(0)), "Still logged.");
}

namespace {
struct Counter {
    int calls = 0;
};
void countCall(const Log::Record&, void* user)
{
    ++static_cast<Counter*>(user)->calls;
}
} // namespace

TEST(LogSinks, IdsAndRemoval)
{
    // Ids start at 1 in a fresh process (ctest runs every test in its own).
    const int status = ke::test::runInChild([] {
        Log::setConsoleEnabled(false);
        Counter a, b;
        const int idA = Log::addSink(&countCall, &a);
        const int idB = Log::addSink(&countCall, &b);
        if (idA != 1 || idB != 2)
            _exit(1);
        if (Log::addSink(nullptr, &a) != 0)
            _exit(2);
        KE_LOG(Core, Info, "To both.");
        Log::removeSink(idA);
        Log::removeSink(0);
        Log::removeSink(99);
        KE_LOG(Core, Info, "To the second only.");
        if (a.calls != 1 || b.calls != 2)
            _exit(3);
        if (Log::addSink(&countCall, &a) != 3) // ids are not reused
            _exit(4);
    });
    EXPECT_TRUE(ke::test::exitedCleanly(status)) << "child status " << status;
}

TEST_F(LogTest, SinksSeeRecordsInOrder)
{
    CaptureSink first, second;
    Log::setFrameNumber(3);
    Log::write(Cat::Net, LogLevel::Error, "net/Peer.cpp", 42, "connect", "Net: peer %s refused.", "b");
    KE_LOG(Core, Info, "Next.");
    ASSERT_EQ(first.records.size(), 2u);
    const auto& r = first.records[0];
    EXPECT_EQ(r.message, "Net: peer b refused.");
    EXPECT_EQ(r.file, "net/Peer.cpp");
    EXPECT_EQ(r.line, 42);
    EXPECT_EQ(r.frame, 3u);
    EXPECT_EQ(r.level, LogLevel::Error);
    EXPECT_EQ(r.category, Cat::Net);
    EXPECT_TRUE(r.hasFunction);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_NEAR(static_cast<double>(r.timeMs), static_cast<double>(now), 60000.0);
    EXPECT_EQ(second.messages(), first.messages());
    Log::setFrameNumber(0);
}

TEST(LogConsole, ColourSelection)
{
    using Log::detail::consoleColour;
    EXPECT_STREQ(consoleColour(LogLevel::Trace), "90");
    EXPECT_STREQ(consoleColour(LogLevel::Debug), "36");
    EXPECT_EQ(consoleColour(LogLevel::Info), nullptr);
    EXPECT_STREQ(consoleColour(LogLevel::Warning), "33");
    EXPECT_STREQ(consoleColour(LogLevel::Error), "31");
    EXPECT_STREQ(consoleColour(LogLevel::Critical), "1;41");
}

TEST(LogConsole, ColouredOnlyOnATerminal)
{
    // A child on a pseudo-terminal: the ERROR line comes out red.
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log::setConsoleEnabled(true);
        Log::setVerbosity(LogLevel::Trace);
        KE_LOG(Core, Error, "Red alert.");
        KE_LOG(Core, Info, "Plain news.");
        Log::flush();
        _exit(0);
    }
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof(buffer))) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(ke::test::exitedCleanly(status));
    EXPECT_TRUE(
        std::regex_search(out, std::regex(R"(\x1b\[31m\[[^\x1b\n]*\] Red alert\.  \([^)]*\)\x1b\[0m\r?\n)")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"((^|\n)\[[^\x1b\n]*\] Plain news\.\r?\n)"))) << out;

    // Redirected to files: no escape sequences, WARNING and up on stderr.
    TempDir dir;
    const auto outPath = dir / "out.txt";
    const auto errPath = dir / "err.txt";
    const int fileStatus = ke::test::runInChild([&] {
        const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        Log::setConsoleEnabled(true);
        Log::setVerbosity(LogLevel::Trace);
        KE_LOG(Core, Error, "Red alert.");
        KE_LOG(Core, Warning, "Careful.");
        KE_LOG(Core, Debug, "Detail.");
        Log::setConsoleEnabled(false);
        KE_LOG(Core, Error, "Not on the console.");
        Log::flush();
    });
    EXPECT_TRUE(ke::test::exitedCleanly(fileStatus));
    const auto err = splitLines(readFile(errPath));
    const auto out2 = splitLines(readFile(outPath));
    ASSERT_EQ(err.size(), 2u);
    ASSERT_EQ(out2.size(), 1u);
    EXPECT_EQ(messageOf(err[0]).substr(0, 10), "Red alert.");
    EXPECT_EQ(messageOf(err[1]).substr(0, 8), "Careful.");
    EXPECT_EQ(messageOf(out2[0]), "Detail.");
    EXPECT_EQ(readFile(errPath).find('\x1b'), std::string::npos);
}

TEST_F(LogTest, ConcurrentWritersNeverInterleave)
{
    TempDir dir;
    const auto path = dir / "KestrixEngine.log";
    ASSERT_TRUE(Log::openLogFile(path.string(), 0));
    CaptureSink sink;
    constexpr int kThreads = 8;
    constexpr int kLines = 1500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            char name[16];
            snprintf(name, sizeof(name), "W%d", t);
            Log::setThreadName(name);
            for (int i = 0; i < kLines; ++i)
                KE_LOG(Job, Info, "Writer %d line %d %s", t, i, "padding-padding-padding-padding");
        });
    }
    for (auto& th : threads)
        th.join();
    Log::closeLogFile();

    const auto lines = splitLines(readFile(path));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex shape(
        R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[ INFO\] \[Job        \] \[W(\d)      \] \[f +\d+\] Writer (\d) line (\d+) padding-padding-padding-padding)");
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const int t = std::stoi(m[2]);
        ASSERT_EQ(m[1], m[2]);
        // Each writer's lines appear in its own order, none lost.
        ASSERT_EQ(std::stoi(m[3]), next[t]++);
    }
    EXPECT_EQ(sink.records.size(), lines.size());
}
