// The load jobs on their own: requesters and interests, chunked reads with
// cancellation between chunks, exactly one result per job whatever happens
// (a throwing body, a job cancelled before it ran, a pool shut down with the
// job queued), and the remote fetch completion.

#include "ContentManagerAsyncTestSupport.h"

#include "ContentManager/AsyncLoadJobs.h"
#include "ContentManager/KAssetReader.h"

namespace {

using namespace KE::AsyncLoad;
using ke::test::AsyncContentTest;
using ke::test::GatedPool;
using ke::test::pollUntil;

TEST(AsyncLoadInterestTest, StaleOnlyWhenEveryTokenOfAWithdrawableInterestIsCancelled)
{
    const KE::CancelToken a = KE::CancelToken::create();
    const KE::CancelToken b = KE::CancelToken::create();

    LoadInterest none;
    EXPECT_FALSE(none.stale()); // holds no token

    LoadInterest two;
    two.join(LoadRequester::from({KE::JobPriority::Normal, a}));
    two.join(LoadRequester::from({KE::JobPriority::Low, b}));
    two.join(LoadRequester::from({KE::JobPriority::Low, a})); // the same cancel state joins once
    EXPECT_EQ(two.snapshot().tokens.size(), 2u);
    EXPECT_EQ(two.snapshot().priority, KE::JobPriority::Normal);
    a.cancel();
    EXPECT_FALSE(two.stale());
    b.cancel();
    EXPECT_TRUE(two.stale());

    // Joining drops the cancelled tokens; an empty token makes it unconditional.
    const KE::CancelToken c = KE::CancelToken::create();
    two.join(LoadRequester::from({KE::JobPriority::Low, c}));
    EXPECT_EQ(two.snapshot().tokens, std::vector<KE::CancelToken>{c});
    two.join(LoadRequester::from({KE::JobPriority::High, KE::CancelToken{}}));
    c.cancel();
    EXPECT_FALSE(two.stale());
    EXPECT_TRUE(two.snapshot().unconditional);
    EXPECT_EQ(two.snapshot().priority, KE::JobPriority::High);

    const LoadRequester defaults = LoadRequester::from(KE::AsyncLoadOptions{});
    EXPECT_TRUE(defaults.unconditional);
    EXPECT_TRUE(defaults.tokens.empty());
    EXPECT_EQ(defaults.priority, KE::JobPriority::Low);
}

TEST(AsyncLoadInterestTest, InFlightKeysOfIds)
{
    EXPECT_EQ(uuidCoalesceKey(kPakKeyPrefix, KE::UUID{1, 18446744073709551615ull}),
              "pak://1-18446744073709551615");
    EXPECT_EQ(uuidCoalesceKey(kRemoteKeyPrefix, KE::UUID{0, 42}), "remote://0-42");
}

class AsyncJobTest : public AsyncContentTest {
protected:
    // Reads the file as a path job would, with an interest whose only token is
    // already cancelled.
    AsyncResult readWithdrawn(const std::filesystem::path& file, AsyncProgress* progress = nullptr)
    {
        const KE::CancelToken token = KE::CancelToken::create();
        token.cancel();
        PathLoadJob job;
        job.interest = std::make_shared<LoadInterest>();
        job.interest->join(LoadRequester::from({KE::JobPriority::Low, token}));
        if (progress)
            job.progress = std::shared_ptr<AsyncProgress>(progress, [](AsyncProgress*) {});
        AsyncResult result;
        result.filePath = file.string();
        readPathLoad(job, result);
        return result;
    }
};

TEST_F(AsyncJobTest, AWithdrawnReadStopsOnlyBetweenChunks)
{
    const uint64_t chunk = kReadChunkBytes;
    ke::test::writeBytes(tmp / "exact.bin", std::vector<uint8_t>(chunk, 7));
    ke::test::writeBytes(tmp / "over.bin", std::vector<uint8_t>(chunk + 1, 7));

    AsyncProgress progress;
    const AsyncResult exact = readWithdrawn(tmp / "exact.bin", &progress);
    EXPECT_FALSE(exact.cancelled); // one chunk: never asked once started
    EXPECT_FALSE(exact.failed);
    EXPECT_EQ(exact.bytes.size(), chunk); // not a container: the bytes travel
    EXPECT_EQ(exact.reader, nullptr);
    EXPECT_EQ(progress.bytesTotal.load(), chunk);
    EXPECT_EQ(progress.bytesDone.load(), chunk);

    const AsyncResult over = readWithdrawn(tmp / "over.bin");
    EXPECT_TRUE(over.cancelled);
    EXPECT_FALSE(over.failed);
    EXPECT_TRUE(over.bytes.empty());
}

TEST_F(AsyncJobTest, WhatAReadGivesForEachKindOfFile)
{
    addTheme("a.kasset");
    ke::test::writeBytes(tmp / "empty.bin", {});
    std::filesystem::create_directories(tmp / "folder");
    struct Case {
        std::filesystem::path file;
        bool failed;
        bool reader;
    };
    for (const Case& c : std::vector<Case>{{contentDir() / "a.kasset", false, true},
                                           {tmp / "empty.bin", true, false},
                                           {tmp / "missing.bin", true, false},
                                           {tmp / "folder", true, false}}) {
        PathLoadJob job;
        AsyncResult r;
        r.filePath = c.file.string();
        readPathLoad(job, r);
        EXPECT_EQ(r.failed, c.failed) << c.file;
        EXPECT_EQ(r.reader != nullptr, c.reader) << c.file;
        EXPECT_FALSE(r.cancelled) << c.file;
        if (r.reader) {
            EXPECT_TRUE(r.bytes.empty()) << "the reader holds the chunks; the bytes are freed";
            EXPECT_EQ(r.reader->header.assetType, static_cast<uint16_t>(KE::AssetType::Theme));
        }
    }
}

TEST_F(AsyncJobTest, AThrowingBodyStillDeliversOneFailedResult)
{
    const std::vector<std::function<void(AsyncResult&)>> bodies = {
        [](AsyncResult& r) {
            r.bytes = {1, 2, 3};
            throw std::runtime_error("disk on fire");
        },
        [](AsyncResult&) { throw 42; },
    };
    for (const auto& body : bodies) {
        AsyncSink sink;
        int called = 0;
        AsyncResult start;
        start.path = "a.kasset";
        start.filePath = "/x/a.kasset";
        start.onLoaded = [&called](KE::UUID) { ++called; };
        deliverGuarded(sink, std::move(start), body, kPathJobName);
        ASSERT_EQ(sink.size(), 1u);
        AsyncResult r;
        ASSERT_TRUE(sink.takeFront(r));
        EXPECT_TRUE(r.failed);
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_EQ(r.path, "a.kasset");
        EXPECT_EQ(r.filePath, "/x/a.kasset");
        ASSERT_TRUE(r.onLoaded); // carried uncalled to the main thread
        EXPECT_EQ(called, 0);
    }
    EXPECT_EQ(capture.count(KE::Log::Cat::Asset, KE::LogLevel::Error, "Job 'AssetLoad' for 'a.kasset' threw"),
              2);
}

TEST_F(AsyncJobTest, AJobCancelledBeforeItRanReportsItsPathsAndNothingElse)
{
    GatedPool gated;
    auto sink = std::make_shared<AsyncSink>();
    const KE::CancelToken token = KE::CancelToken::create();
    PathLoadJob job;
    job.path = "a.kasset";
    job.filePath = (contentDir() / "a.kasset").string();
    job.sink = sink;
    job.interest = std::make_shared<LoadInterest>();
    job.interest->join(LoadRequester::from({KE::JobPriority::Low, token}));
    job.progress = std::make_shared<AsyncProgress>();
    addTheme("a.kasset");
    schedulePathLoad(gated.pool, std::move(job), KE::JobPriority::Low);
    token.cancel();
    gated.drain();

    ASSERT_EQ(sink->size(), 1u);
    AsyncResult r;
    ASSERT_TRUE(sink->takeFront(r));
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.path, "a.kasset");
    EXPECT_EQ(r.filePath, (contentDir() / "a.kasset").string());
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(r.reader, nullptr);
}

TEST_F(AsyncJobTest, APoolShutDownWithTheLoadQueuedEndsTheRequestOnce)
{
    const KE::UUID id = addTheme("a.kasset");
    {
        ThreadPool idle(0); // no worker ever takes the job
        cm.setLoadJobPool(&idle);
        cm.loadAssetAsync("a.kasset", log.callback(1));
        cm.loadAssetAsync("a.kasset", log.callback(2));
        cm.setLoadJobPool(nullptr);
    } // the pool cancels what it still holds
    cm.pollAsyncResults(SIZE_MAX);
    EXPECT_TRUE(log.idOf(1).isNull());
    EXPECT_TRUE(log.idOf(2).isNull());
    EXPECT_EQ(cm.asyncFailed, 1u);
    EXPECT_EQ(cm.asyncRelaunched, 0u);
    EXPECT_FALSE(cm.isAsyncPending("a.kasset"));

    // Nothing is left behind: the next request loads on the global pool.
    cm.loadAssetAsync("a.kasset", log.callback(3));
    ASSERT_TRUE(pollUntil(cm, [&] { return log.count(3) == 1; }));
    EXPECT_EQ(log.idOf(3), id);
}

TEST(AsyncRemoteCompletionTest, CountsTheFirstCallOnlyAndReportsAFetchThatNeverAnswers)
{
    auto sink = std::make_shared<RemoteReadySink>();
    const KE::UUID id{5, 6};
    std::function<void(bool)> done = makeRemoteCompletion(sink, id, "r.kasset", "remote://5-6", nullptr);
    std::function<void(bool)> copy = done;
    std::thread([copy] { copy(true); }).join();
    done(false);
    ASSERT_EQ(sink->ready.size(), 1u);
    EXPECT_TRUE(sink->ready[0].ok);
    EXPECT_EQ(sink->ready[0].id, id);
    EXPECT_EQ(sink->ready[0].path, "r.kasset");
    EXPECT_EQ(sink->ready[0].key, "remote://5-6");

    sink->ready.clear();
    done = nullptr;
    copy = nullptr;
    EXPECT_TRUE(sink->ready.empty());
    makeRemoteCompletion(sink, id, "r.kasset", "remote://5-6", nullptr); // dropped at once
    ASSERT_EQ(sink->ready.size(), 1u);
    EXPECT_FALSE(sink->ready[0].ok);
}

} // namespace
