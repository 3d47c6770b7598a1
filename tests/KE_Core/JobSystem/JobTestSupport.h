#pragma once
// Helpers for the job system tests besides the log capture: a one-shot gate,
// counters for a job's body and cancellation hook, and polling with a
// generous deadline.

#include "JobSystem/Job.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace ke::test {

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

// Counts how often a job's body and its onCancelled hook ran.
struct RunCounter {
    std::atomic<int> bodies{0};
    std::atomic<int> hooks{0};

    std::function<void()> body()
    {
        return [this] { bodies.fetch_add(1); };
    }
    // `d` with a hook that counts.
    KE::JobDesc hooked(KE::JobDesc d = {})
    {
        d.onCancelled = [this] { hooks.fetch_add(1); };
        return d;
    }
};

// The job was cancelled without its body running, and its hook ran once.
inline ::testing::AssertionResult cancelledBeforeItsBody(const KE::JobHandle& job, const RunCounter& counter)
{
    if (job.status() != KE::JobStatus::Cancelled)
        return ::testing::AssertionFailure() << "status " << static_cast<int>(job.status());
    if (counter.bodies.load() != 0)
        return ::testing::AssertionFailure() << "the body ran " << counter.bodies.load() << " time(s)";
    if (counter.hooks.load() != 1)
        return ::testing::AssertionFailure() << "onCancelled ran " << counter.hooks.load() << " time(s)";
    return ::testing::AssertionSuccess();
}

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
