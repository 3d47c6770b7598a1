#include "Platform/Proc.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using KE::Proc::Options;
using KE::Proc::Result;

Options shell(const std::string& script, std::vector<std::string> extra = {})
{
    Options options;
    options.program = "/bin/sh";
    options.args = {"-c", script, "sh"};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    return options;
}

// Runs and measures the wall time in milliseconds.
Result timedRun(const Options& options, int64_t& elapsedMs)
{
    const auto start = std::chrono::steady_clock::now();
    Result result = KE::Proc::run(options);
    elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    return result;
}

// True once the process is gone or only a zombie is left of it.
bool processEnded(pid_t pid)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!stat || !std::getline(stat, text))
            return true;
        const size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

pid_t readPid(const std::filesystem::path& file)
{
    return static_cast<pid_t>(std::stol(ke::test::readFile(file)));
}

TEST(Proc, CapturesOutputAndSplitsLines)
{
    Options options = shell("printf 'a\\r\\nb'; printf 'e1\\n\\ne2\\r\\n' >&2; exit 7");
    std::vector<std::string> outLines, errLines;
    options.onStdoutLine = [&](std::string_view line) { outLines.emplace_back(line); };
    options.onStderrLine = [&](std::string_view line) { errLines.emplace_back(line); };
    const Result result = KE::Proc::run(options);
    EXPECT_FALSE(result.spawnFailed);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "a\r\nb");
    EXPECT_EQ(result.err, "e1\n\ne2\r\n");
    EXPECT_EQ(outLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(errLines, (std::vector<std::string>{"e1", "", "e2"}));
}

TEST(Proc, ExitBySignalGives128PlusSignal)
{
    const Result result = KE::Proc::run(shell("kill -USR1 $$"));
    EXPECT_EQ(result.exitCode, 128 + SIGUSR1);
    EXPECT_FALSE(result.timedOut);
}

TEST(Proc, FeedsLargeInputWhileDrainingBothOutputs)
{
    std::string payload;
    std::vector<std::string> expectedLines;
    for (int i = 0; payload.size() < (1u << 20); ++i) {
        const std::string line = "line " + std::to_string(i);
        payload += line + (i % 3 ? "\n" : "\r\n");
        expectedLines.push_back(line);
    }
    Options options;
    options.program = "tee";
    options.args = {"/dev/stderr"};
    options.stdinData = payload;
    std::vector<std::string> lines;
    options.onStdoutLine = [&](std::string_view line) { lines.emplace_back(line); };
    const Result result = KE::Proc::run(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out == payload) << "stdout has " << result.out.size() << " bytes";
    EXPECT_TRUE(result.err == payload) << "stderr has " << result.err.size() << " bytes";
    EXPECT_TRUE(lines == expectedLines);
}

TEST(Proc, ChildThatStopsReadingNeverRaisesSigpipeInTheCaller)
{
    // The test process keeps the default broken-pipe action, so a leaked
    // SIGPIPE ends it. Children that read part of the input and exit, on
    // several threads at once, make writes into a just-closed pipe likely.
    ASSERT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    sigset_t maskBefore, maskAfter, pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);

    const std::string payload(1 << 20, 'x');
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const size_t take = 1 + static_cast<size_t>((t * 20 + i) * 7919) % 200000;
                Options options;
                options.program = "head";
                options.args = {"-c", std::to_string(take)};
                options.stdinData = payload;
                const Result result = KE::Proc::run(options);
                if (result.exitCode != 0 || result.out != payload.substr(0, take))
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);

    Options exits = shell("exit 3");
    exits.stdinData = payload;
    EXPECT_EQ(KE::Proc::run(exits).exitCode, 3);

    pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
    EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE));
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Proc, EnvironmentPairsApplyInOrder)
{
    Options bare;
    bare.program = "/usr/bin/env";
    bare.inheritEnv = false;
    bare.env = {{"A", "1"}, {"A", "2"}};
    EXPECT_EQ(KE::Proc::run(bare).out, "A=2\n");

    ke::test::ScopedEnv parent("KE_PROC_TEST_VAR", "parent");
    Options inherited;
    inherited.program = "/usr/bin/env";
    inherited.env = {{"KE_PROC_TEST_VAR", "child"}, {"KE_PROC_TEST_VAR_2", "x"}};
    const std::string out = KE::Proc::run(inherited).out;
    EXPECT_NE(out.find("\nKE_PROC_TEST_VAR=child\n"), std::string::npos);
    EXPECT_EQ(out.find("KE_PROC_TEST_VAR=parent"), std::string::npos);
    EXPECT_NE(out.find("KE_PROC_TEST_VAR_2=x\n"), std::string::npos);
    EXPECT_NE(out.find("\nPATH="), std::string::npos);
}

TEST(Proc, RunsInTheGivenFolder)
{
    ke::test::TempDir dir;
    Options options = shell("pwd -P");
    options.cwd = dir.path().string();
    EXPECT_EQ(KE::Proc::run(options).out, std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST(Proc, SpawnFailuresReportNoStatus)
{
    ke::test::TempDir dir;
    ke::test::writeFile(dir / "file", "not a folder");
    struct Case {
        std::string program;
        std::string cwd;
    } cases[] = {
        {"/nonexistent/ke-no-such-program", ""},
        {"ke-no-such-program-on-path", ""},
        {"", ""},
        {"/bin/sh", (dir / "file" / "sub").string()},
    };
    for (const Case& c : cases) {
        Options options;
        options.program = c.program;
        options.cwd = c.cwd;
        options.stdinData = "ignored";
        const Result result = KE::Proc::run(options);
        EXPECT_TRUE(result.spawnFailed) << c.program << " in '" << c.cwd << "'";
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.out.empty() && result.err.empty());
    }
}

TEST(Proc, TimeoutTerminatesTheGroup)
{
    int64_t elapsed = 0;
    Options options;
    options.program = "sleep";
    options.args = {"30"};
    options.timeoutMs = 300;
    const Result result = timedRun(options, elapsed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 1900) << "SIGTERM should have ended the child at once";
}

TEST(Proc, TimeoutKillsAChildThatIgnoresSigterm)
{
    int64_t elapsed = 0;
    Options options = shell("trap '' TERM; echo ready; sleep 30");
    options.timeoutMs = 1000;
    const Result result = timedRun(options, elapsed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, 128 + SIGKILL);
    EXPECT_EQ(result.out, "ready\n");
    EXPECT_GE(elapsed, 2900);
    EXPECT_LT(elapsed, 8000);
}

TEST(Proc, TimeoutStillAppliesAfterTheChildClosedItsOutputs)
{
    int64_t elapsed = 0;
    Options options = shell("exec >&- 2>&- <&-; exec sleep 30");
    options.timeoutMs = 500;
    const Result result = timedRun(options, elapsed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_LT(elapsed, 10000);
}

TEST(Proc, GrandchildrenReceiveTheTimeoutSignals)
{
    struct Case {
        const char* prelude;
        int exitCode;
    } cases[] = {{"", 128 + SIGTERM}, {"trap '' TERM;", 128 + SIGKILL}};
    for (const Case& c : cases) {
        ke::test::TempDir dir;
        const auto pidFile = dir / "grandchild.pid";
        Options options =
            shell(std::string(c.prelude) + " sleep 30 & echo $! > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; wait",
                  {pidFile.string()});
        options.timeoutMs = 1000;
        const Result result = KE::Proc::run(options);
        SCOPED_TRACE(c.prelude);
        EXPECT_TRUE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode);
        ASSERT_TRUE(std::filesystem::exists(pidFile));
        EXPECT_TRUE(processEnded(readPid(pidFile)));
    }
}

TEST(Proc, ReadsUntilEveryHolderOfTheOutputClosedIt)
{
    // Without a time-out the grandchild's late line is still captured.
    int64_t elapsed = 0;
    Result result = timedRun(shell("(sleep 1; echo late) & echo early"), elapsed);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "early\nlate\n");
    EXPECT_GE(elapsed, 900);

    // A grandchild that keeps the pipe open holds run until the time-out; the
    // child itself had already exited normally.
    ke::test::TempDir dir;
    const auto pidFile = dir / "grandchild.pid";
    Options options = shell("sleep 30 & echo $! > \"$1\"; echo hi", {pidFile.string()});
    options.timeoutMs = 800;
    result = timedRun(options, elapsed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "hi\n");
    // Both clocks round to whole milliseconds, so allow a little slack.
    EXPECT_GE(elapsed, 790);
    EXPECT_TRUE(processEnded(readPid(pidFile)));
}

TEST(Proc, WhichFindsExecutables)
{
    ke::test::TempDir dir;
    const auto plain = dir / "plain";
    const auto tools = dir / "tools";
    ke::test::writeFile(plain / "tool", "#!/bin/sh\n");
    ke::test::writeFile(tools / "tool", "#!/bin/sh\n");
    std::filesystem::permissions(tools / "tool", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);

    ke::test::ScopedEnv path("PATH", "::" + plain.string() + ":" + tools.string() + ":/bin");
    EXPECT_EQ(KE::Proc::which("tool"), (tools / "tool").string());
    EXPECT_EQ(KE::Proc::which("sh"), "/bin/sh");
    EXPECT_EQ(KE::Proc::which("ke-no-such-tool"), std::nullopt);
    EXPECT_EQ(KE::Proc::which(""), std::nullopt);

    // Names with a "/" are checked as given, never searched.
    EXPECT_EQ(KE::Proc::which((tools / "tool").string()), (tools / "tool").string());
    EXPECT_EQ(KE::Proc::which((plain / "tool").string()), std::nullopt);
    EXPECT_EQ(KE::Proc::which((dir / "missing").string()), std::nullopt);
    const std::string relative = std::filesystem::relative(tools / "tool").string();
    ASSERT_NE(relative.find('/'), std::string::npos);
    EXPECT_EQ(KE::Proc::which(relative), relative);
    EXPECT_EQ(KE::Proc::which("./ke-no-such-tool"), std::nullopt);
}

#if !defined(__APPLE__)
TEST(Proc, ToolFoldersAreNotAddedOnLinux)
{
    ke::test::ScopedEnv path("PATH", "/bin");
    KE::Proc::augmentToolPath();
    KE::Proc::which("sh");
    EXPECT_STREQ(std::getenv("PATH"), "/bin");
}
#endif

} // namespace
