// The length-framed TCP transport on 127.0.0.1: exact frame bytes, frames
// split over reads and packed into one, the frame limit in both directions,
// connects in progress and refused, disconnect detection, hostile streams, and
// large messages moved both ways.

#include "LogCapture.h"
#include "Net/Socket.h"
#include "Net/TcpTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace KE::Net;
using ke::test::CaptureSink;

namespace {

template <typename F>
bool eventually(F condition, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return condition();
}

// A blocking plain socket, the other end of the transport under test.
class RawPeer {
public:
    explicit RawPeer(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawPeer() { close(); }
    bool connected() const { return connected_; }
    void write(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
    std::vector<uint8_t> read(size_t count)
    {
        std::vector<uint8_t> out(count);
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::recv(fd_, out.data() + done, count - done, 0);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        out.resize(done);
        return out;
    }
    // Closes with a reset instead of an orderly shutdown.
    void reset()
    {
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close();
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::vector<uint8_t> frameOf(const std::vector<uint8_t>& payload, uint32_t claimed)
{
    std::vector<uint8_t> out = {uint8_t(claimed >> 24), uint8_t(claimed >> 16), uint8_t(claimed >> 8),
                                uint8_t(claimed)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> frameOf(const std::vector<uint8_t>& payload)
{
    return frameOf(payload, static_cast<uint32_t>(payload.size()));
}

// Collects a transport's events while updating it.
struct Events {
    std::vector<NetEvent> list;
    void take(ITransport& t)
    {
        t.update();
        NetEvent e;
        while (t.poll(e))
            list.push_back(std::move(e));
    }
    size_t count(NetEventType type, uint32_t connection) const
    {
        size_t n = 0;
        for (const auto& e : list)
            n += e.type == type && e.connection == connection;
        return n;
    }
    std::vector<std::vector<uint8_t>> data(uint32_t connection) const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& e : list)
            if (e.type == NetEventType::Data && e.connection == connection)
                out.push_back(e.data);
        return out;
    }
};

class TcpTransportTest : public ke::test::LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        server = TcpTransport::listenLoopback(0);
        ASSERT_TRUE(server);
        ASSERT_NE(server->port(), 0);
    }

    // Connects a raw peer and waits until the server reports it.
    std::unique_ptr<RawPeer> accept(uint32_t expectedId)
    {
        auto peer = std::make_unique<RawPeer>(server->port());
        EXPECT_TRUE(peer->connected());
        EXPECT_TRUE(eventually([&] {
            ev.take(*server);
            return ev.count(NetEventType::Connected, expectedId) == 1;
        }));
        return peer;
    }

    std::unique_ptr<TcpTransport> server;
    Events ev;
};

} // namespace

TEST_F(TcpTransportTest, FramesOnTheWire)
{
    auto peer = accept(1);
    const std::vector<uint8_t> five = {'h', 'e', 'l', 'l', 'o'};
    server->send(1, five.data(), five.size(), SendMode::Unreliable);
    server->send(1, nullptr, 0, SendMode::Unreliable);
    EXPECT_EQ(peer->read(9), (std::vector<uint8_t>{0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(peer->read(4), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Several frames in one write arrive in order in one update; the empty
    // one as a Data event without bytes.
    std::vector<uint8_t> burst = frameOf({1, 2, 3});
    for (const auto& f : {frameOf({}), frameOf({4})})
        burst.insert(burst.end(), f.begin(), f.end());
    peer->write(burst);
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.data(1).size() == 3;
    }));
    EXPECT_EQ(ev.data(1), (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {}, {4}}));
}

TEST_F(TcpTransportTest, FrameSplitOverManyReadsIsDeliveredOnce)
{
    auto peer = accept(1);
    const std::vector<uint8_t> payload = {9, 8, 7, 6, 5, 4, 3};
    const std::vector<uint8_t> bytes = frameOf(payload);
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        peer->write({bytes[i]});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ev.take(*server);
        ASSERT_TRUE(ev.data(1).empty()) << "after byte " << i;
    }
    peer->write({bytes.back()});
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return !ev.data(1).empty();
    }));
    EXPECT_EQ(ev.data(1), std::vector<std::vector<uint8_t>>{payload});
}

TEST_F(TcpTransportTest, FrameLimitOnReceive)
{
    server->setMaxFrameSize(1048576);
    auto exact = accept(1);
    auto over = accept(2);
    CaptureSink log;
    // The oversized prefix drops its connection at once, before any payload.
    over->write({0x00, 0x10, 0x00, 0x01});
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.count(NetEventType::Disconnected, 2) == 1;
    }));
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Net, KE::LogLevel::Warning,
                "TCP frame prefix claims 1.0 MB (limit 1.0 MB) on conn 2 \xE2\x80\x94 corrupt stream or "
                "hostile peer; dropping connection"));
    EXPECT_EQ(over->read(1).size(), 0u); // closed by the transport

    // A frame of exactly the limit is accepted, and connection 1 kept serving.
    const std::vector<uint8_t> big(1048576, 0x5C);
    std::thread writer([&] { exact->write(frameOf(big)); });
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.data(1).size() == 1;
    }));
    writer.join();
    EXPECT_EQ(ev.data(1)[0], big);
    EXPECT_EQ(ev.count(NetEventType::Disconnected, 1), 0u);
    EXPECT_EQ(ev.count(NetEventType::Disconnected, 2), 1u);
    EXPECT_EQ(server->connectionCount(), 1u);
}

// 0 and values above 64 MiB both mean 64 MiB: a prefix of exactly 64 MiB is
// waited on, one byte more drops the connection.
TEST_F(TcpTransportTest, FrameLimitSettingClampsTo64MiB)
{
    for (uint32_t setting : {0u, 100000000u}) {
        server->setMaxFrameSize(setting);
        const uint32_t first = setting == 0 ? 1 : 3;
        auto atLimit = accept(first);
        auto beyond = accept(first + 1);
        atLimit->write(frameOf({}, 67108864));
        beyond->write(frameOf({}, 67108865));
        EXPECT_TRUE(eventually([&] {
            ev.take(*server);
            return ev.count(NetEventType::Disconnected, first + 1) == 1;
        }));
        for (int i = 0; i < 20; ++i)
            ev.take(*server);
        EXPECT_EQ(ev.count(NetEventType::Disconnected, first), 0u) << setting;
    }
}

// A peer that keeps sending cannot hold one update or grow the inbox beyond
// the frame limit: each update reads until it holds a whole frame, and the
// rest waits for later updates, in order.
TEST_F(TcpTransportTest, OneUpdateReadsABoundedAmount)
{
    server->setMaxFrameSize(16);
    auto peer = accept(1);
    constexpr size_t kFrames = 12000;
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < kFrames; ++i) {
        const std::vector<uint8_t> f = frameOf({uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)});
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::thread writer([&] { peer->write(stream); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ev.take(*server);
    EXPECT_LE(ev.count(NetEventType::Data, 1), 16384u / 7 + 1);
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.count(NetEventType::Data, 1) == kFrames;
    }));
    writer.join();
    const auto frames = ev.data(1);
    ASSERT_EQ(frames.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(frames[i], (std::vector<uint8_t>{uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)})) << i;
    EXPECT_EQ(ev.count(NetEventType::Disconnected, 1), 0u);
}

TEST_F(TcpTransportTest, OversizedSendIsRefusedAndTheConnectionStays)
{
    server->setMaxFrameSize(16);
    auto peer = accept(1);
    CaptureSink log;
    const std::vector<uint8_t> big(17, 1), fits(16, 2);
    server->send(1, big.data(), big.size(), SendMode::Reliable);
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Error,
                        "TCP send refused: 17 B exceeds the 16 B frame limit (conn 1)"));
    server->send(1, fits.data(), fits.size(), SendMode::Reliable);
    EXPECT_EQ(peer->read(20), frameOf(fits));
    EXPECT_EQ(server->connectionCount(), 1u);
}

TEST_F(TcpTransportTest, PeerCloseDeliversCompleteFramesFirst)
{
    auto peer = accept(1);
    CaptureSink log;
    KE::Log::setVerbosity(KE::Log::Cat::Net, KE::LogLevel::Debug);
    std::vector<uint8_t> bytes = frameOf({1, 1});
    const std::vector<uint8_t> second = frameOf({2, 2, 2});
    const std::vector<uint8_t> third = frameOf({3, 3, 3, 3, 3, 3});
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), third.begin(), third.begin() + 7); // half of the third
    peer->write(bytes);
    peer->close();
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.count(NetEventType::Disconnected, 1) == 1;
    }));
    EXPECT_EQ(ev.data(1), (std::vector<std::vector<uint8_t>>{{1, 1}, {2, 2, 2}}));
    EXPECT_EQ(ev.list.back().type, NetEventType::Disconnected);
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Info, "TCP peer closed the connection (conn 1)"));
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Debug,
                        "  discarding 7 B of a partially received frame (conn 1)"));
    EXPECT_EQ(server->connectionCount(), 0u);
}

// Streams a hostile peer might send: each ends its own connection with one
// Disconnected, and a well-behaved connection beside it is served throughout.
TEST_F(TcpTransportTest, HostileStreamsEndOnlyTheirOwnConnection)
{
    server->setMaxFrameSize(4096);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t framesBeforeClose;
    };
    const std::vector<Case> cases = {
        {"truncated prefix", {0x00, 0x00}, 0},
        {"length lies beyond the payload", frameOf({1, 2, 3}, 4000), 0},
        {"maximum u32 length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, 0},
        {"limit plus one after a good frame",
         [] {
             std::vector<uint8_t> b = frameOf({7});
             b.insert(b.end(), {0x00, 0x00, 0x10, 0x01});
             return b;
         }(),
         1},
    };
    auto good = accept(1);
    uint32_t id = 2;
    for (const Case& c : cases) {
        auto hostile = accept(id);
        hostile->write(c.bytes);
        hostile->close();
        EXPECT_TRUE(eventually([&] {
            ev.take(*server);
            return ev.count(NetEventType::Disconnected, id) == 1;
        })) << c.name;
        EXPECT_EQ(ev.data(id).size(), c.framesBeforeClose) << c.name;
        const std::vector<uint8_t> ping = {uint8_t(id)};
        good->write(frameOf(ping));
        server->send(1, ping.data(), ping.size(), SendMode::Reliable);
        EXPECT_EQ(good->read(5), frameOf(ping)) << c.name;
        ++id;
    }
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.data(1).size() == cases.size();
    }));
    for (uint32_t i = 2; i < id; ++i)
        EXPECT_EQ(ev.count(NetEventType::Disconnected, i), 1u);
    EXPECT_EQ(ev.count(NetEventType::Disconnected, 1), 0u);
    EXPECT_EQ(server->connectionCount(), 1u);
}

TEST_F(TcpTransportTest, SendErrorReportsOneDisconnect)
{
    auto peer = accept(1);
    peer->reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CaptureSink log;
    KE::Log::setVerbosity(KE::Log::Cat::Net, KE::LogLevel::Debug);
    const uint8_t byte = 1;
    server->send(1, &byte, 1, SendMode::Reliable);
    NetEvent e;
    ASSERT_TRUE(server->poll(e));
    EXPECT_EQ(e.type, NetEventType::Disconnected);
    EXPECT_EQ(e.connection, 1u);
    EXPECT_EQ(log.count(KE::Log::Cat::Net, KE::LogLevel::Warning, "TCP send failed, marking connection dead"),
              1);
    EXPECT_EQ(server->connectionCount(), 0u);

    server->send(1, &byte, 1, SendMode::Reliable);
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Debug,
                        "TCP send dropped: connection 1 is no longer alive (1 B)"));
    server->update();
    EXPECT_FALSE(server->poll(e));
    server->send(1, &byte, 1, SendMode::Reliable);
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Net, KE::LogLevel::Debug, "TCP send dropped: connection 1 is unknown (1 B)"));
}

TEST_F(TcpTransportTest, LocalDisconnectDiscardsQueuedOutputWithoutAnEvent)
{
    auto peer = accept(1);
    // The peer reads nothing, so most of 16 MiB stays queued.
    const std::vector<uint8_t> big(16 * 1048576, 3);
    server->send(1, big.data(), big.size(), SendMode::Reliable);
    CaptureSink log;
    server->disconnect(1);
    EXPECT_EQ(server->connectionCount(), 0u);
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Info, "TCP closing connection 1 locally"));
    EXPECT_EQ(log.count(KE::Log::Cat::Net, KE::LogLevel::Warning, " was still queued and is discarded"), 1);
    for (int i = 0; i < 5; ++i)
        ev.take(*server);
    EXPECT_EQ(ev.count(NetEventType::Disconnected, 1), 0u);
    server->disconnect(1); // unknown now: ignored
    server->disconnect(42);
}

TEST_F(TcpTransportTest, ListenerIdsFollowAcceptOrderAndAreNotReused)
{
    auto a = accept(1);
    auto b = accept(2);
    auto c = accept(3);
    b->close();
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.count(NetEventType::Disconnected, 2) == 1;
    }));
    auto d = accept(4);
    EXPECT_EQ(server->connectionCount(), 3u);
}

// Transport to transport: connect, frames queued before the connect
// completes, large messages both ways (partial reads and writes), and close
// detection on both sides.
TEST_F(TcpTransportTest, TransportPairMovesLargeMessagesBothWays)
{
    auto client = TcpTransport::connect("127.0.0.1", server->port());
    ASSERT_TRUE(client);
    Events cev;
    std::mt19937 rng(1234);
    std::vector<std::vector<uint8_t>> messages;
    for (size_t size : {size_t(0), size_t(1), size_t(70000), size_t(3 * 1048576 + 17), size_t(16385)}) {
        std::vector<uint8_t> m(size);
        for (auto& b : m)
            b = static_cast<uint8_t>(rng());
        messages.push_back(std::move(m));
    }
    for (const auto& m : messages) // queued at once, whether or not the connect is done
        client->send(1, m.data(), m.size(), SendMode::ReliableOrdered);

    EXPECT_TRUE(eventually([&] {
        cev.take(*client);
        ev.take(*server);
        return ev.data(1).size() == messages.size();
    }));
    EXPECT_EQ(cev.count(NetEventType::Connected, 1), 1u);
    EXPECT_EQ(client->connectionCount(), 1u);
    EXPECT_EQ(ev.data(1), messages);

    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        server->send(1, it->data(), it->size(), SendMode::Unreliable);
    EXPECT_TRUE(eventually([&] {
        cev.take(*client);
        ev.take(*server);
        return cev.data(1).size() == messages.size();
    }));
    EXPECT_EQ(cev.data(1), std::vector<std::vector<uint8_t>>(messages.rbegin(), messages.rend()));

    client.reset();
    EXPECT_TRUE(eventually([&] {
        ev.take(*server);
        return ev.count(NetEventType::Disconnected, 1) == 1;
    }));
    EXPECT_EQ(server->connectionCount(), 0u);
}

// Messages sent in parts arrive joined, and a stream of small, medium and
// large frames arrives intact when, as a message session does, every poll
// reuses one event: the transport takes that event's previous bytes back for
// later frames, which must never show through.
TEST_F(TcpTransportTest, PartsAndReusedEventsCarryEveryFrameIntact)
{
    auto client = TcpTransport::connect("127.0.0.1", server->port());
    ASSERT_TRUE(client);
    std::mt19937 rng(99);
    auto randomBytes = [&](size_t size) {
        std::vector<uint8_t> m(size);
        for (auto& b : m)
            b = static_cast<uint8_t>(rng());
        return m;
    };
    std::vector<std::vector<uint8_t>> expected;
    for (int round = 0; round < 3; ++round)
        for (size_t size : {size_t(5), size_t(70000), size_t(0), size_t(16383), size_t(16384), size_t(2000),
                            size_t(300001), size_t(65538), size_t(1), size_t(65538)}) {
            std::vector<uint8_t> m = randomBytes(size);
            // In three parts: a head, the middle and a one-byte tail (when long enough).
            const size_t head = std::min<size_t>(size, 2);
            const size_t tail = size > 2 ? 1 : 0;
            const ByteSpan parts[3] = {
                {m.data(), head}, {m.data() + head, size - head - tail}, {m.data() + size - tail, tail}};
            EXPECT_TRUE(client->sendParts(1, parts, 3, SendMode::ReliableOrdered)) << size;
            expected.push_back(std::move(m));
        }

    std::vector<std::vector<uint8_t>> got;
    NetEvent reused;
    EXPECT_TRUE(eventually([&] {
        client->update();
        server->update();
        while (server->poll(reused))
            if (reused.type == NetEventType::Data)
                got.push_back(reused.data); // a copy: `reused` keeps its buffer
        return got.size() >= expected.size();
    }));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "message " << i << " of " << expected[i].size() << " bytes";
}

TEST_F(TcpTransportTest, LocalDisconnectIsSeenByTheRemoteTransport)
{
    auto client = TcpTransport::connect("127.0.0.1", server->port());
    ASSERT_TRUE(client);
    Events cev;
    EXPECT_TRUE(eventually([&] {
        cev.take(*client);
        ev.take(*server);
        return cev.count(NetEventType::Connected, 1) == 1 && ev.count(NetEventType::Connected, 1) == 1;
    }));
    server->disconnect(1);
    EXPECT_TRUE(eventually([&] {
        cev.take(*client);
        return cev.count(NetEventType::Disconnected, 1) == 1;
    }));
    EXPECT_EQ(client->connectionCount(), 0u);
    for (int i = 0; i < 5; ++i) {
        cev.take(*client);
        ev.take(*server);
    }
    EXPECT_EQ(cev.count(NetEventType::Disconnected, 1), 1u);
    EXPECT_EQ(ev.count(NetEventType::Disconnected, 1), 0u);
}

TEST(TcpTransportConnect, RefusedConnectionReportsOnlyDisconnected)
{
    auto probe = TcpTransport::listenLoopback(0);
    ASSERT_TRUE(probe);
    const uint16_t port = probe->port();
    probe.reset(); // nothing listens there now

    auto client = TcpTransport::connect("127.0.0.1", port);
    if (!client)
        return; // refused while starting: the transport was never made
    const uint8_t byte = 1;
    client->send(1, &byte, 1, SendMode::Reliable); // queued, then discarded
    EXPECT_EQ(client->connectionCount(), 0u);
    Events ev;
    EXPECT_TRUE(eventually([&] {
        ev.take(*client);
        return ev.count(NetEventType::Disconnected, 1) == 1;
    }));
    ASSERT_EQ(ev.list.size(), 1u);
    EXPECT_EQ(client->connectionCount(), 0u);
}

TEST(TcpTransportListen, DualStackListenerReportsItsPort)
{
    auto server = TcpTransport::listen(0);
    ASSERT_TRUE(server);
    ASSERT_NE(server->port(), 0);
    auto client = TcpTransport::connect("127.0.0.1", server->port());
    ASSERT_TRUE(client);
    Events sev, cev;
    EXPECT_TRUE(eventually([&] {
        cev.take(*client);
        sev.take(*server);
        return sev.count(NetEventType::Connected, 1) == 1 && cev.count(NetEventType::Connected, 1) == 1;
    }));
}
