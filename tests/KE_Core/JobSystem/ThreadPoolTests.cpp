// Thread pool: caps, priorities, the three ways in, statistics and shutdown.

#include "JobSystem/ThreadPool.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

using KE::JobDesc;
using KE::JobHandle;
using KE::JobPriority;
using KE::JobStatus;
using ke::test::cancelledBeforeItsBody;
using ke::test::CaptureSink;
using ke::test::Gate;
using ke::test::RunCounter;
using ke::test::waitUntil;

TEST(ThreadPool, DefaultCapsFollowTheWorkerCount)
{
    struct Case {
        size_t workers, high, normal, low;
    } cases[] = {{1, 1, 1, 1}, {3, 3, 3, 1}, {4, 4, 4, 2}, {8, 8, 8, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workers);
        CaptureSink log;
        ThreadPool pool(c.workers);
        EXPECT_EQ(pool.concurrencyLimit(JobPriority::High), c.high);
        EXPECT_EQ(pool.concurrencyLimit(JobPriority::Normal), c.normal);
        EXPECT_EQ(pool.concurrencyLimit(JobPriority::Low), c.low);
        EXPECT_EQ(pool.stats().workers, c.workers);
        EXPECT_EQ(log.countExact(KE::LogLevel::Info,
                                 "ThreadPool starting with " + std::to_string(c.workers) + " worker(s)"),
                  1);
    }
}

TEST(ThreadPool, SetConcurrencyLimitNeverGoesBelowOne)
{
    ThreadPool pool(2);
    for (auto [asked, cap] : {std::pair<size_t, size_t>{0, 1}, {1, 1}, {5, 5}}) {
        pool.setConcurrencyLimit(JobPriority::Low, asked);
        EXPECT_EQ(pool.concurrencyLimit(JobPriority::Low), cap);
        EXPECT_EQ(pool.stats().priorities[2].cap, cap);
    }
}

TEST(ThreadPool, LowCapLimitsConcurrentLowTasks)
{
    ThreadPool pool(8);
    pool.setConcurrencyLimit(JobPriority::Low, 2);
    std::atomic<int> running{0}, peak{0}, done{0};
    pool.enqueue(
        [&] {
            const int now = running.fetch_add(1) + 1;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            running.fetch_sub(1);
            done.fetch_add(1);
        },
        "LowTask", JobPriority::Low, 8);
    // High work still gets the other workers while Low is capped.
    auto high = pool.submit([] { return 1; }, "High", JobPriority::High);
    EXPECT_EQ(high.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_TRUE(waitUntil([&] { return done.load() == 8; }));
    EXPECT_LE(peak.load(), 2);
    EXPECT_GE(peak.load(), 1);
}

TEST(ThreadPool, WorkersServeHighThenNormalThenLow)
{
    ThreadPool pool(1);
    Gate gate;
    pool.enqueue(gate.waiter(), "Gate", JobPriority::High);
    ASSERT_TRUE(waitUntil([&] { return pool.stats().priorities[0].running == 1; }));

    std::mutex m;
    std::vector<int> order;
    auto record = [&](int p) {
        return [&, p] {
            std::lock_guard<std::mutex> lock(m);
            order.push_back(p);
        };
    };
    pool.enqueue(record(2), "L", JobPriority::Low);
    pool.enqueue(record(1), "N", JobPriority::Normal);
    pool.enqueue(record(0), "H", JobPriority::High);
    EXPECT_EQ(pool.queuedCount(JobPriority::High), 1u);
    EXPECT_EQ(pool.queuedCount(JobPriority::Normal), 1u);
    EXPECT_EQ(pool.queuedCount(JobPriority::Low), 1u);
    gate.open();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(ThreadPool, EnqueueQueuesCountCopiesAndNothingForZero)
{
    ThreadPool pool(2);
    std::atomic<int> ran{0};
    pool.enqueue([&] { ran.fetch_add(1); }, "Zero", JobPriority::Normal, 0);
    EXPECT_EQ(pool.queuedCount(JobPriority::Normal), 0u);
    pool.enqueue([&] { ran.fetch_add(1); }, "Five", JobPriority::Normal, 5);
    ASSERT_TRUE(waitUntil([&] { return pool.stats().priorities[1].completed == 5; }));
    EXPECT_EQ(ran.load(), 5);
}

TEST(ThreadPool, SubmitDeliversResultsAndExceptionsThroughTheFuture)
{
    CaptureSink log;
    ThreadPool pool(2);
    auto value = pool.submit([] { return 6 * 7; }, "Answer");
    auto failing = pool.submit([]() -> int { throw std::runtime_error("nope"); }, "Fails");
    EXPECT_EQ(value.get(), 42);
    EXPECT_THROW(failing.get(), std::runtime_error);
    // The exception went to the future, not to the worker's error log.
    EXPECT_FALSE(log.waitFor("Job threw", std::chrono::milliseconds(50)));
}

TEST(ThreadPool, StatsCountCompletedJobsAndBusyTime)
{
    ThreadPool pool(1);
    JobDesc d;
    d.priority = JobPriority::Low;
    JobHandle job = pool.scheduleFn([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, d);
    // Polled rather than waited for: a waiting thread would run the job
    // itself, and only workers count what they run.
    ASSERT_TRUE(waitUntil([&] { return job.finished(); }));
    ASSERT_TRUE(waitUntil([&] { return pool.stats().priorities[2].completed >= 1; }));
    const ThreadPool::PriorityStats low = pool.stats().priorities[2];
    EXPECT_EQ(low.completed, 1u);
    EXPECT_GT(low.busyNs, 0u);
    EXPECT_EQ(low.failed, 0u);
    EXPECT_EQ(low.queued, 0u);
}

TEST(ThreadPool, ShutdownWarnsAboutQueuedTasksAndStillRunsThem)
{
    CaptureSink log;
    std::atomic<int> ran{0};
    {
        ThreadPool pool(1);
        // The first task holds the only worker until the pool has begun to
        // shut down, so three tasks are still queued at that moment.
        pool.enqueue([&] {
            log.waitFor("ThreadPool shutting down");
            ran.fetch_add(1);
        });
        ASSERT_TRUE(waitUntil([&] { return pool.stats().priorities[1].running == 1; }));
        pool.enqueue([&] { ran.fetch_add(1); }, "Later", JobPriority::Normal, 3);
    }
    EXPECT_EQ(ran.load(), 4);
    EXPECT_EQ(
        log.countExact(KE::LogLevel::Warning, "ThreadPool shutting down with 3 queued task(s) still pending"),
        1);
    EXPECT_EQ(log.countExact(KE::LogLevel::Info, "ThreadPool stopped"), 1);
}

TEST(ThreadPool, ShutdownWithoutWorkersCancelsJobsAndDropsFunctions)
{
    std::atomic<int> bodies{0}, hooks{0};
    JobHandle job, dependent;
    {
        ThreadPool pool(0);
        JobDesc d;
        d.onCancelled = [&] { hooks.fetch_add(1); };
        job = pool.scheduleFn([&] { bodies.fetch_add(1); }, d);
        JobDesc after;
        after.dependsOn = {job};
        after.onCancelled = [&] { hooks.fetch_add(1); };
        dependent = pool.scheduleFn([&] { bodies.fetch_add(1); }, after);
        pool.enqueue([&] { bodies.fetch_add(1); });
        EXPECT_EQ(job.status(), JobStatus::Ready);
    }
    EXPECT_EQ(job.status(), JobStatus::Cancelled);
    EXPECT_EQ(dependent.status(), JobStatus::Cancelled);
    EXPECT_EQ(hooks.load(), 2);
    EXPECT_EQ(bodies.load(), 0);
}

TEST(ThreadPool, JobBecomingReadyAfterItsPoolClosedIsCancelled)
{
    ThreadPool other(1);
    Gate gate;
    JobHandle blocker = other.scheduleFn(gate.waiter(), {});
    RunCounter counter;
    JobHandle job;
    {
        ThreadPool pool(1);
        JobDesc d = counter.hooked();
        d.dependsOn = {blocker};
        job = pool.scheduleFn(counter.body(), d);
        EXPECT_EQ(job.status(), JobStatus::Pending);
    }
    EXPECT_EQ(job.status(), JobStatus::Pending);
    gate.open();
    blocker.wait();
    job.wait();
    EXPECT_TRUE(cancelledBeforeItsBody(job, counter));
}

TEST(ThreadPool, WorkersAreNamedAndPlainTaskExceptionsAreLogged)
{
    CaptureSink log;
    ThreadPool pool(1);
    auto name = pool.submit([] { return std::string(KE::Log::threadName()); });
    EXPECT_EQ(name.get(), "Worker-0");
    pool.enqueue([] { throw std::runtime_error("escaped"); });
    pool.enqueue([] { throw 3; });
    EXPECT_TRUE(log.waitFor("Job threw a non-std exception"));
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "Job threw std::exception: escaped"), 1);
    // The worker goes on after a logged exception.
    EXPECT_EQ(pool.submit([] { return 5; }).get(), 5);
}
