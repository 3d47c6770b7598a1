// The in-process loopback pair and the transport base's sendToMany.

#include "Net/LoopbackTransport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace KE::Net;

namespace {

std::vector<NetEvent> drain(ITransport& t)
{
    std::vector<NetEvent> out;
    NetEvent e;
    while (t.poll(e))
        out.push_back(std::move(e));
    return out;
}

void send(ITransport& t, uint32_t connection, const std::vector<uint8_t>& bytes)
{
    t.send(connection, bytes.data(), bytes.size(), SendMode::Unreliable);
}

} // namespace

TEST(LoopbackTransport, FreshPairReportsConnectedBeforeData)
{
    auto [a, b] = LoopbackTransport::createPair();
    EXPECT_EQ(a->connectionCount(), 1u);
    EXPECT_EQ(b->connectionCount(), 1u);
    send(*a, 1, {1, 2, 3});
    send(*a, 1, {});
    send(*a, 1, {4});
    const auto events = drain(*b);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, NetEventType::Connected);
    EXPECT_EQ(events[0].connection, 1u);
    EXPECT_TRUE(events[0].data.empty());
    EXPECT_EQ(events[1].type, NetEventType::Data);
    EXPECT_EQ(events[1].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(events[2].type, NetEventType::Data);
    EXPECT_TRUE(events[2].data.empty());
    EXPECT_EQ(events[3].data, std::vector<uint8_t>{4});

    const auto own = drain(*a);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].type, NetEventType::Connected);
}

TEST(LoopbackTransport, PollOnEmptyQueueLeavesEventUntouched)
{
    auto [a, b] = LoopbackTransport::createPair();
    drain(*a);
    NetEvent e;
    e.type = NetEventType::Disconnected;
    e.connection = 77;
    e.data = {9};
    EXPECT_FALSE(a->poll(e));
    EXPECT_EQ(e.type, NetEventType::Disconnected);
    EXPECT_EQ(e.connection, 77u);
    EXPECT_EQ(e.data, std::vector<uint8_t>{9});
}

TEST(LoopbackTransport, SendToAnyOtherConnectionIsDropped)
{
    auto [a, b] = LoopbackTransport::createPair();
    drain(*b);
    send(*a, 2, {1});
    send(*a, 0, {1});
    EXPECT_TRUE(drain(*b).empty());
}

TEST(LoopbackTransport, DisconnectReportsOnceOnTheOtherEndOnly)
{
    auto [a, b] = LoopbackTransport::createPair();
    drain(*a);
    drain(*b);
    a->disconnect(1);
    EXPECT_EQ(a->connectionCount(), 0u);
    EXPECT_EQ(b->connectionCount(), 0u);
    EXPECT_TRUE(drain(*a).empty());
    auto events = drain(*b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NetEventType::Disconnected);
    EXPECT_EQ(events[0].connection, 1u);

    a->disconnect(1);
    b->disconnect(1);
    send(*a, 1, {1});
    send(*b, 1, {1});
    EXPECT_TRUE(drain(*a).empty());
    EXPECT_TRUE(drain(*b).empty());
}

TEST(LoopbackTransport, DestroyingOneEndDisconnectsTheOther)
{
    auto [a, b] = LoopbackTransport::createPair();
    send(*b, 1, {5}); // unread by a, discarded with it
    drain(*b);
    a.reset();
    EXPECT_EQ(b->connectionCount(), 0u);
    auto events = drain(*b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NetEventType::Disconnected);
    send(*b, 1, {1});
    EXPECT_TRUE(drain(*b).empty());
}

// The two ends driven from two threads: every message arrives once, in order.
TEST(LoopbackTransport, TwoThreadsExchangeInOrder)
{
    auto [a, b] = LoopbackTransport::createPair();
    constexpr uint32_t kCount = 20000;
    auto pump = [](LoopbackTransport& self) {
        uint32_t next = 0;
        uint32_t sent = 0;
        NetEvent e;
        while (next < kCount || sent < kCount) {
            if (sent < kCount) {
                const uint8_t bytes[4] = {uint8_t(sent), uint8_t(sent >> 8), uint8_t(sent >> 16), 0};
                self.send(1, bytes, sizeof bytes, SendMode::ReliableOrdered);
                ++sent;
            }
            while (self.poll(e)) {
                if (e.type != NetEventType::Data)
                    continue;
                const uint32_t value = e.data[0] | (e.data[1] << 8) | (e.data[2] << 16);
                ASSERT_EQ(value, next);
                ++next;
            }
        }
    };
    std::thread other([&] { pump(*b); });
    pump(*a);
    other.join();
}

namespace {

struct RecordingTransport : ITransport {
    std::vector<uint32_t> sentTo;
    void update() override {}
    bool send(uint32_t connection, const uint8_t*, size_t, SendMode) override
    {
        sentTo.push_back(connection);
        return connection != 3;
    }
    bool poll(NetEvent&) override { return false; }
    void disconnect(uint32_t) override {}
    size_t connectionCount() const override { return 0; }
};

} // namespace

TEST(TransportBase, SendToManySendsOncePerListedIdInOrder)
{
    RecordingTransport t;
    EXPECT_FALSE(t.fansOut());
    const uint32_t ids[] = {3, 3, 5};
    const uint8_t byte = 1;
    // One refused send (this transport refuses connection 3) makes the whole answer false.
    EXPECT_FALSE(t.sendToMany(ids, 3, &byte, 1, SendMode::Reliable));
    EXPECT_EQ(t.sentTo, (std::vector<uint32_t>{3, 3, 5}));
    EXPECT_TRUE(t.sendToMany(ids + 2, 1, &byte, 1, SendMode::Reliable));
    EXPECT_TRUE(t.sendToMany(ids, 0, &byte, 1, SendMode::Reliable));
    EXPECT_EQ(t.sentTo.size(), 4u);
}
