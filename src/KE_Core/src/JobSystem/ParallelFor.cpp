#include "JobSystem/ParallelFor.h"

#include "Diagnostics/Log.h"
#include "JobSystem/ThreadPool.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace KE::detail {

ParallelForPlan planParallelFor(size_t count, size_t minChunk, size_t workers)
{
    if (count == 0)
        return {0, 0};
    const size_t grain = std::max<size_t>(minChunk, 1);
    if (count / grain <= 1)
        return {1, 0};
    const size_t w = std::max<size_t>(workers, 1);
    const size_t chunks = std::min(4 * w + 4, count / grain);
    return {chunks, std::min(chunks - 1, w)};
}

void parallelForChunked(size_t count, ParallelForChunkFn chunkFn, void* user, const char* name,
                        size_t minChunk)
{
    ThreadPool& pool = globalPool();
    const ParallelForPlan plan = planParallelFor(count, minChunk, pool.workerCount());
    if (plan.chunks == 0)
        return;
    if (plan.chunks == 1) {
        chunkFn(user, 0, count);
        return;
    }

    auto job = std::make_shared<ParallelForJob>();
    job->chunkFn = chunkFn;
    job->user = user;
    job->count = count;
    job->chunks = plan.chunks;
    job->chunksRemaining.store(plan.chunks);
    if (plan.tasks > 0)
        pool.enqueue([job] { parallel_for_run_chunks(*job); }, name, KE::JobPriority::High, plan.tasks);
    parallel_for_run_chunks(*job);
    parallel_for_wait(*job);
}

} // namespace KE::detail

void parallel_for_run_chunks(ParallelForJob& job)
{
    for (;;) {
        const size_t i = job.nextChunk.fetch_add(1);
        if (i >= job.chunks)
            return;
        if (!job.failed.load()) {
            const size_t begin = i * job.count / job.chunks;
            const size_t end = (i + 1) * job.count / job.chunks;
            try {
                job.chunkFn(job.user, begin, end);
            } catch (...) {
                KE_LOG(Job, Error, "parallel_for body threw; rethrowing on the caller");
                bool expected = false;
                if (job.failed.compare_exchange_strong(expected, true))
                    job.exception = std::current_exception();
            }
        }
        if (job.chunksRemaining.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.cv.notify_all();
        }
    }
}

void parallel_for_wait(ParallelForJob& job)
{
    for (int i = 0; i < 64 && job.chunksRemaining.load() != 0; ++i)
        std::this_thread::yield();
    if (job.chunksRemaining.load() != 0) {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.cv.wait(lock, [&] { return job.chunksRemaining.load() == 0; });
    }
    if (job.exception)
        std::rethrow_exception(job.exception);
}
