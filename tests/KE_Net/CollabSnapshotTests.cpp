// Handing a joiner the host's scene: chunking on the host, reassembly and
// every way the transfer can fail on the client.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ke::test::collab {
namespace {

class CollabSnapshot : public LogTest {};

Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// The snapshot frames the host sent to `conn`, checked against `scene` cut into `chunk`-byte pieces.
void expectChunked(const ScriptedTransport& wire, uint32_t conn, const Bytes& scene, size_t chunk)
{
    std::vector<Frame> frames;
    for (const Frame& f : wire.sent)
        if (f.conn == conn && f.id >= 1029 && f.id <= 1031)
            frames.push_back(f);
    const size_t count = (scene.size() + chunk - 1) / chunk;
    ASSERT_EQ(frames.size(), count + 2);
    EXPECT_EQ(frames.front().id, 1029);
    EXPECT_EQ(frames.front().body, snapshotBeginBody(static_cast<uint32_t>(scene.size()), uint32_t(count)));
    for (size_t i = 0; i < count; ++i) {
        const size_t from = i * chunk;
        const Bytes piece(scene.begin() + from, scene.begin() + std::min(scene.size(), from + chunk));
        EXPECT_EQ(frames[i + 1].id, 1030);
        EXPECT_EQ(frames[i + 1].body, snapshotChunkBody(uint32_t(i), piece)) << i;
    }
    EXPECT_EQ(frames.back().id, 1031);
    EXPECT_TRUE(frames.back().body.empty());
}

TEST_F(CollabSnapshot, HostCutsTheSceneIntoChunksOfTheConfiguredSize)
{
    CaptureSink log;
    struct Case {
        size_t sceneBytes;
        uint32_t chunkBytes;
        size_t expectedChunk;
    };
    for (const Case& c : {Case{600000, 262144, 262144}, Case{0, 262144, 262144}, Case{5, 0, 1}, Case{3, 1, 1},
                          Case{262144, 262144, 262144}}) {
        CollabSession::Config cfg = hostConfig();
        cfg.chunkBytes = c.chunkBytes;
        ScriptedEnd host(NetRole::Host, cfg);
        host.scene.scene = pattern(c.sceneBytes);
        host.wire.connect(1);
        host.deliver(1, 1024, JoinRequest{}.body());
        expectChunked(host.wire, 1, host.scene.scene, c.expectedChunk);
    }
    EXPECT_EQ(log.count("Collab: sent snapshot to \"Ann\" — 585.9 KB in 3 chunk(s) at sequence 0"), 1);
    EXPECT_EQ(log.count("Collab: sent snapshot to \"Ann\" — 0 B in 0 chunk(s) at sequence 0"), 1);
}

TEST_F(CollabSnapshot, ClientReassemblesAppliesAndJoins)
{
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    acceptScripted(client);
    const Bytes scene = pattern(600000);
    client.deliver(1, 1029, snapshotBeginBody(600000, 3, 42));
    EXPECT_EQ(client.collab.sequence, 42u);
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes(scene.begin(), scene.begin() + 262144)));
    client.deliver(1, 1030, snapshotChunkBody(1, Bytes(scene.begin() + 262144, scene.begin() + 524288)));
    EXPECT_FALSE(client.collab.joined);
    client.deliver(1, 1030, snapshotChunkBody(2, Bytes(scene.begin() + 524288, scene.end())));
    client.deliver(1, 1031, {});

    EXPECT_TRUE(client.collab.joined);
    EXPECT_EQ(client.scene.applied, scene);
    EXPECT_EQ(client.events.joined, std::vector<uint32_t>{2});
    EXPECT_EQ(client.events.progress,
              (std::vector<std::pair<uint32_t, uint32_t>>{
                  {0, 600000}, {262144, 600000}, {524288, 600000}, {600000, 600000}}));
    EXPECT_EQ(log.count("Collab: receiving snapshot — 585.9 KB in 3 chunk(s)"), 1);
    EXPECT_EQ(log.count("Collab: snapshot applied — in session as participant 2"), 1);
    EXPECT_TRUE(client.collab.snapshotBuffer.empty());
    EXPECT_EQ(client.collab.snapshotBuffer.capacity(), 0u);
}

TEST_F(CollabSnapshot, EmptySceneIsAppliedAsEmptyBytes)
{
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    client.scene.applied = {1, 2, 3};
    joinScripted(client);
    EXPECT_TRUE(client.collab.joined);
    EXPECT_EQ(client.scene.applies, 1);
    EXPECT_TRUE(client.scene.applied.empty());
}

// Each failure raises one refusal with reason 3, applies nothing and leaves the client outside.
struct FailureCase {
    const char* label;
    std::vector<std::pair<uint16_t, Bytes>> messages; // after the accept
    const char* log;
    bool applyFails = false;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class CollabSnapshotFailure : public LogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CollabSnapshotFailure, RefusesTheJoinAndAppliesNothing)
{
    const FailureCase& c = GetParam();
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    client.scene.applyOk = !c.applyFails;
    acceptScripted(client);
    for (const auto& [id, body] : c.messages)
        client.deliver(1, id, body);
    EXPECT_EQ(log.count(c.log), 1) << c.label;
    ASSERT_EQ(client.events.rejected.size(), 1u) << c.label;
    EXPECT_EQ(client.events.rejected[0].first, JoinRejectReason::SnapshotFailed);
    EXPECT_EQ(client.events.rejected[0].second, "");
    EXPECT_EQ(client.scene.applies, c.applyFails ? 1 : 0) << c.label;
    EXPECT_FALSE(client.collab.joined);
    EXPECT_FALSE(client.collab.snapshotActive);
}

Bytes lyingChunk(uint32_t index, uint32_t claimed, size_t actual)
{
    BitWriter w;
    w.writeUInt32(index);
    w.writeUInt32(claimed);
    const Bytes bytes(actual, 0xEE);
    w.writeBytes(bytes.data(), bytes.size());
    return bodyOf(w);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollabSnapshotFailure,
    ::testing::Values(
        FailureCase{"over the limit",
                    {{1029, snapshotBeginBody(67108865, 257)}},
                    "Collab: host announced a 64.0 MB snapshot, over our 64.0 MB limit — refusing"},
        FailureCase{
            "empty chunk",
            {{1029, snapshotBeginBody(10, 1)}, {1030, snapshotChunkBody(0, {})}},
            "Collab: snapshot chunk 0 would overrun the announced size (0 + 0 > 10) — aborting the transfer"},
        FailureCase{
            "overrun",
            {{1029, snapshotBeginBody(10, 2)},
             {1030, snapshotChunkBody(0, Bytes(6, 1))},
             {1030, snapshotChunkBody(1, Bytes(6, 1))}},
            "Collab: snapshot chunk 1 would overrun the announced size (6 + 6 > 10) — aborting the transfer"},
        FailureCase{"wrapping length",
                    {{1029, snapshotBeginBody(10, 2)},
                     {1030, snapshotChunkBody(0, Bytes(6, 1))},
                     {1030, lyingChunk(1, 0xFFFFFFFF, 4)}},
                    "(6 + 4294967295 > 10)"},
        FailureCase{"truncated chunk",
                    {{1029, snapshotBeginBody(100, 1)}, {1030, lyingChunk(0, 100, 10)}},
                    "Collab: snapshot chunk 0 is truncated — aborting the transfer"},
        FailureCase{"ended early",
                    {{1029, snapshotBeginBody(9, 3)},
                     {1030, snapshotChunkBody(0, Bytes(3, 1))},
                     {1030, snapshotChunkBody(1, Bytes(3, 1))},
                     {1031, {}}},
                    "Collab: snapshot ended early — 6 B of 9 B arrived; not applying a partial scene"},
        FailureCase{
            "cannot apply",
            {{1029, snapshotBeginBody(2, 1)}, {1030, snapshotChunkBody(0, Bytes(2, 1))}, {1031, {}}},
            "Collab: the snapshot arrived intact but could not be applied — the scene it describes may "
            "need assets this project lacks",
            true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        std::string name = info.param.label;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(CollabSnapshot, ChunksAndEndsOutsideATransferChangeNothing)
{
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    // Before the accept: neither a begin nor chunks are taken.
    client.wire.connect(1);
    client.pump();
    client.deliver(1, 1029, snapshotBeginBody(3, 1));
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes(3, 1)));
    client.deliver(1, 1031, {});
    EXPECT_FALSE(client.collab.snapshotActive);
    EXPECT_EQ(client.scene.applies, 0);

    client.deliver(1, 1025, acceptBody(2));
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes(3, 1))); // before any begin
    EXPECT_TRUE(client.collab.snapshotBuffer.empty());
    client.deliver(1, 1029, snapshotBeginBody(3, 1));
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes(3, 1)));
    client.deliver(1, 1031, {});
    ASSERT_TRUE(client.collab.joined);
    client.deliver(1, 1030, snapshotChunkBody(1, Bytes(3, 1))); // after the end
    client.deliver(1, 1031, {});
    EXPECT_EQ(client.scene.applies, 1);
    EXPECT_TRUE(client.events.rejected.empty());
    // A new begin once joined does not start another transfer.
    client.deliver(1, 1029, snapshotBeginBody(3, 1));
    EXPECT_FALSE(client.collab.snapshotActive);
}

TEST_F(CollabSnapshot, ASecondBeginStartsOver)
{
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    acceptScripted(client);
    client.deliver(1, 1029, snapshotBeginBody(4, 1));
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes{1, 2}));
    client.deliver(1, 1029, snapshotBeginBody(2, 1));
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes{7, 8}));
    client.deliver(1, 1031, {});
    EXPECT_TRUE(client.collab.joined);
    EXPECT_EQ(client.scene.applied, (Bytes{7, 8}));
}

// Headers cut short are dropped with a line; a transfer under way goes on.
TEST_F(CollabSnapshot, ShortBeginsAndChunkHeadersAreIgnored)
{
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    acceptScripted(client);
    const Bytes begin = snapshotBeginBody(4, 1, 9);
    client.deliver(1, 1029, Bytes(begin.begin(), begin.end() - 1));
    EXPECT_EQ(log.count("Collab: malformed snapshot begin from the host — ignored"), 1);
    EXPECT_FALSE(client.collab.snapshotActive);
    EXPECT_EQ(client.collab.sequence, 0u);

    client.deliver(1, 1029, begin);
    client.deliver(1, 1030, Bytes{0, 0, 0, 0, 4, 0}); // index, then half a length
    EXPECT_EQ(log.count("Collab: malformed snapshot chunk from the host — ignored"), 1);
    EXPECT_TRUE(client.collab.snapshotActive);
    EXPECT_EQ(client.collab.snapshotReceived, 0u);
    client.deliver(1, 1030, snapshotChunkBody(0, Bytes{1, 2, 3, 4}));
    client.deliver(1, 1031, {});
    EXPECT_TRUE(client.collab.joined);
    EXPECT_EQ(client.scene.applied, (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(client.events.rejected.empty());
}

class CollabSnapshotOverLink : public ::testing::TestWithParam<Link> {};

TEST_P(CollabSnapshotOverLink, ALargeSceneArrivesWhole)
{
    CollabSession::Config cfg = hostConfig();
    cfg.chunkBytes = 65536;
    CollabWorld world(GetParam(), cfg);
    world.host().scene.scene = pattern(1000000);
    Node& ann = world.join(clientConfig("Ann"));
    ASSERT_TRUE(ann.collab.joined);
    EXPECT_EQ(ann.scene.applied, world.host().scene.scene);
    ASSERT_EQ(ann.events.progress.size(), 17u); // the begin and 16 chunks
    EXPECT_EQ(ann.events.progress.back(), (std::pair<uint32_t, uint32_t>{1000000, 1000000}));
}

INSTANTIATE_TEST_SUITE_P(Links, CollabSnapshotOverLink, ::testing::Values(Link::Loopback, Link::Tcp),
                         linkName);

} // namespace
} // namespace ke::test::collab
