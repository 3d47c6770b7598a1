#pragma once
// Helpers for the job system tests besides the log capture: a one-shot gate
// and polling with a generous deadline.

#include "LogCapture.h"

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
