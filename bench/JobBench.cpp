// Job system costs: per-task overhead of the three ways into a pool, and how
// a fixed CPU workload scales over pools of 1 to 16 workers and parallel_for.

#include "JobSystem/ParallelFor.h"
#include "JobSystem/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kBatch = 1024;
constexpr size_t kItems = size_t(1) << 15;
constexpr size_t kChunk = 256;

// Roughly a microsecond of integer work per item, kept alive through `out`.
void work(size_t i, uint64_t* out)
{
    uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
    for (int r = 0; r < 200; ++r)
        x ^= (x << 13) ^ (x >> 7) ^ (x << 17) ^ static_cast<uint64_t>(r);
    out[i] = x;
}

// Counts down and lets one thread wait for zero.
class Countdown {
public:
    explicit Countdown(size_t n) : left_(n) {}
    // Under the lock throughout, so the waiter cannot return (and destroy
    // this) while the last done() is still inside it.
    void done()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (--left_ == 0)
            cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return left_ == 0; });
    }

private:
    size_t left_;
    std::mutex m_;
    std::condition_variable cv_;
};

void BM_EnqueueEmpty(benchmark::State& state)
{
    ThreadPool pool(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Countdown left(kBatch);
        for (size_t i = 0; i < kBatch; ++i)
            pool.enqueue([&left] { left.done(); }, "Empty");
        left.wait();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EnqueueEmpty)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

void BM_SubmitEmpty(benchmark::State& state)
{
    ThreadPool pool(static_cast<size_t>(state.range(0)));
    std::vector<std::future<void>> futures(kBatch);
    for (auto _ : state) {
        for (auto& f : futures)
            f = pool.submit([] {}, "Empty");
        for (auto& f : futures)
            f.get();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SubmitEmpty)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

void BM_ScheduleFnWaitEmpty(benchmark::State& state)
{
    ThreadPool pool(static_cast<size_t>(state.range(0)));
    std::vector<KE::JobHandle> jobs(kBatch);
    KE::JobDesc desc;
    desc.name = "Empty";
    for (auto _ : state) {
        for (auto& j : jobs)
            j = pool.scheduleFn([] {}, desc);
        for (auto& j : jobs)
            j.wait();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ScheduleFnWaitEmpty)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

void BM_WorkloadSerial(benchmark::State& state)
{
    std::vector<uint64_t> out(kItems);
    for (auto _ : state) {
        for (size_t i = 0; i < kItems; ++i)
            work(i, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_WorkloadSerial)->UseRealTime();

// The workload in chunks on a pool of N workers; the caller only waits.
void BM_WorkloadPool(benchmark::State& state)
{
    ThreadPool pool(static_cast<size_t>(state.range(0)));
    std::vector<uint64_t> out(kItems);
    const size_t chunks = kItems / kChunk;
    struct Run {
        explicit Run(size_t n) : left(n) {}
        std::atomic<size_t> next{0};
        Countdown left;
    };
    for (auto _ : state) {
        // Shared: queued tasks may still look for a chunk after the wait ends.
        auto run = std::make_shared<Run>(chunks);
        uint64_t* dst = out.data();
        pool.enqueue(
            [run, chunks, dst] {
                for (size_t c; (c = run->next.fetch_add(1)) < chunks; run->left.done())
                    for (size_t i = c * kChunk; i < (c + 1) * kChunk; ++i)
                        work(i, dst);
            },
            "Chunks", KE::JobPriority::High, pool.workerCount());
        run->left.wait();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_WorkloadPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime();

// parallel_for over the global pool (one worker per hardware thread), the
// caller taking chunks too.
void BM_WorkloadParallelFor(benchmark::State& state)
{
    std::vector<uint64_t> out(kItems);
    globalPool();
    for (auto _ : state) {
        parallel_for(
            kItems, [&](size_t i) { work(i, out.data()); }, "Workload", 64);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_WorkloadParallelFor)->UseRealTime();

} // namespace
