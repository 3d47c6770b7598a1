#pragma once
// ThreadPool — fixed worker threads serving three priority queues (High,
// Normal, Low) under per-priority caps. Plain functions go in with enqueue or
// submit; jobs with prerequisites, cancellation and a handle with scheduleFn.

#include "JobSystem/CancelToken.h"
#include "JobSystem/Job.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace KE {

struct JobDesc {
    const char* name = nullptr; // static text; null means "Job::Execute"
    JobPriority priority = JobPriority::Normal;
    CancelToken cancel;
    std::function<bool()> stale;
    std::vector<JobHandle> dependsOn;
    std::function<void()> onCancelled;
};

namespace detail {
struct PoolCore;
}

} // namespace KE

class ThreadPool {
public:
    struct PriorityStats {
        uint64_t queued = 0;
        uint64_t running = 0;
        uint64_t cap = 0;
        uint64_t completed = 0;
        uint64_t busyNs = 0;
        uint64_t cancelled = 0;
        uint64_t failed = 0;
    };
    struct Stats {
        uint64_t workers = 0;
        PriorityStats priorities[KE::kJobPriorityCount]; // High, Normal, Low
    };

    explicit ThreadPool(size_t workerCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues `count` copies of fn. Exceptions must not escape fn.
    void enqueue(std::function<void()> fn, const char* name = nullptr,
                 KE::JobPriority priority = KE::JobPriority::Normal, size_t count = 1);

    template <class F>
    auto submit(F&& fn, const char* name = nullptr, KE::JobPriority priority = KE::JobPriority::Normal)
        -> std::future<std::invoke_result_t<std::decay_t<F>>>
    {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
        std::future<R> result = task->get_future();
        enqueue([task] { (*task)(); }, name, priority, 1);
        return result;
    }

    KE::JobHandle scheduleFn(std::function<void()> fn, KE::JobDesc desc);

    void setConcurrencyLimit(KE::JobPriority priority, size_t count);
    size_t concurrencyLimit(KE::JobPriority priority) const;
    size_t queuedCount(KE::JobPriority priority) const;
    size_t workerCount() const { return workers_.size(); }
    Stats stats() const;

private:
    std::vector<std::thread> workers_;
    std::shared_ptr<KE::detail::PoolCore> core_;
};

// The process-wide pool: one worker per hardware thread, created on first use.
ThreadPool& globalPool();
