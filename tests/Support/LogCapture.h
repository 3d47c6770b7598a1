#pragma once
// Capturing the process-wide log in tests: a sink that records what it
// receives and answers the common questions about it, a fixture that puts the
// log into a known state, and a child-process runner for cases that need a
// fresh process (ids, terminal detection, crashes).

#include "Diagnostics/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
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

// Records every message while alive. Messages may arrive on any thread: the
// queries below take the sink's lock, so they may run while other threads
// still log; read `records` directly only once the writes are done.
class CaptureSink {
public:
    CaptureSink() { id_ = KE::Log::addSink(&CaptureSink::onRecord, this); }
    ~CaptureSink() { KE::Log::removeSink(id_); }
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    std::vector<std::string> messages() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const auto& r : records)
            out.push_back(r.message);
        return out;
    }

    // Messages that contain `text`.
    int count(const std::string& text) const
    {
        return countIf([&](const CapturedRecord& r) { return contains(r, text); });
    }
    // Messages of `cat` at `level` that contain `text`.
    int count(KE::Log::Cat cat, KE::LogLevel level, const std::string& text) const
    {
        return countIf([&](const CapturedRecord& r) {
            return r.category == cat && r.level == level && contains(r, text);
        });
    }
    // Messages at `level` that are exactly `message`, in any category.
    int countExact(KE::LogLevel level, const std::string& message) const
    {
        return countIf([&](const CapturedRecord& r) { return r.level == level && r.message == message; });
    }
    // A message of `cat` at `level` that is exactly `message`.
    bool has(KE::Log::Cat cat, KE::LogLevel level, const std::string& message) const
    {
        return countIf([&](const CapturedRecord& r) {
                   return r.category == cat && r.level == level && r.message == message;
               }) > 0;
    }
    // Any message at `level`.
    bool any(KE::LogLevel level) const
    {
        return countIf([&](const CapturedRecord& r) { return r.level == level; }) > 0;
    }
    // Waits until a message starting with `prefix` has arrived.
    bool waitFor(const std::string& prefix,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, timeout, [&] {
            return std::any_of(records.begin(), records.end(),
                               [&](const CapturedRecord& r) { return r.message.rfind(prefix, 0) == 0; });
        });
    }

    std::vector<CapturedRecord> records;

private:
    static bool contains(const CapturedRecord& r, const std::string& text)
    {
        return r.message.find(text) != std::string::npos;
    }
    int countIf(const std::function<bool(const CapturedRecord&)>& match) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(records.begin(), records.end(), match));
    }
    // Runs under the log's mutex, so it only copies.
    static void onRecord(const KE::Log::Record& r, void* user)
    {
        auto* self = static_cast<CaptureSink*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->records.push_back({r.message, r.file ? r.file : "", r.threadName, r.line, r.frame, r.timeMs,
                                     r.level, r.category, r.file != nullptr, r.function != nullptr});
        }
        self->arrived_.notify_all();
    }

    int id_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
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
