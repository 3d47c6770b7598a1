#pragma once
// The shared core of a ThreadPool: queues, caps, flags and counters. Kept
// alive by the pool, each worker and each job scheduled on it.

#include "JobSystem/Job.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace KE::detail {

struct PoolTask {
    std::function<void()> fn;
    const char* name = nullptr;
    JobPtr job;
};

struct PoolCounters {
    std::atomic<uint64_t> inFlight{0};
    std::atomic<uint64_t> completed{0};
    std::atomic<uint64_t> busyNs{0};
    std::atomic<uint64_t> cancelled{0};
    std::atomic<uint64_t> failed{0};
};

struct PoolCore {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<PoolTask> queues[kJobPriorityCount];
    size_t counted[kJobPriorityCount] = {0, 0, 0};
    size_t caps[kJobPriorityCount] = {1, 1, 1};
    size_t workerCount = 0;
    bool stopping = false;
    bool closed = false;
    PoolCounters counters[kJobPriorityCount];

    size_t queuedLocked() const { return queues[0].size() + queues[1].size() + queues[2].size(); }
};

inline size_t priorityIndex(JobPriority p)
{
    return static_cast<size_t>(p);
}

} // namespace KE::detail
