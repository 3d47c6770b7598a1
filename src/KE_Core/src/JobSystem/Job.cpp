#include "JobSystem/Job.h"

#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/Log.h"
#include "JobSystem/PoolCore.h"

#include <chrono>
#include <unordered_set>

namespace KE::detail {

bool JobState::claim(JobStatus from)
{
    return status.compare_exchange_strong(from, JobStatus::Running);
}

namespace {

void wakeWaiters(JobState& job)
{
    // Taking the mutex orders the wake-up after any waiter's predicate check.
    {
        std::lock_guard<std::mutex> lock(job.mutex);
    }
    job.cv.notify_all();
}

void finishOne(const JobPtr& job, JobStatus status)
{
    JobWorklist work{{job, status}};
    finishJobs(work);
}

} // namespace

void finishJobs(JobWorklist& work)
{
    while (!work.empty()) {
        auto [job, status] = std::move(work.back());
        work.pop_back();

        if (job->pool) {
            PoolCounters& c = job->pool->counters[priorityIndex(job->priority)];
            if (status == JobStatus::Failed)
                c.failed.fetch_add(1);
            else if (status == JobStatus::Cancelled)
                c.cancelled.fetch_add(1);
        }
        if (status == JobStatus::Cancelled && job->onCancelled) {
            try {
                job->onCancelled();
            } catch (...) {
                KE_LOG(Job, Error, "onCancelled of '%s' threw; ignored", job->name);
            }
        }

        std::vector<JobPtr> dependents;
        std::function<void()> body;
        std::function<bool()> stale;
        std::function<void()> onCancelled;
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->status.store(status);
            dependents.swap(job->dependents);
            job->prerequisites.clear();
            body = std::move(job->body);
            stale = std::move(job->stale);
            onCancelled = std::move(job->onCancelled);
        }
        job->cv.notify_all();
        // What the callables captured goes now, not with the last handle.
        body = nullptr;
        stale = nullptr;
        onCancelled = nullptr;

        for (const JobPtr& dep : dependents) {
            if (status != JobStatus::Succeeded)
                dep->prerequisiteFailed.store(true);
            if (dep->pending.fetch_sub(1) == 1)
                makeReady(dep, work);
        }
    }
}

void makeReady(const JobPtr& job, JobWorklist& work)
{
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->prerequisites.clear();
    }
    if (job->prerequisiteFailed.load() || job->cancelWanted()) {
        if (job->claim(JobStatus::Pending))
            work.emplace_back(job, JobStatus::Cancelled);
        return;
    }
    // Ready is published under the pool mutex, so a job can never become
    // Ready (and be claimed by a waiting thread) once its pool has closed.
    PoolCore& core = *job->pool;
    std::unique_lock<std::mutex> lock(core.mutex);
    if (core.closed) {
        lock.unlock();
        if (job->claim(JobStatus::Pending))
            work.emplace_back(job, JobStatus::Cancelled);
        return;
    }
    JobStatus expected = JobStatus::Pending;
    if (!job->status.compare_exchange_strong(expected, JobStatus::Ready))
        return;
    core.queues[priorityIndex(job->priority)].push_back(PoolTask{nullptr, job->name, job});
    lock.unlock();
    core.cv.notify_one();
    wakeWaiters(*job);
}

bool runClaimed(const JobPtr& job)
{
    JobStatus result = JobStatus::Succeeded;
    bool ran = false;
    if (job->cancelWanted()) {
        result = JobStatus::Cancelled;
    } else {
        bool stale = false;
        if (job->stale) {
            try {
                stale = job->stale();
            } catch (...) {
                KE_LOG(Job, Error, "stale() of '%s' threw; job treated as stale", job->name);
                stale = true;
            }
        }
        if (stale) {
            result = JobStatus::Cancelled;
        } else {
            ran = true;
            try {
                ProfileScope scope(job->name);
                job->body();
            } catch (const std::exception& e) {
                KE_LOG(Job, Error, "Job '%s' threw std::exception: %s", job->name, e.what());
                job->exception = std::current_exception();
                result = JobStatus::Failed;
            } catch (...) {
                KE_LOG(Job, Error, "Job '%s' threw a non-std exception", job->name);
                job->exception = std::current_exception();
                result = JobStatus::Failed;
            }
        }
    }
    finishOne(job, result);
    return ran;
}

std::vector<JobPtr> helpDependencies(JobState& job)
{
    std::vector<JobPtr> live;
    std::lock_guard<std::mutex> lock(job.mutex);
    live.reserve(job.prerequisites.size());
    for (const auto& weak : job.prerequisites)
        if (JobPtr p = weak.lock())
            live.push_back(std::move(p));
    return live;
}

namespace {

// One depth-first pass over the unfinished prerequisites of a Pending job:
// runs the first Ready one, or cancels the first one whose cancel is wanted.
// Returns whether it moved anything forward.
bool helpPrerequisites(JobState& job)
{
    std::vector<JobPtr> stack = helpDependencies(job);
    std::unordered_set<const JobState*> visited;
    while (!stack.empty()) {
        JobPtr p = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(p.get()).second)
            continue;
        const JobStatus s = p->status.load();
        if (s == JobStatus::Ready) {
            if (p->claim(JobStatus::Ready)) {
                runClaimed(p);
                return true;
            }
        } else if (s == JobStatus::Pending) {
            if (p->cancelWanted()) {
                if (p->claim(JobStatus::Pending)) {
                    finishOne(p, JobStatus::Cancelled);
                    return true;
                }
            } else {
                for (JobPtr& q : helpDependencies(*p))
                    stack.push_back(std::move(q));
            }
        }
    }
    return false;
}

} // namespace
} // namespace KE::detail

namespace KE {

void JobHandle::cancel() const
{
    if (!state_)
        return;
    state_->cancelRequested.store(true);
    if (state_->claim(JobStatus::Pending) || state_->claim(JobStatus::Ready))
        detail::finishOne(state_, JobStatus::Cancelled);
}

void JobHandle::wait() const
{
    if (!state_)
        return;
    detail::JobState& job = *state_;
    for (;;) {
        const JobStatus s = job.status.load();
        if (isFinished(s))
            break;
        if (s == JobStatus::Ready) {
            if (job.claim(JobStatus::Ready))
                detail::runClaimed(state_);
        } else if (s == JobStatus::Running) {
            std::unique_lock<std::mutex> lock(job.mutex);
            job.cv.wait(lock, [&] { return isFinished(job.status.load()); });
        } else if (job.cancelWanted()) {
            if (job.claim(JobStatus::Pending))
                detail::finishOne(state_, JobStatus::Cancelled);
        } else if (!detail::helpPrerequisites(job)) {
            std::unique_lock<std::mutex> lock(job.mutex);
            job.cv.wait_for(lock, std::chrono::milliseconds(1),
                            [&] { return job.status.load() != JobStatus::Pending; });
        }
    }
    if (job.status.load() == JobStatus::Failed && job.exception)
        std::rethrow_exception(job.exception);
}

} // namespace KE
