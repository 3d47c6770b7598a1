#pragma once
// Helpers for the log's tests: a sink that records what it receives, a fixture
// that puts the process-wide log into a known state, and a child-process runner
// for cases that need a fresh process (ids, terminal detection, crashes).

#include "Diagnostics/Log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ke::test {

struct CapturedRecord {
    std::string message;
    std::string file;
    std::string threadName;
    int32_t line;
    uint64_t frame;
    int64_t timeMs;
    KE::LogLevel level;
    KE::Log::Cat category;
    bool hasFile;
    bool hasFunction;
};

// Records every message while alive. Runs under the log mutex, so it only
// copies; read `records` after the writes are done.
class CaptureSink {
public:
    CaptureSink() { id_ = KE::Log::addSink(&CaptureSink::onRecord, this); }
    ~CaptureSink() { KE::Log::removeSink(id_); }
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& r : records)
            out.push_back(r.message);
        return out;
    }

    std::vector<CapturedRecord> records;

private:
    static void onRecord(const KE::Log::Record& r, void* user)
    {
        static_cast<CaptureSink*>(user)->records.push_back({r.message, r.file ? r.file : "", r.threadName,
                                                            r.line, r.frame, r.timeMs, r.level, r.category,
                                                            r.file != nullptr, r.function != nullptr});
    }
    int id_ = 0;
};

// Default filter, no console noise, and no repeat carried over from a
// previous test in the same process.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KE::Log::setConsoleEnabled(false);
        KE::Log::setVerbosity(KE::LogLevel::Info);
        KE::Log::setSourceLocationLevel(KE::LogLevel::Warning);
        KE::Log::flush();
    }
    void TearDown() override
    {
        KE::Log::closeLogFile();
        KE::Log::setVerbosity(KE::LogLevel::Info);
    }
};

// Runs `body` in a forked child and returns the raw wait status. The child
// leaves with _exit(0) when `body` returns.
inline int runInChild(const std::function<void()>& body)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

inline bool exitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ke::test
