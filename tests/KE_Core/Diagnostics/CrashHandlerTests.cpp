// The crash handler, exercised in child processes that really crash.

#include "Diagnostics/CrashHandler.h"
#include "Diagnostics/Log.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>

using namespace KE;
using ke::test::readFile;
using ke::test::runInChild;
using ke::test::splitLines;
using ke::test::TempDir;
using ke::test::writeFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> reportsIn(const fs::path& dir)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().starts_with("ke_crash_"))
            found.push_back(entry.path());
    return found;
}

// Lines between the "--- Last 512 log lines ---" header and the closing rule.
std::vector<std::string> logSection(const std::string& report)
{
    const auto all = splitLines(report);
    std::vector<std::string> section;
    bool inside = false;
    for (const auto& l : all) {
        if (l == "--- Last 512 log lines ---") {
            inside = true;
            continue;
        }
        if (inside && l == std::string(35, '='))
            break;
        if (inside)
            section.push_back(l);
    }
    return section;
}

[[noreturn]] void faultForReal()
{
    // A write to an inaccessible page: a genuine SIGSEGV, not a raised one.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
    _exit(99);
}

} // namespace

TEST(CrashHandler, AbortWritesReportAndDiesOfTheSignal)
{
    TempDir dir;
    const time_t before = time(nullptr);
    const int status = runInChild([&] {
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        KE_LOG(Core, Info, "Before the crash %d.", 1);
        KE_LOG(Core, Error, "Something went wrong.");
        abort();
    });
    const time_t after = time(nullptr);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const auto reports = reportsIn(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].filename().string();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(ke_crash_(\d{8}_\d{6})_(\d+)\.crash)"))) << name;
    // The stamp is local time (TZ is UTC under ctest) of a second in the run.
    bool stampMatches = false;
    for (time_t t = before; t <= after; ++t) {
        struct tm local {};
        localtime_r(&t, &local);
        char stamp[32];
        strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
        stampMatches = stampMatches || m[1] == stamp;
    }
    EXPECT_TRUE(stampMatches) << name;

    struct stat st {};
    ASSERT_EQ(stat(reports[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string report = readFile(reports[0]);
    const auto all = splitLines(report);
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(all[0], "=== KestrixEngine Crash Report ===");
    EXPECT_EQ(all[1], "Signal : SIGABRT (Abort) (6)");
    EXPECT_TRUE(std::regex_match(all[2], std::regex(R"(Time   : \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4})")))
        << all[2];
    EXPECT_EQ(all[3], "");
    EXPECT_EQ(all[4], "--- Stack trace ---");
    EXPECT_THAT(all[5], StartsWith("  #0  "));
    EXPECT_THAT(report, HasSubstr("\n\n--- Last 512 log lines ---\n"));
    EXPECT_EQ(all.back(), std::string(35, '='));

    const auto section = logSection(report);
    ASSERT_GE(section.size(), 2u);
    EXPECT_THAT(section[section.size() - 2], testing::EndsWith("] Before the crash 1."));
    EXPECT_THAT(section.back(), HasSubstr("] Something went wrong."));
    EXPECT_THAT(section.back(), StartsWith("  ["));
}

TEST(CrashHandler, StampUsesLocalTime)
{
    // A zone three hours east of UTC, written without the time-zone database.
    TempDir dir;
    const time_t before = time(nullptr);
    const int status = runInChild([&] {
        setenv("TZ", "XYZ-3", 1);
        tzset();
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        raise(SIGFPE);
    });
    const time_t after = time(nullptr);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGFPE);
    const auto reports = reportsIn(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    bool stampMatches = false;
    for (time_t t = before; t <= after; ++t) {
        const time_t shifted = t + 3 * 3600;
        struct tm utc {};
        gmtime_r(&shifted, &utc);
        char stamp[32];
        strftime(stamp, sizeof(stamp), "ke_crash_%Y%m%d_%H%M%S_", &utc);
        stampMatches = stampMatches || reports[0].filename().string().starts_with(stamp);
    }
    EXPECT_TRUE(stampMatches) << reports[0];
    EXPECT_THAT(readFile(reports[0]), HasSubstr("Signal : SIGFPE (Floating-point exception) (8)\n"));
}

TEST(CrashHandler, RealSegfault)
{
    TempDir dir;
    const int status = runInChild([&] {
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        faultForReal();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const auto reports = reportsIn(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0]);
    EXPECT_THAT(report, HasSubstr("Signal : SIGSEGV (Segmentation fault) (11)\n"));
    EXPECT_THAT(report, HasSubstr("--- Stack trace ---\n  #0  "));
    EXPECT_THAT(report, HasSubstr("\n  #2  "));
}

TEST(CrashHandler, SignalNames)
{
    const struct {
        int sig;
        const char* text;
    } cases[] = {{SIGILL, "SIGILL (Illegal instruction) (4)"}, {SIGBUS, "SIGBUS (Bus error) (7)"}};
    for (const auto& c : cases) {
        TempDir dir;
        const int status = runInChild([&] {
            Log::setConsoleEnabled(false);
            CrashHandler::install(dir.path().string());
            raise(c.sig);
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.sig);
        const auto reports = reportsIn(dir.path());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_THAT(readFile(reports[0]), HasSubstr(std::string("\nSignal : ") + c.text + "\n"));
    }
}

TEST(CrashHandler, UnwritableFolderFallsBackToStderr)
{
    TempDir dir;
    writeFile(dir / "file", "not a folder");
    const auto errPath = dir / "stderr.txt";
    const int status = runInChild([&] {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        Log::setConsoleEnabled(false);
        CrashHandler::install((dir / "file" / "reports").string());
        KE_LOG(Core, Info, "Last words.");
        abort();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string err = readFile(errPath);
    EXPECT_THAT(err, StartsWith("=== KestrixEngine Crash Report ===\nSignal : SIGABRT (Abort) (6)\n"));
    EXPECT_THAT(err, HasSubstr("] Last words.\n" + std::string(35, '=') + "\n"));
    EXPECT_EQ(reportsIn(dir.path()).size(), 0u);
}

TEST(CrashHandler, EmptyFolderMeansTemporaryFolder)
{
    TempDir tmp;
    const int status = runInChild([&] {
        setenv("TMPDIR", tmp.path().c_str(), 1);
        Log::setConsoleEnabled(false);
        CrashHandler::install("");
        abort();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(reportsIn(tmp.path()).size(), 1u);
}

TEST(CrashHandler, FewLinesStillNameTheFullRing)
{
    TempDir dir;
    const int status = runInChild([&] {
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        KE_LOG(Core, Info, "Ring holds %zu lines.", Log::recentLines(0).size() + 1);
        abort();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto reports = reportsIn(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0]);
    const auto section = logSection(report);
    ASSERT_FALSE(section.empty());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(section.back(), m, std::regex(R"(Ring holds (\d+) lines\.)")));
    EXPECT_EQ(section.size(), std::stoul(m[1]));
}

TEST(CrashHandler, CrashWhileAnotherThreadHoldsTheLog)
{
    TempDir dir;
    const int status = runInChild([&] {
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        KE_LOG(Core, Info, "Visible despite the lock.");
        // A sink that never returns keeps the log mutex held by another thread.
        static std::atomic<bool> entered{false};
        Log::addSink(
            [](const Log::Record& r, void*) {
                if (strcmp(r.message, "Block.") != 0)
                    return;
                entered = true;
                for (;;)
                    pause();
            },
            nullptr);
        std::thread([] { KE_LOG(Core, Info, "Block."); }).detach();
        while (!entered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        abort();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const auto reports = reportsIn(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0]);
    EXPECT_THAT(report, HasSubstr("] Visible despite the lock.\n"));
    EXPECT_THAT(report, HasSubstr("] Block.\n"));
}

TEST(CrashHandler, CrashWhileTheCrashingThreadHoldsTheLog)
{
    // Sinks run under the log mutex, so a crash in one leaves the mutex held
    // by the crashing thread itself.
    TempDir dir;
    const int status = runInChild([&] {
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        KE_LOG(Core, Info, "Logged before.");
        Log::addSink(
            [](const Log::Record& r, void*) {
                if (strcmp(r.message, "Crash in a sink.") == 0)
                    faultForReal();
            },
            nullptr);
        KE_LOG(Core, Error, "Crash in a sink.");
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const auto reports = reportsIn(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    const auto section = logSection(readFile(reports[0]));
    ASSERT_GE(section.size(), 2u);
    EXPECT_THAT(section[section.size() - 2], testing::EndsWith("] Logged before."));
    EXPECT_THAT(section.back(), HasSubstr("] Crash in a sink."));
}

TEST(CrashHandler, UninstallRestoresPreviousAction)
{
    TempDir dir;
    const int status = runInChild([&] {
        struct sigaction own {};
        own.sa_handler = [](int) { _exit(42); };
        sigemptyset(&own.sa_mask);
        sigaction(SIGABRT, &own, nullptr);
        Log::setConsoleEnabled(false);
        CrashHandler::install(dir.path().string());
        CrashHandler::install(dir.path().string()); // a later call only sets the folder
        CrashHandler::uninstall();
        CrashHandler::uninstall();
        raise(SIGABRT);
        _exit(1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(reportsIn(dir.path()).size(), 0u);
}
