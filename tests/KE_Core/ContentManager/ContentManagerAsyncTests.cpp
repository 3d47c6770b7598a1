// Asynchronous loading through the content manager: folding of requests,
// exactly one callback per request, application on the polling thread within
// its count and time budget, cancellation, relaunch and referenced assets.

#include "ContentManagerAsyncTestSupport.h"

#include <algorithm>

namespace {

using ke::test::CallbackLog;
using ke::test::GatedPool;
using ke::test::makeRecord;
using ke::test::pollUntil;
using ke::test::writeAsset;

using AsyncLoadTest = ke::test::AsyncContentTest;

TEST_F(AsyncLoadTest, RequestsForOneAssetFoldIntoOneJobAndEachGetsOneCallback)
{
    const KE::UUID id = addTheme("Themes/a.kasset");
    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    const KE::CancelToken a = KE::CancelToken::create();
    const KE::CancelToken b = KE::CancelToken::create();

    cm.loadAssetAsync("Themes/a.kasset", log.callback(1), withToken(a));
    cm.loadAssetAsync("Themes/a.kasset", log.callback(2), withToken(b, KE::JobPriority::High));
    cm.loadAssetAsync(KE::UUID{}, log.callback(3)); // unknown id: answered at once
    cm.loadAssetAsync("Themes/a.kasset", log.callback(4));
    EXPECT_EQ(cm.asyncInFlightCount(), 1u);
    EXPECT_TRUE(cm.isAsyncPending("Themes/a.kasset"));
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_TRUE(log.idOf(3).isNull());

    gated.drain();
    // The job has ended, yet nothing changes before the poll.
    EXPECT_FALSE(cm.isLoaded(id));
    EXPECT_EQ(log.calls.size(), 1u);

    const std::vector<KE::UUID> applied = cm.pollAsyncResults(SIZE_MAX);
    EXPECT_EQ(applied, std::vector<KE::UUID>{id});
    EXPECT_EQ(cm.lastPollProcessed, 1u); // one job, one result
    EXPECT_EQ(log.idOf(1), id);
    EXPECT_EQ(log.idOf(2), id);
    EXPECT_EQ(log.idOf(4), id);
    for (const auto& call : log.calls)
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    EXPECT_EQ(cm.asyncInFlightCount(), 0u);
    EXPECT_EQ(cm.asyncLoaded, 1u);

    // A loaded asset answers before the request returns, by path and by id.
    cm.loadAssetAsync("Themes/a.kasset", log.callback(5));
    cm.loadAssetAsync(id, log.callback(6));
    EXPECT_EQ(log.idOf(5), id);
    EXPECT_EQ(log.idOf(6), id);
    EXPECT_EQ(cm.asyncInFlightCount(), 0u);
}

TEST_F(AsyncLoadTest, PollAppliesAtMostTheCountAndStopsAtTheBudget)
{
    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    const std::vector<std::string> paths = {"a.kasset", "b.kasset", "c.kasset"};
    for (const std::string& p : paths)
        addTheme(p);
    int slowCalls = 0;
    for (const std::string& p : paths)
        cm.loadAssetAsync(p, [&slowCalls](KE::UUID) {
            ++slowCalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    gated.drain();

    EXPECT_EQ(cm.pollAsyncResults(1).size(), 1u);
    EXPECT_EQ(cm.lastPollProcessed, 1u);
    EXPECT_EQ(cm.lastPollBacklog, 2u);
    EXPECT_EQ(cm.asyncInFlightCount(), 2u);

    // Each result takes 20 ms: a 2 ms budget still applies one per call.
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX, 2.0).size(), 1u);
    EXPECT_EQ(cm.lastPollBacklog, 1u);
    EXPECT_GE(cm.lastPollMs, 2.0);
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX, 2.0).size(), 1u);
    EXPECT_EQ(cm.lastPollBacklog, 0u);
    EXPECT_EQ(slowCalls, 3);
    EXPECT_TRUE(cm.pollAsyncResults(0).empty());
}

// Requesters 1 and 2 ask for "a.kasset" under tokens of their own while the
// pool is held; the given tokens are withdrawn before the job runs, then the
// result is applied.
class WithdrawTest : public AsyncLoadTest {
protected:
    void requestTwiceThenWithdraw(bool first, bool second)
    {
        GatedPool gated;
        cm.setLoadJobPool(&gated.pool);
        const KE::CancelToken a = KE::CancelToken::create();
        const KE::CancelToken b = KE::CancelToken::create();
        cm.loadAssetAsync("a.kasset", log.callback(1), withToken(a));
        cm.loadAssetAsync("a.kasset", log.callback(2), withToken(b));
        if (first)
            a.cancel();
        if (second)
            b.cancel();
        gated.drain();
        cm.pollAsyncResults(SIZE_MAX);
        cm.setLoadJobPool(nullptr);
    }
};

TEST_F(WithdrawTest, OneRequesterWithdrawingKeepsTheLoadForTheOthers)
{
    const KE::UUID id = addTheme("a.kasset");
    requestTwiceThenWithdraw(true, false);
    EXPECT_EQ(log.idOf(1), id);
    EXPECT_EQ(log.idOf(2), id);
    EXPECT_EQ(cm.asyncDropped, 0u);
}

TEST_F(WithdrawTest, ALoadNobodyWantsIsDroppedWithOneNullCallbackAndCanBeAskedAgain)
{
    const KE::UUID id = addTheme("a.kasset");
    requestTwiceThenWithdraw(true, true);
    EXPECT_TRUE(log.idOf(1).isNull());
    EXPECT_TRUE(log.idOf(2).isNull());
    EXPECT_EQ(cm.asyncDropped, 1u);
    EXPECT_FALSE(cm.isLoaded(id));
    EXPECT_FALSE(cm.isAsyncPending("a.kasset"));
    EXPECT_EQ(capture.count(KE::Log::Cat::Asset, KE::LogLevel::Debug,
                            "Async load of 'a.kasset' dropped: no requester wants it any more"),
              1);

    cm.loadAssetAsync("a.kasset", log.callback(3));
    ASSERT_TRUE(pollUntil(cm, [&] { return log.calls.size() == 3; }));
    EXPECT_EQ(log.idOf(3), id);
}

TEST_F(AsyncLoadTest, ACancelledLoadThatGainedALiveRequesterIsLaunchedAgain)
{
    const KE::UUID id = addTheme("a.kasset");
    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    const KE::CancelToken a = KE::CancelToken::create();
    cm.loadAssetAsync("a.kasset", log.callback(1), withToken(a));
    a.cancel();
    gated.drain();                                  // the job gave up before reading
    cm.loadAssetAsync("a.kasset", log.callback(2)); // joins: the key is still in flight
    EXPECT_TRUE(cm.pollAsyncResults(SIZE_MAX).empty());
    EXPECT_EQ(cm.asyncRelaunched, 1u);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(cm.isAsyncPending("a.kasset"));

    gated.drain();
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX), std::vector<KE::UUID>{id});
    EXPECT_EQ(log.idOf(1), id);
    EXPECT_EQ(log.idOf(2), id);
    EXPECT_EQ(log.calls.front().requester, 1); // the starter's callback first
}

TEST_F(AsyncLoadTest, AMaterialsTexturesLoadAfterItUnderItsRequester)
{
    const KE::UUID texId = KE::UUID::generate();
    TextureAsset tex = makeRecord<TextureAsset>(KE::AssetType::Texture, texId, "T", "Textures/t.kasset");
    tex.width = tex.height = 1;
    tex.channels = 4;
    tex.pixels = {1, 2, 3, 4};
    writeAsset(contentDir() / "Textures/t.kasset", tex);
    const KE::UUID matId = KE::UUID::generate();
    MaterialAsset mat = makeRecord<MaterialAsset>(KE::AssetType::Material, matId, "M", "Materials/m.kasset");
    mat.texturePaths = {"Textures/t.kasset"};
    mat.textureUuids = {texId};
    // The encoder leaves MTLU to packs; the ids are written in by hand.
    {
        KAsset::Writer writer;
        ASSERT_TRUE(encodeAssetChunks(mat, writer));
        KAsset::Bytes mtlu;
        KAsset::Writer::appendUUID(mtlu, KE::UUID{});
        KAsset::Writer::appendVec(mtlu, std::vector<KE::UUID>{texId});
        KAsset::Writer::appendVec(mtlu, std::vector<KE::UUID>{});
        writer.addChunk(KAsset::fourcc("MTLU"), std::move(mtlu));
        std::filesystem::create_directories(contentDir() / "Materials");
        ASSERT_TRUE(writer.write(contentDir() / "Materials/m.kasset", 4));
    }
    cm.scanContentDirectory();

    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    const KE::CancelToken token = KE::CancelToken::create();
    cm.loadAssetAsync("Materials/m.kasset", log.callback(1), withToken(token));
    gated.drain();
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX), std::vector<KE::UUID>{matId});
    ASSERT_NE(cm.getMaterial(matId), nullptr);
    ASSERT_EQ(cm.getMaterial(matId)->textureUuids, std::vector<KE::UUID>{texId});
    EXPECT_FALSE(cm.isLoaded(texId));
    EXPECT_TRUE(cm.isAsyncPending("Textures/t.kasset")); // followed, not loaded yet

    gated.drain();
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX), std::vector<KE::UUID>{texId});
    EXPECT_EQ(log.idOf(1), matId);

    // The followed load runs under the material's token: withdrawing it drops it.
    ContentManager other(contentDir().string());
    other.scanContentDirectory();
    other.setLoadJobPool(&gated.pool);
    const KE::CancelToken t2 = KE::CancelToken::create();
    other.loadAssetAsync("Materials/m.kasset", nullptr, withToken(t2));
    gated.drain();
    gated.hold();
    other.pollAsyncResults(SIZE_MAX);
    ASSERT_TRUE(other.isAsyncPending("Textures/t.kasset"));
    t2.cancel();
    gated.drain();
    other.pollAsyncResults(SIZE_MAX);
    EXPECT_FALSE(other.isLoaded(texId));
    EXPECT_EQ(other.asyncDropped, 1u);
    other.setLoadJobPool(nullptr);
}

TEST_F(AsyncLoadTest, UnreadableFilesEndInOneNullCallback)
{
    ke::test::writeBytes(contentDir() / "empty.kasset", {});
    ke::test::writeBytes(contentDir() / "text.kasset", {'n', 'o', 't', ' ', 'a', 's', 's', 'e', 't'});
    std::filesystem::create_directories(contentDir() / "folder.kasset");
    const std::vector<std::string> paths = {"missing.kasset", "empty.kasset", "text.kasset", "folder.kasset"};
    for (size_t i = 0; i < paths.size(); ++i)
        cm.loadAssetAsync(paths[i], log.callback(static_cast<int>(i)));
    ASSERT_TRUE(pollUntil(cm, [&] { return log.calls.size() == paths.size(); }));
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(log.idOf(static_cast<int>(i)).isNull()) << paths[i];
    EXPECT_EQ(cm.asyncFailed, paths.size());
    EXPECT_EQ(cm.asyncInFlightCount(), 0u);
}

TEST_F(AsyncLoadTest, PathsOutsideTheContentFolderAreRefused)
{
    for (const std::string path : {"../outside.kasset", "/etc/passwd", "a/../../b.kasset"}) {
        CallbackLog calls;
        cm.loadAssetAsync(path, calls.callback(0));
        EXPECT_TRUE(calls.idOf(0).isNull()) << path;
        EXPECT_FALSE(cm.isAsyncPending(path));
        EXPECT_EQ(capture.count(KE::Log::Cat::Asset, KE::LogLevel::Error, "'" + path + "'"), 1) << path;
    }
}

TEST_F(AsyncLoadTest, QueriesOverLoadsInFlight)
{
    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    for (const std::string p : {"c.kasset", "a.kasset", "b.kasset"}) {
        addTheme(p);
        cm.loadAssetAsync(p, nullptr);
    }
    EXPECT_EQ(cm.asyncInFlightPaths(2), (std::vector<std::string>{"a.kasset", "b.kasset"}));
    EXPECT_EQ(cm.asyncInFlightPaths(10), (std::vector<std::string>{"a.kasset", "b.kasset", "c.kasset"}));
    uint64_t done = 9, total = 9;
    EXPECT_TRUE(cm.asyncProgress("a.kasset", done, total));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(total, 0u);
    EXPECT_FALSE(cm.asyncProgress("x.kasset", done, total));

    gated.drain();
    EXPECT_TRUE(cm.asyncProgress("a.kasset", done, total));
    EXPECT_EQ(done, std::filesystem::file_size(contentDir() / "a.kasset"));
    EXPECT_EQ(total, done);
    cm.pollAsyncResults(SIZE_MAX);
    EXPECT_FALSE(cm.asyncProgress("a.kasset", done, total));
    EXPECT_TRUE(cm.asyncInFlightPaths(10).empty());
}

TEST_F(AsyncLoadTest, ThrowingCallbacksDoNotSilenceTheOtherRequesters)
{
    const KE::UUID id = addTheme("a.kasset");
    GatedPool gated;
    cm.setLoadJobPool(&gated.pool);
    cm.loadAssetAsync("a.kasset", [](KE::UUID) { throw std::runtime_error("boom"); });
    cm.loadAssetAsync("a.kasset", [](KE::UUID) { throw 7; });
    cm.loadAssetAsync("a.kasset", log.callback(1));
    gated.drain();
    EXPECT_EQ(cm.pollAsyncResults(SIZE_MAX), std::vector<KE::UUID>{id});
    EXPECT_EQ(log.idOf(1), id);
    EXPECT_EQ(capture.count(KE::Log::Cat::Asset, KE::LogLevel::Error, "threw"), 2);
}

TEST_F(AsyncLoadTest, PathAndIdRequestsTakeARequester)
{
    const KE::UUID id = addTheme("r.kasset");
    cm.scanContentDirectory();
    const auto requester =
        ContentManager::LoadRequester::from(KE::AsyncLoadOptions{KE::JobPriority::High, {}});
    cm.loadUuidAsync(id, log.callback(1), requester); // found through the disk index
    ASSERT_TRUE(pollUntil(cm, [&] { return !log.calls.empty(); }));
    EXPECT_EQ(log.idOf(1), id);
    cm.loadPathAsync("r.kasset", log.callback(2), requester); // loaded: answered at once
    EXPECT_EQ(log.idOf(2), id);
    cm.loadUuidAsync(KE::UUID{1234, 5}, log.callback(3), requester); // unknown: answered at once
    EXPECT_TRUE(log.idOf(3).isNull());
}

} // namespace
