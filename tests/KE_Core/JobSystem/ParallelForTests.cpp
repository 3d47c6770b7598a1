// parallel_for: chunk planning, chunk ranges, failure and use from workers.

#include "JobSystem/ParallelFor.h"
#include "JobSystem/ThreadPool.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using KE::detail::planParallelFor;
using ke::test::CaptureSink;
using ke::test::waitUntil;

TEST(ParallelFor, PlanSplitsByWorkersAndMinimumChunk)
{
    struct Case {
        size_t count, minChunk, workers, chunks, tasks;
    } cases[] = {
        {0, 1, 8, 0, 0},     {10, 8, 8, 1, 0},   {16, 8, 8, 2, 1},   {1000, 1, 8, 36, 8},
        {1000, 0, 8, 36, 8}, {1000, 1, 1, 8, 1}, {1000, 1, 0, 8, 1}, {3, 1, 8, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, min " << c.minChunk << ", " << c.workers);
        const auto plan = planParallelFor(c.count, c.minChunk, c.workers);
        EXPECT_EQ(plan.chunks, c.chunks);
        EXPECT_EQ(plan.tasks, c.tasks);
    }
}

TEST(ParallelFor, ChunksCoverTheRangeWithoutGaps)
{
    ParallelForJob job;
    std::vector<std::pair<size_t, size_t>> ranges;
    job.chunkFn = [](void* user, size_t b, size_t e) {
        static_cast<std::vector<std::pair<size_t, size_t>>*>(user)->emplace_back(b, e);
    };
    job.user = &ranges;
    job.count = 10;
    job.chunks = 3;
    job.chunksRemaining = 3;
    parallel_for_run_chunks(job);
    parallel_for_wait(job);
    EXPECT_EQ(ranges, (std::vector<std::pair<size_t, size_t>>{{0, 3}, {3, 6}, {6, 10}}));
}

TEST(ParallelFor, TooLittleWorkStaysOnTheCaller)
{
    const auto self = std::this_thread::get_id();
    std::vector<int> hits(10, 0);
    bool allOnCaller = true;
    parallel_for(
        hits.size(),
        [&](size_t i) {
            ++hits[i];
            allOnCaller = allOnCaller && std::this_thread::get_id() == self;
        },
        "Small", 8);
    EXPECT_EQ(hits, std::vector<int>(10, 1));
    EXPECT_TRUE(allOnCaller);
    EXPECT_EQ(globalPool().stats().priorities[0].completed, 0u);
}

TEST(ParallelFor, EveryIndexRunsOnceAndOneTaskPerWorkerIsQueued)
{
    ThreadPool& pool = globalPool();
    const auto plan = planParallelFor(1000, 1, pool.workerCount());
    std::unique_ptr<std::atomic<int>[]> hits(new std::atomic<int>[1000]);
    for (size_t i = 0; i < 1000; ++i)
        hits[i] = 0;
    parallel_for(
        1000, [&](size_t i) { hits[i].fetch_add(1); }, "Count", 1);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
    // Chunk tasks that found nothing left still finish; count them all.
    ASSERT_TRUE(waitUntil([&] { return pool.stats().priorities[0].completed >= plan.tasks; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pool.stats().priorities[0].completed, plan.tasks);
}

TEST(ParallelFor, ThrowingChunkSkipsLaterChunksAndRethrowsOnTheCaller)
{
    CaptureSink log;
    struct Probe {
        std::vector<size_t> calls;
    } probe;
    ParallelForJob job;
    job.chunkFn = [](void* user, size_t b, size_t) {
        static_cast<Probe*>(user)->calls.push_back(b);
        if (b == 2)
            throw std::runtime_error("chunk 2");
    };
    job.user = &probe;
    job.count = 8;
    job.chunks = 8;
    job.chunksRemaining = 8;
    parallel_for_run_chunks(job);
    EXPECT_EQ(job.chunksRemaining.load(), 0u);
    EXPECT_EQ(probe.calls, (std::vector<size_t>{0, 1, 2}));
    EXPECT_THROW(parallel_for_wait(job), std::runtime_error);
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "parallel_for body threw; rethrowing on the caller"), 1);
}

TEST(ParallelFor, CallerGetsTheExceptionOnlyAfterEveryChunkEnded)
{
    std::atomic<int> inside{0};
    try {
        parallel_for(
            4000,
            [&](size_t i) {
                inside.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                inside.fetch_sub(1);
                if (i == 1500)
                    throw std::out_of_range("index 1500");
            },
            "Throws", 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index 1500");
        EXPECT_EQ(inside.load(), 0);
    }
}

TEST(ParallelFor, CompletesFromTheOnlyWorkerOfAPool)
{
    ThreadPool pool(1);
    auto sum = pool.submit([] {
        std::atomic<size_t> total{0};
        parallel_for(
            1000, [&](size_t i) { total.fetch_add(i); }, "Nested", 1);
        return total.load();
    });
    ASSERT_EQ(sum.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "parallel_for deadlocked";
    EXPECT_EQ(sum.get(), 999u * 1000u / 2u);
}

TEST(ParallelFor, CompletesWhenEveryGlobalWorkerIsInsideOne)
{
    ThreadPool& pool = globalPool();
    const size_t workers = pool.workerCount();
    std::atomic<size_t> finished{0}, total{0};
    pool.enqueue(
        [&] {
            parallel_for(
                500, [&](size_t) { total.fetch_add(1); }, "Inner", 1);
            finished.fetch_add(1);
        },
        "Outer", KE::JobPriority::High, workers);
    ASSERT_TRUE(waitUntil([&] { return finished.load() == workers; }, std::chrono::seconds(30)));
    EXPECT_EQ(total.load(), 500 * workers);
}
