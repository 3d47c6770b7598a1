#pragma once
// Jobs scheduled on a thread pool: the shared job record, its statuses and
// KE::JobHandle, through which an owner reads, cancels and waits for a job.

#include "JobSystem/CancelToken.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace KE {

enum class JobPriority : uint8_t { High = 0, Normal = 1, Low = 2 };
inline constexpr int kJobPriorityCount = 3;

enum class JobStatus : uint8_t {
    Pending = 0,
    Ready = 1,
    Running = 2,
    Succeeded = 3,
    Failed = 4,
    Cancelled = 5
};

inline bool isFinished(JobStatus s)
{
    return s == JobStatus::Succeeded || s == JobStatus::Failed || s == JobStatus::Cancelled;
}

namespace detail {

struct PoolCore;

struct JobState {
    std::function<void()> body;
    std::function<bool()> stale;
    std::function<void()> onCancelled;
    CancelToken cancel;
    const char* name = "Job::Execute";
    JobPriority priority = JobPriority::Normal;
    std::shared_ptr<PoolCore> pool;
    std::atomic<JobStatus> status{JobStatus::Pending};
    std::atomic<int32_t> pending{1};
    std::atomic<bool> prerequisiteFailed{false};
    std::atomic<bool> cancelRequested{false};
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::shared_ptr<JobState>> dependents;
    std::vector<std::weak_ptr<JobState>> prerequisites;
    std::exception_ptr exception;

    // Claiming: the one thread whose compare-exchange to Running wins owns the job.
    bool claim(JobStatus from);
    bool cancelWanted() const { return cancelRequested.load() || cancel.cancelled(); }
};

using JobPtr = std::shared_ptr<JobState>;
using JobWorklist = std::vector<std::pair<JobPtr, JobStatus>>;

// Finishes every (job, final status) pair, including dependents it cancels.
void finishJobs(JobWorklist& work);
// The job's prerequisites are done: queue it, or append it cancelled to `work`.
void makeReady(const JobPtr& job, JobWorklist& work);
// Runs a job this thread claimed and finishes it; returns whether the body ran.
bool runClaimed(const JobPtr& job);
// The job's prerequisites that are still alive, for a waiting thread to help.
std::vector<JobPtr> helpDependencies(JobState& job);

} // namespace detail

class JobHandle {
public:
    JobHandle() = default;
    explicit JobHandle(detail::JobPtr state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    JobStatus status() const { return state_ ? state_->status.load() : JobStatus::Succeeded; }
    bool finished() const { return isFinished(status()); }
    // Stops a job that has not started; a running body runs to its end.
    void cancel() const;
    // Returns once the job is finished, running ready work on this thread
    // meanwhile; rethrows the body's exception when the job Failed.
    void wait() const;

    const detail::JobPtr& state() const { return state_; }

private:
    detail::JobPtr state_;
};

} // namespace KE
