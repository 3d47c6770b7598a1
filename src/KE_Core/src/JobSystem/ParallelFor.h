#pragma once
// parallel_for — splits [0, count) into chunks that the calling thread and
// the global pool's workers take together. The caller always takes part, so
// it completes even from a worker and even when no queued chunk task runs.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <type_traits>

using ParallelForChunkFn = void (*)(void* user, size_t begin, size_t end);

struct ParallelForJob {
    ParallelForChunkFn chunkFn = nullptr;
    void* user = nullptr;
    size_t count = 0;
    size_t chunks = 0;
    std::atomic<size_t> nextChunk{0};
    std::atomic<size_t> chunksRemaining{0};
    std::atomic<bool> failed{false};
    std::exception_ptr exception;
    std::mutex mutex;
    std::condition_variable cv;
};

namespace KE::detail {

struct ParallelForPlan {
    size_t chunks = 0; // 1: everything runs on the caller
    size_t tasks = 0;  // chunk tasks queued on the pool
};
ParallelForPlan planParallelFor(size_t count, size_t minChunk, size_t workers);

// Runs the whole loop through `chunkFn`, which handles one index range.
void parallelForChunked(size_t count, ParallelForChunkFn chunkFn, void* user, const char* name,
                        size_t minChunk);

} // namespace KE::detail

// Takes chunks until none are left; records the first exception.
void parallel_for_run_chunks(ParallelForJob& job);
// Blocks until every chunk has ended, then rethrows the first exception.
void parallel_for_wait(ParallelForJob& job);

template <class F>
void parallel_for(size_t count, F&& fn, const char* name = "parallel_for", size_t minChunk = 1)
{
    using Fn = std::remove_reference_t<F>;
    ParallelForChunkFn chunk = [](void* user, size_t begin, size_t end) {
        Fn& f = *static_cast<Fn*>(user);
        for (size_t i = begin; i < end; ++i)
            f(i);
    };
    KE::detail::parallelForChunked(count, chunk, const_cast<void*>(static_cast<const void*>(&fn)), name,
                                   minChunk);
}
