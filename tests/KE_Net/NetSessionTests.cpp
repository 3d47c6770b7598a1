// The message session: framing by 16-bit id, peer list, dispatch, fan-out
// choice and the warnings for frames it cannot dispatch.

#include "LogCapture.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetSession.h"
#include "Net/TcpTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>

using namespace KE::Net;
using ke::test::CaptureSink;

namespace {

// A transport that hands out scripted events and records what the session
// asks of it.
struct FakeTransport : ITransport {
    explicit FakeTransport(bool fanOut = false) : fanOut(fanOut) {}

    struct Sent {
        uint32_t connection;
        std::vector<uint8_t> bytes;
    };
    struct Many {
        std::vector<uint32_t> connections;
        std::vector<uint8_t> bytes;
    };

    bool fanOut;
    std::deque<NetEvent> queued;
    std::vector<Sent> sent;
    std::vector<Many> many;
    std::vector<uint32_t> disconnected;
    uint32_t refused = 0; // a connection whose messages this transport does not take

    void update() override {}
    bool send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode) override
    {
        sent.push_back({connection, std::vector<uint8_t>(bytes, bytes + length)});
        return connection != refused;
    }
    bool poll(NetEvent& event) override
    {
        if (queued.empty())
            return false;
        event = std::move(queued.front());
        queued.pop_front();
        return true;
    }
    void disconnect(uint32_t connection) override { disconnected.push_back(connection); }
    size_t connectionCount() const override { return 0; }
    bool fansOut() const override { return fanOut; }
    bool sendToMany(const uint32_t* connections, size_t count, const uint8_t* bytes, size_t length,
                    SendMode) override
    {
        many.push_back({std::vector<uint32_t>(connections, connections + count),
                        std::vector<uint8_t>(bytes, bytes + length)});
        return std::find(connections, connections + count, refused) == connections + count;
    }

    void push(NetEventType type, uint32_t connection, std::vector<uint8_t> data = {})
    {
        NetEvent e;
        e.type = type;
        e.connection = connection;
        e.data = std::move(data);
        queued.push_back(std::move(e));
    }
};

BitWriter oneTrueBool()
{
    BitWriter w;
    w.writeBool(true);
    return w;
}

class NetSessionTest : public ke::test::LogTest {};

} // namespace

TEST_F(NetSessionTest, FramesAreIdLittleEndianThenBody)
{
    FakeTransport t;
    NetSession s(&t, NetRole::Host);
    s.send(9, 0x0401, SendMode::ReliableOrdered);
    s.send(9, 0x0401, oneTrueBool(), SendMode::ReliableOrdered);
    ASSERT_EQ(t.sent.size(), 2u);
    EXPECT_EQ(t.sent[0].connection, 9u);
    EXPECT_EQ(t.sent[0].bytes, (std::vector<uint8_t>{0x01, 0x04}));
    EXPECT_EQ(t.sent[1].bytes, (std::vector<uint8_t>{0x01, 0x04, 0x01}));
    EXPECT_EQ(s.frame(0xABCD, BitWriter()), (std::vector<uint8_t>{0xCD, 0xAB}));
    EXPECT_TRUE(s.peers.empty()); // the target need not be a peer
}

TEST_F(NetSessionTest, DispatchByIdWithReaderBehindTheId)
{
    FakeTransport t;
    NetSession s(&t, NetRole::Client);
    std::vector<std::pair<uint32_t, uint64_t>> calls;
    bool flag = false;
    s.on(0x0401, [&](uint32_t connection, BitReader& r) {
        calls.push_back({connection, r.bitsLeft()});
        if (r.bitsLeft() > 0) {
            EXPECT_TRUE(r.readBool(flag));
        }
    });
    s.on(7, [&](uint32_t, BitReader&) { ADD_FAILURE() << "replaced handler ran"; });
    int replaced = 0;
    s.on(7, [&](uint32_t, BitReader&) { ++replaced; });

    CaptureSink log;
    t.push(NetEventType::Data, 4, {0x01});             // too short
    t.push(NetEventType::Data, 4, {0x01, 0x04});       // exactly the id
    t.push(NetEventType::Data, 5, {0x01, 0x04, 0x01}); // id and one true bool
    t.push(NetEventType::Data, 5, {0x07, 0x00});
    s.pump();
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint64_t>>{{4, 0}, {5, 8}}));
    EXPECT_TRUE(flag);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Warning,
                        "Dropping a 1 B datagram from conn 4: too short to even hold a message id"));
}

TEST_F(NetSessionTest, UnknownIdsWarnOncePerFiveSeconds)
{
    FakeTransport t;
    NetSession s(&t, NetRole::Host);
    s.on(0x0500, NetSession::Handler()); // an empty handler counts as none
    CaptureSink log;
    t.push(NetEventType::Data, 2, {0x00, 0x05});
    t.push(NetEventType::Data, 3, {0x34, 0x12, 0xFF});
    s.pump();
    EXPECT_EQ(log.count(KE::Log::Cat::Net, KE::LogLevel::Warning, "No handler for message id"), 1);
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Net, KE::LogLevel::Warning,
                "No handler for message id 1280 (from conn 2) \xE2\x80\x94 the peer is probably running a "
                "different engine build"));
}

TEST_F(NetSessionTest, PeerListAndCallbacks)
{
    FakeTransport t;
    NetSession s(&t, NetRole::Host);
    std::vector<uint32_t> ups, downs;
    s.onConnect = [&](uint32_t c) { ups.push_back(c); };
    s.onDisconnect = [&](uint32_t c) { downs.push_back(c); };
    t.push(NetEventType::Connected, 3);
    t.push(NetEventType::Connected, 1);
    t.push(NetEventType::Connected, 3);    // already a peer: list unchanged, callback still runs
    t.push(NetEventType::Disconnected, 9); // never a peer (a failed connect): callback still runs
    s.pump();
    EXPECT_EQ(s.peers, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(ups, (std::vector<uint32_t>{3, 1, 3}));
    EXPECT_EQ(downs, std::vector<uint32_t>{9});

    t.push(NetEventType::Disconnected, 3);
    s.pump();
    EXPECT_EQ(s.peers, std::vector<uint32_t>{1});

    CaptureSink log;
    s.disconnect(1);
    EXPECT_TRUE(s.peers.empty());
    EXPECT_EQ(t.disconnected, std::vector<uint32_t>{1});
    EXPECT_EQ(downs, (std::vector<uint32_t>{9, 3})); // not called for a local disconnect
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Info, "Session: dropping conn 1 from this side"));
}

TEST_F(NetSessionTest, BroadcastWithoutFanOut)
{
    FakeTransport t;
    NetSession s(&t, NetRole::Host);
    EXPECT_FALSE(s.usesFanOut);
    s.broadcast(3, oneTrueBool(), SendMode::Reliable);
    s.broadcastExcept(1, 3, oneTrueBool(), SendMode::Reliable);
    s.sendTo({}, 3, oneTrueBool(), SendMode::Reliable);
    EXPECT_TRUE(t.sent.empty());

    t.push(NetEventType::Connected, 1);
    s.pump();
    s.broadcastExcept(1, 3, oneTrueBool(), SendMode::Reliable); // the only peer is excluded
    EXPECT_TRUE(t.sent.empty());

    t.push(NetEventType::Connected, 2);
    t.push(NetEventType::Connected, 5);
    s.pump();
    s.broadcast(3, oneTrueBool(), SendMode::Reliable);
    s.broadcastExcept(2, 4, BitWriter(), SendMode::Reliable);
    s.sendTo({5, 5, 8}, 6, BitWriter(), SendMode::Reliable);
    std::vector<uint32_t> order;
    for (const auto& sent : t.sent)
        order.push_back(sent.connection);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 5, 1, 5, 5, 5, 8}));
    EXPECT_EQ(t.sent[0].bytes, (std::vector<uint8_t>{0x03, 0x00, 0x01}));
    EXPECT_EQ(t.sent[3].bytes, (std::vector<uint8_t>{0x04, 0x00}));
    EXPECT_TRUE(t.many.empty());
}

TEST_F(NetSessionTest, BroadcastOnAFanOutTransport)
{
    FakeTransport t(true);
    NetSession s(&t, NetRole::Host);
    EXPECT_TRUE(s.usesFanOut);
    t.push(NetEventType::Connected, 4);
    s.pump();
    s.broadcast(3, oneTrueBool(), SendMode::Reliable);
    ASSERT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(t.sent[0].connection, 4u);
    EXPECT_TRUE(t.many.empty());

    t.push(NetEventType::Connected, 2);
    t.push(NetEventType::Connected, 9);
    s.pump();
    s.broadcast(3, oneTrueBool(), SendMode::Reliable);
    ASSERT_EQ(t.many.size(), 1u);
    EXPECT_EQ(t.many[0].connections, (std::vector<uint32_t>{4, 2, 9}));
    EXPECT_EQ(t.many[0].bytes, (std::vector<uint8_t>{0x03, 0x00, 0x01}));

    s.broadcastExcept(2, 3, BitWriter(), SendMode::Reliable);
    ASSERT_EQ(t.many.size(), 2u);
    EXPECT_EQ(t.many[1].connections, (std::vector<uint32_t>{4, 9}));
    s.sendTo({}, 3, BitWriter(), SendMode::Reliable);
    EXPECT_EQ(t.many.size(), 2u);
    EXPECT_EQ(t.sent.size(), 1u);
}

// A message the transport does not take, for any one recipient, makes the
// send answer false, with and without fan-out; no recipient at all is no refusal.
TEST_F(NetSessionTest, SendsAnswerWhetherTheTransportTookTheMessage)
{
    for (bool fanOut : {false, true}) {
        FakeTransport t(fanOut);
        t.refused = 5;
        NetSession s(&t, NetRole::Host);
        EXPECT_TRUE(s.broadcast(3, BitWriter(), SendMode::Reliable)) << fanOut;
        t.push(NetEventType::Connected, 2);
        t.push(NetEventType::Connected, 5);
        s.pump();
        EXPECT_TRUE(s.send(2, 3, oneTrueBool(), SendMode::Reliable)) << fanOut;
        EXPECT_FALSE(s.send(5, 3, SendMode::Reliable)) << fanOut;
        EXPECT_FALSE(s.sendFrame(5, 3, s.frame(3, BitWriter()), SendMode::Reliable)) << fanOut;
        EXPECT_FALSE(s.broadcast(3, BitWriter(), SendMode::Reliable)) << fanOut;
        EXPECT_TRUE(s.broadcastExcept(5, 3, BitWriter(), SendMode::Reliable)) << fanOut;
        EXPECT_FALSE(s.broadcastExcept(2, 3, BitWriter(), SendMode::Reliable)) << fanOut;
        EXPECT_FALSE(s.sendTo({2, 5, 7}, 3, BitWriter(), SendMode::Reliable)) << fanOut;
        EXPECT_TRUE(s.sendTo({2, 7}, 3, BitWriter(), SendMode::Reliable)) << fanOut;
        EXPECT_TRUE(s.sendTo({}, 3, BitWriter(), SendMode::Reliable)) << fanOut;
    }
}

TEST_F(NetSessionTest, WithoutTransport)
{
    NetSession s(nullptr, NetRole::Client);
    EXPECT_FALSE(s.usesFanOut);
    CaptureSink log;
    EXPECT_FALSE(s.send(1, 1030, oneTrueBool(), SendMode::Reliable));
    EXPECT_FALSE(s.broadcast(1, BitWriter(), SendMode::Reliable));
    EXPECT_FALSE(s.sendTo({1, 2}, 1, BitWriter(), SendMode::Reliable));
    EXPECT_FALSE(s.fanOut({1, 2}, 1, BitWriter(), SendMode::Reliable));
    s.disconnect(1);
    s.pump();
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Warning,
                        "Send of message 1030 dropped: session has no transport"));
    EXPECT_EQ(log.count("Send of message"), 1);
    EXPECT_EQ(log.count("Session: dropping"), 0);
}

TEST_F(NetSessionTest, HandlerExceptionLeavesLaterEventsQueued)
{
    FakeTransport t;
    NetSession s(&t, NetRole::Host);
    int calls = 0;
    s.on(1, [&](uint32_t, BitReader&) {
        if (++calls == 1)
            throw std::runtime_error("bad body");
    });
    t.push(NetEventType::Data, 1, {0x01, 0x00});
    t.push(NetEventType::Data, 1, {0x01, 0x00});
    EXPECT_THROW(s.pump(), std::runtime_error);
    EXPECT_EQ(t.queued.size(), 1u);
    s.pump();
    EXPECT_EQ(calls, 2);
}

// Two sessions over a loopback pair: a request and the reply sent from inside
// the handler.
TEST_F(NetSessionTest, RequestAndReplyOverTheLoopbackPair)
{
    auto [hostEnd, clientEnd] = LoopbackTransport::createPair();
    NetSession host(hostEnd.get(), NetRole::Host);
    NetSession client(clientEnd.get(), NetRole::Client);
    host.on(1100, [&](uint32_t connection, BitReader& r) {
        std::string name;
        uint32_t value = 0;
        ASSERT_TRUE(r.readString(name));
        ASSERT_TRUE(r.readUInt32(value));
        BitWriter reply;
        reply.writeString("hello " + name);
        reply.writeUInt32(value * 2);
        host.send(connection, 1101, reply, SendMode::ReliableOrdered);
    });
    std::string answer;
    uint32_t doubled = 0;
    client.on(1101, [&](uint32_t, BitReader& r) {
        ASSERT_TRUE(r.readString(answer));
        ASSERT_TRUE(r.readUInt32(doubled));
    });
    client.pump();
    host.pump();
    EXPECT_EQ(client.peers, std::vector<uint32_t>{1});
    EXPECT_EQ(host.peers, std::vector<uint32_t>{1});
    BitWriter request;
    request.writeString("kestrel");
    request.writeUInt32(21);
    client.send(1, 1100, request, SendMode::ReliableOrdered);
    host.pump();
    client.pump();
    EXPECT_EQ(answer, "hello kestrel");
    EXPECT_EQ(doubled, 42u);

    std::vector<uint32_t> gone;
    client.onDisconnect = [&](uint32_t c) { gone.push_back(c); };
    host.disconnect(1);
    client.pump();
    EXPECT_EQ(gone, std::vector<uint32_t>{1});
    EXPECT_TRUE(client.peers.empty());
}

// Over TCP a long body goes out in parts (id, whole bytes, the last partial
// byte) without being framed into one buffer first; it arrives bit for bit.
TEST_F(NetSessionTest, LongBodiesWithAPartialByteCrossTcpIntact)
{
    auto listener = TcpTransport::listenLoopback(0);
    ASSERT_TRUE(listener);
    auto link = TcpTransport::connect("127.0.0.1", listener->port());
    ASSERT_TRUE(link);
    NetSession host(listener.get(), NetRole::Host);
    NetSession client(link.get(), NetRole::Client);
    std::vector<std::vector<uint8_t>> received;
    std::vector<uint32_t> tailBits;
    host.on(1200, [&](uint32_t, BitReader& r) {
        std::vector<uint8_t> bytes(r.bitsLeft() / 8 - 1); // all but the last, partial byte
        uint32_t bits = 0;
        r.readBytes(bytes.data(), bytes.size());
        r.readBits(3, bits);
        tailBits.push_back(r.bitsLeft() == 5 ? bits : 99); // then only the zero padding is left
        received.push_back(std::move(bytes));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto pumpBoth = [&] {
        link->update();
        listener->update();
        client.pump();
        host.pump();
        return std::chrono::steady_clock::now() < deadline;
    };
    while (host.peers.empty() || client.peers.empty())
        ASSERT_TRUE(pumpBoth());

    std::vector<std::vector<uint8_t>> sent;
    for (size_t size : {size_t(10), size_t(40000), size_t(200000)}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + size);
        BitWriter body;
        body.writeBytes(bytes.data(), bytes.size());
        body.writeBits(5, 3);
        EXPECT_TRUE(client.send(1, 1200, body, SendMode::ReliableOrdered));
        sent.push_back(std::move(bytes));
    }
    while (received.size() < sent.size())
        ASSERT_TRUE(pumpBoth());
    EXPECT_EQ(received, sent);
    EXPECT_EQ(tailBits, (std::vector<uint32_t>{5, 5, 5}));
}
