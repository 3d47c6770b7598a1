#include "JobSystem/ThreadPool.h"

#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/Log.h"
#include "JobSystem/PoolCore.h"

#include <chrono>
#include <cstdio>

using KE::JobPriority;
using KE::detail::PoolCore;
using KE::detail::PoolTask;

namespace {

uint64_t steadyNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The first priority, in High, Normal, Low order, with queued work under its cap.
int pickPriority(const PoolCore& core)
{
    for (int p = 0; p < KE::kJobPriorityCount; ++p)
        if (!core.queues[p].empty() && core.counted[p] < core.caps[p])
            return p;
    return -1;
}

void runTask(PoolCore& core, size_t p, PoolTask& task)
{
    KE::detail::PoolCounters& c = core.counters[p];
    if (task.job) {
        if (!task.job->claim(KE::JobStatus::Ready))
            return; // a waiting thread or a cancel took it
        c.inFlight.fetch_add(1);
        const uint64_t start = steadyNs();
        const bool ran = KE::detail::runClaimed(task.job);
        const uint64_t end = steadyNs();
        c.inFlight.fetch_sub(1);
        if (ran) {
            c.completed.fetch_add(1);
            c.busyNs.fetch_add(end - start);
        }
        return;
    }
    c.inFlight.fetch_add(1);
    const uint64_t start = steadyNs();
    try {
        ProfileScope scope(task.name ? task.name : "Job::Execute");
        task.fn();
    } catch (const std::exception& e) {
        KE_LOG(Job, Error, "Job threw std::exception: %s", e.what());
    } catch (...) {
        KE_LOG(Job, Error, "Job threw a non-std exception");
    }
    c.completed.fetch_add(1);
    c.busyNs.fetch_add(steadyNs() - start);
    c.inFlight.fetch_sub(1);
}

void workerMain(std::shared_ptr<PoolCore> core, size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Worker-%zu", index);
    KE::Log::setThreadName(name);

    for (;;) {
        std::unique_lock<std::mutex> lock(core->mutex);
        int p = pickPriority(*core);
        while (p < 0) {
            if (core->stopping && core->queuedLocked() == 0)
                return;
            core->cv.wait(lock);
            p = pickPriority(*core);
        }
        PoolTask task = std::move(core->queues[p].front());
        core->queues[p].pop_front();
        const bool counted = core->caps[p] < core->workerCount;
        if (counted)
            ++core->counted[p];
        lock.unlock();

        runTask(*core, static_cast<size_t>(p), task);
        task = PoolTask{};

        if (counted) {
            lock.lock();
            --core->counted[p];
            const bool more = !core->queues[p].empty();
            lock.unlock();
            if (more)
                core->cv.notify_one();
        }
    }
}

size_t defaultCap(JobPriority p, size_t workers)
{
    if (p == JobPriority::Low)
        return workers < 4 ? 1 : workers - 2;
    return workers < 1 ? 1 : workers;
}

} // namespace

ThreadPool::ThreadPool(size_t workerCount) : core_(std::make_shared<PoolCore>())
{
    // Workers open profiler scopes; the profiler must outlive every pool,
    // including the global one, so it is created first.
    EngineProfiler::instance();
    KE_LOG(Job, Info, "ThreadPool starting with %zu worker(s)", workerCount);
    core_->workerCount = workerCount;
    for (int p = 0; p < KE::kJobPriorityCount; ++p)
        core_->caps[p] = defaultCap(static_cast<JobPriority>(p), workerCount);
    workers_.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i)
        workers_.emplace_back(workerMain, core_, i);
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stopping = true;
        const size_t queued = core_->queuedLocked();
        if (queued > 0)
            KE_LOG(Job, Warning, "ThreadPool shutting down with %zu queued task(s) still pending", queued);
    }
    core_->cv.notify_all();
    for (std::thread& t : workers_)
        t.join();

    std::vector<PoolTask> left;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->closed = true;
        for (auto& queue : core_->queues) {
            for (PoolTask& task : queue)
                left.push_back(std::move(task));
            queue.clear();
        }
    }
    KE::detail::JobWorklist work;
    for (PoolTask& task : left)
        if (task.job && task.job->claim(KE::JobStatus::Ready))
            work.emplace_back(task.job, KE::JobStatus::Cancelled);
    left.clear();
    KE::detail::finishJobs(work);
    KE_LOG(Job, Info, "ThreadPool stopped");
}

void ThreadPool::enqueue(std::function<void()> fn, const char* name, JobPriority priority, size_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        auto& queue = core_->queues[KE::detail::priorityIndex(priority)];
        for (size_t i = 0; i + 1 < count; ++i)
            queue.push_back(PoolTask{fn, name, nullptr});
        queue.push_back(PoolTask{std::move(fn), name, nullptr});
    }
    if (count >= workers_.size()) {
        core_->cv.notify_all();
    } else {
        for (size_t i = 0; i < count; ++i)
            core_->cv.notify_one();
    }
}

KE::JobHandle ThreadPool::scheduleFn(std::function<void()> fn, KE::JobDesc desc)
{
    auto job = std::make_shared<KE::detail::JobState>();
    job->body = std::move(fn);
    job->stale = std::move(desc.stale);
    job->onCancelled = std::move(desc.onCancelled);
    job->cancel = std::move(desc.cancel);
    job->name = desc.name ? desc.name : "Job::Execute";
    job->priority = desc.priority;
    job->pool = core_;

    for (const KE::JobHandle& handle : desc.dependsOn) {
        const KE::detail::JobPtr& pre = handle.state();
        if (!pre || pre == job)
            continue;
        std::lock_guard<std::mutex> lock(pre->mutex);
        const KE::JobStatus s = pre->status.load();
        if (!KE::isFinished(s)) {
            pre->dependents.push_back(job);
            job->prerequisites.push_back(pre);
            job->pending.fetch_add(1);
        } else if (s != KE::JobStatus::Succeeded) {
            job->prerequisiteFailed.store(true);
        }
    }

    if (job->pending.fetch_sub(1) == 1) {
        KE::detail::JobWorklist work;
        KE::detail::makeReady(job, work);
        KE::detail::finishJobs(work);
    }
    return KE::JobHandle(std::move(job));
}

void ThreadPool::setConcurrencyLimit(JobPriority priority, size_t count)
{
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->caps[KE::detail::priorityIndex(priority)] = count < 2 ? 1 : count;
    }
    core_->cv.notify_all();
}

size_t ThreadPool::concurrencyLimit(JobPriority priority) const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->caps[KE::detail::priorityIndex(priority)];
}

size_t ThreadPool::queuedCount(JobPriority priority) const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->queues[KE::detail::priorityIndex(priority)].size();
}

ThreadPool::Stats ThreadPool::stats() const
{
    Stats s;
    s.workers = workers_.size();
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        for (int p = 0; p < KE::kJobPriorityCount; ++p) {
            s.priorities[p].queued = core_->queues[p].size();
            s.priorities[p].cap = core_->caps[p];
        }
    }
    for (int p = 0; p < KE::kJobPriorityCount; ++p) {
        const KE::detail::PoolCounters& c = core_->counters[p];
        s.priorities[p].running = c.inFlight.load();
        s.priorities[p].completed = c.completed.load();
        s.priorities[p].busyNs = c.busyNs.load();
        s.priorities[p].cancelled = c.cancelled.load();
        s.priorities[p].failed = c.failed.load();
    }
    return s;
}

ThreadPool& globalPool()
{
    static ThreadPool pool(std::max<size_t>(1, std::thread::hardware_concurrency()));
    return pool;
}
