// Cancel tokens, job handles and the life of a scheduled job.

#include "JobSystem/CancelToken.h"
#include "JobSystem/ThreadPool.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using KE::CancelToken;
using KE::JobDesc;
using KE::JobHandle;
using KE::JobPriority;
using KE::JobStatus;
using ke::test::cancelledBeforeItsBody;
using ke::test::CaptureSink;
using ke::test::Gate;
using ke::test::RunCounter;

namespace {

JobDesc named(const char* name)
{
    JobDesc d;
    d.name = name;
    return d;
}

JobDesc after(std::vector<JobHandle> deps, std::atomic<int>* cancelledHook = nullptr)
{
    JobDesc d;
    d.dependsOn = std::move(deps);
    if (cancelledHook)
        d.onCancelled = [cancelledHook] { cancelledHook->fetch_add(1); };
    return d;
}

} // namespace

TEST(CancelToken, ChildSeesParentCancelButNotTheReverse)
{
    CancelToken parent = CancelToken::create();
    CancelToken child = parent.child();
    CancelToken grandchild = child.child();
    CancelToken sibling = parent.child();

    child.cancel();
    EXPECT_TRUE(child.cancelled());
    EXPECT_TRUE(grandchild.cancelled());
    EXPECT_FALSE(parent.cancelled());
    EXPECT_FALSE(sibling.cancelled());

    parent.cancel();
    EXPECT_TRUE(sibling.cancelled());
    CancelToken copy = sibling;
    EXPECT_TRUE(copy == sibling);
    EXPECT_FALSE(copy == parent);
}

TEST(CancelToken, EmptyTokenNeverCancelsAndMoveEmptiesTheSource)
{
    CancelToken empty;
    empty.cancel();
    EXPECT_FALSE(empty.cancellable());
    EXPECT_FALSE(empty.cancelled());
    EXPECT_TRUE(empty == CancelToken());

    CancelToken fresh = empty.child();
    EXPECT_TRUE(fresh.cancellable());
    fresh.cancel();
    EXPECT_TRUE(fresh.cancelled());

    CancelToken moved = std::move(fresh);
    EXPECT_TRUE(moved.cancelled());
    EXPECT_FALSE(fresh.cancellable()); // NOLINT(bugprone-use-after-move)
}

TEST(JobHandle, EmptyHandleReportsSucceededAndReturnsAtOnce)
{
    JobHandle h;
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(h.status(), JobStatus::Succeeded);
    EXPECT_TRUE(h.finished());
    h.cancel();
    h.wait();
}

TEST(Job, CancelledTokenStopsJobBeforeItsBodyAndRunsTheHookOnce)
{
    ThreadPool pool(1);
    // Cancelled before scheduling (cancelled when made ready) and while queued
    // behind a busy worker (cancelled when claimed).
    for (bool beforeSchedule : {true, false}) {
        SCOPED_TRACE(beforeSchedule ? "before schedule" : "while queued");
        Gate gate;
        JobHandle blocker = pool.scheduleFn(gate.waiter(), {});
        CancelToken token = CancelToken::create();
        if (beforeSchedule)
            token.cancel();
        RunCounter counter;
        JobDesc d = counter.hooked();
        d.cancel = token;
        JobHandle job = pool.scheduleFn(counter.body(), std::move(d));
        token.cancel();
        gate.open();
        job.wait();
        blocker.wait();
        EXPECT_TRUE(cancelledBeforeItsBody(job, counter));
    }
}

TEST(Job, CancelWhileRunningLetsTheBodyFinish)
{
    ThreadPool pool(1);
    Gate started, release;
    std::atomic<int> hook{0};
    JobDesc d;
    d.onCancelled = [&] { hook.fetch_add(1); };
    JobHandle job = pool.scheduleFn(
        [&] {
            started.open();
            release.wait();
        },
        std::move(d));
    started.wait();
    job.cancel();
    EXPECT_EQ(job.status(), JobStatus::Running);
    release.open();
    job.wait();
    EXPECT_EQ(job.status(), JobStatus::Succeeded);
    EXPECT_EQ(hook.load(), 0);
}

TEST(Job, FailedPrerequisiteCancelsDependentsTransitively)
{
    CaptureSink log;
    ThreadPool pool(2);
    Gate gate;
    JobHandle first = pool.scheduleFn(gate.waiter(), {});
    JobDesc failing = after({first});
    failing.name = "Failing";
    JobHandle a = pool.scheduleFn([] { throw std::runtime_error("disk gone"); }, std::move(failing));
    std::atomic<int> bodies{0}, hookB{0}, hookC{0};
    JobHandle b = pool.scheduleFn([&] { bodies.fetch_add(1); }, after({a}, &hookB));
    JobHandle c = pool.scheduleFn([&] { bodies.fetch_add(1); }, after({b}, &hookC));
    EXPECT_EQ(c.status(), JobStatus::Pending);

    gate.open();
    c.wait(); // a cancelled job does not throw
    EXPECT_THROW(a.wait(), std::runtime_error);
    EXPECT_EQ(a.status(), JobStatus::Failed);
    EXPECT_EQ(b.status(), JobStatus::Cancelled);
    EXPECT_EQ(c.status(), JobStatus::Cancelled);
    EXPECT_EQ(bodies.load(), 0);
    EXPECT_EQ(hookB.load(), 1);
    EXPECT_EQ(hookC.load(), 1);
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "Job 'Failing' threw std::exception: disk gone"), 1);

    const ThreadPool::Stats s = pool.stats();
    EXPECT_EQ(s.priorities[1].failed, 1u);
    EXPECT_EQ(s.priorities[1].cancelled, 2u);
}

TEST(Job, PrerequisiteFinishedAtScheduleTime)
{
    ThreadPool pool(2);
    JobHandle ok = pool.scheduleFn([] {}, {});
    JobHandle bad = pool.scheduleFn([] { throw 7; }, {});
    ok.wait();
    EXPECT_THROW(bad.wait(), int);

    std::atomic<int> ran{0}, hook{0};
    JobHandle afterOk = pool.scheduleFn([&] { ran.fetch_add(1); }, after({ok, JobHandle()}));
    JobHandle afterBad = pool.scheduleFn([&] { ran.fetch_add(10); }, after({bad}, &hook));
    // Cancelled synchronously, before scheduleFn returned.
    EXPECT_EQ(afterBad.status(), JobStatus::Cancelled);
    EXPECT_EQ(hook.load(), 1);
    afterOk.wait();
    EXPECT_EQ(afterOk.status(), JobStatus::Succeeded);
    EXPECT_EQ(ran.load(), 1);
}

TEST(Job, WaitRethrowsTheBodysExceptionEveryTime)
{
    CaptureSink log;
    ThreadPool pool(1);
    JobHandle stdJob = pool.scheduleFn([] { throw std::logic_error("bad state"); }, named("Std"));
    JobHandle other = pool.scheduleFn([] { throw 42; }, named("Other"));
    for (int i = 0; i < 2; ++i) {
        try {
            stdJob.wait();
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "bad state");
        }
        EXPECT_THROW(other.wait(), int);
    }
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "Job 'Std' threw std::exception: bad state"), 1);
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "Job 'Other' threw a non-std exception"), 1);
}

TEST(Job, StalePredicateCancelsAndAThrowingOneCountsAsStale)
{
    CaptureSink log;
    ThreadPool pool(1);
    struct Case {
        std::function<bool()> stale;
        JobStatus expected;
        int bodyRuns;
    } cases[] = {
        {[] { return false; }, JobStatus::Succeeded, 1},
        {[] { return true; }, JobStatus::Cancelled, 0},
        {[]() -> bool { throw std::runtime_error("x"); }, JobStatus::Cancelled, 0},
    };
    for (const Case& c : cases) {
        std::atomic<int> ran{0};
        JobDesc d = named("Loader");
        d.stale = c.stale;
        JobHandle job = pool.scheduleFn([&] { ran.fetch_add(1); }, std::move(d));
        job.wait();
        EXPECT_EQ(job.status(), c.expected);
        EXPECT_EQ(ran.load(), c.bodyRuns);
    }
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "stale() of 'Loader' threw; job treated as stale"), 1);
}

TEST(Job, CancelPendingJobRunsHookEvenWhenItThrowsAndCancelsDependents)
{
    CaptureSink log;
    ThreadPool pool(1);
    Gate gate;
    JobHandle first = pool.scheduleFn(gate.waiter(), {});
    JobDesc d = after({first});
    d.name = "Pending";
    d.onCancelled = [] { throw std::runtime_error("hook"); };
    JobHandle pending = pool.scheduleFn([] {}, std::move(d));
    std::atomic<int> hook{0};
    JobHandle dependent = pool.scheduleFn([] {}, after({pending}, &hook));

    pending.cancel();
    EXPECT_EQ(pending.status(), JobStatus::Cancelled);
    EXPECT_EQ(dependent.status(), JobStatus::Cancelled);
    EXPECT_EQ(hook.load(), 1);
    EXPECT_EQ(log.countExact(KE::LogLevel::Error, "onCancelled of 'Pending' threw; ignored"), 1);
    gate.open();
    first.wait();
    EXPECT_EQ(first.status(), JobStatus::Succeeded);
}

TEST(Job, FinishingReleasesWhatTheCallablesCaptured)
{
    ThreadPool pool(1);
    auto payload = std::make_shared<int>(5);
    std::weak_ptr<int> watch = payload;
    JobDesc d;
    d.stale = [payload] { return false; };
    JobHandle job = pool.scheduleFn([p = std::move(payload)] { (void)*p; }, std::move(d));
    job.wait();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(job.valid());
}

// A wait on the only worker must run the awaited work itself: the job behind
// it in the queue, and the prerequisites of a Pending job.
TEST(Job, WaitOnTheOnlyWorkerRunsQueuedJobsOnTheWaitingThread)
{
    ThreadPool pool(1);
    auto outcome = pool.submit([&pool] {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id ranOn[3];
        JobHandle direct = pool.scheduleFn([&] { ranOn[0] = std::this_thread::get_id(); }, {});
        JobHandle pre = pool.scheduleFn([&] { ranOn[1] = std::this_thread::get_id(); }, {});
        JobHandle chained = pool.scheduleFn([&] { ranOn[2] = std::this_thread::get_id(); }, after({pre}));
        direct.wait();
        chained.wait();
        for (const std::thread::id& id : ranOn)
            EXPECT_EQ(id, self);
        return chained.status() == JobStatus::Succeeded && pre.finished();
    });
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "wait deadlocked";
    EXPECT_TRUE(outcome.get());
}
