#pragma once
// Helpers for the job system tests: a log sink that records messages and can
// be waited on, a one-shot gate, and polling with a generous deadline.

#include "Diagnostics/Log.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ke::test {

class LogCapture {
public:
    LogCapture() { id_ = KE::Log::addSink(&LogCapture::onRecord, this); }
    ~LogCapture() { KE::Log::removeSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int count(KE::LogLevel level, const std::string& message) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [l, m] : lines_)
            n += (l == level && m == message) ? 1 : 0;
        return n;
    }
    bool waitFor(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] {
            for (const auto& line : lines_)
                if (line.second.rfind(prefix, 0) == 0)
                    return true;
            return false;
        });
    }

private:
    static void onRecord(const KE::Log::Record& r, void* user)
    {
        auto* self = static_cast<LogCapture*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->lines_.emplace_back(r.level, r.message);
        }
        self->cv_.notify_all();
    }

    int id_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<KE::LogLevel, std::string>> lines_;
};

// Blocks every waiter until open() is called once.
class Gate {
public:
    Gate() : future_(promise_.get_future().share()) {}
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }
    std::function<void()> waiter() const
    {
        auto f = future_;
        return [f] { f.wait(); };
    }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_;
};

inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace ke::test
