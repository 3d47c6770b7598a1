// Presence: the wire form of a camera and selection, the send rate rules, and
// relaying through the host.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ke::test::collab {
namespace {

class CollabPresence : public LogTest {};

const std::array<float, 4> kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

PresenceState readBack(const CollabSession& s, const Bytes& body, bool* ok = nullptr)
{
    BitReader r(body.data(), body.size());
    PresenceState state;
    const bool read = s.readPresenceBody(r, state);
    if (ok)
        *ok = read;
    return state;
}

TEST_F(CollabPresence, BodyQuantisesRotationToSixteenBits)
{
    CollabSession s(nullptr, NetRole::Host, hostConfig());
    PresenceState state;
    state.position = {1.0f, 2.0f, 3.0f};
    state.rotation = kIdentity;
    state.selection = {7};
    BitWriter w;
    w.writeUInt32(2);
    s.writePresenceBody(w, state);
    const Bytes golden{0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,
                       0x00, 0x00, 0x40, 0x40, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0xFF, 0xFF,
                       0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bodyOf(w), golden);

    const Bytes body(golden.begin() + 4, golden.end());
    bool ok = false;
    const PresenceState back = readBack(s, body, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back.valid);
    EXPECT_NEAR(back.rotation[0], 0.0000153f, 1e-7f);
    EXPECT_EQ(back.rotation[3], 1.0f);
    EXPECT_EQ(back.selection, std::vector<uint64_t>{7});

    // Out-of-range and NaN components are clamped before rounding.
    state.rotation = {1.5f, -3.0f, std::nanf(""), 0.5f};
    BitWriter clamped;
    s.writePresenceBody(clamped, state);
    const PresenceState c = readBack(s, bodyOf(clamped));
    EXPECT_EQ(c.rotation[0], 1.0f);
    EXPECT_EQ(c.rotation[1], -1.0f);
    EXPECT_EQ(c.rotation[2], -1.0f);
    EXPECT_NEAR(c.rotation[3], 0.5f, 1e-4f);
}

TEST_F(CollabPresence, SelectionsAreCutOnTheWayOutAndRefusedOnTheWayIn)
{
    CollabSession s(nullptr, NetRole::Host, hostConfig());
    std::vector<uint64_t> many(1025);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = i + 1;
    s.setLocalPresence({0, 0, 0}, kIdentity, many);
    ASSERT_EQ(s.localPresence.selection.size(), 1024u);
    EXPECT_EQ(s.presenceOf(1)->selection.size(), 1024u);

    PresenceState big;
    big.selection = many;
    BitWriter w;
    s.writePresenceBody(w, big);
    EXPECT_EQ(readBack(s, bodyOf(w)).selection.size(), 1024u);

    // A body announcing 1025 ids is malformed, and so is a count the body cannot hold.
    for (uint16_t count : {uint16_t(1025), uint16_t(5)}) {
        BitWriter lying;
        for (int i = 0; i < 3; ++i)
            lying.writeFloat(0);
        for (int i = 0; i < 4; ++i)
            lying.writeUInt16(0);
        lying.writeUInt16(count);
        lying.writeUInt64(1);
        bool ok = true;
        readBack(s, bodyOf(lying), &ok);
        EXPECT_FALSE(ok) << count;
    }
}

// A host with one joined client on conn 1.
struct HostWithClient {
    HostWithClient() : host(NetRole::Host, hostConfig())
    {
        host.wire.connect(1);
        host.deliver(1, 1024, JoinRequest{}.body());
        host.wire.sent.clear();
    }
    size_t presenceSends() const { return host.wire.framesOf(1033).size(); }
    ScriptedEnd host;
};

TEST_F(CollabPresence, SendsAreRateLimitedWithAKeepAlive)
{
    HostWithClient h;
    CollabSession& s = h.host.collab;
    s.update(1000);
    EXPECT_EQ(h.presenceSends(), 0u); // nothing until a presence is set

    s.setLocalPresence({0, 0, 0}, kIdentity, {});
    s.update(1000);
    ASSERT_EQ(h.presenceSends(), 1u); // the first goes at once
    EXPECT_EQ(h.host.wire.sent.back().mode, SendMode::Unreliable);
    EXPECT_EQ(h.host.wire.sent.back().conn, 1u);

    s.setLocalPresence({0.001f, 0, 0}, kIdentity, {}); // within the epsilon
    s.update(1100);
    s.update(2999);
    EXPECT_EQ(h.presenceSends(), 1u);
    s.update(3000); // keep-alive
    EXPECT_EQ(h.presenceSends(), 2u);

    s.setLocalPresence({0.001f, 0.003f, 0}, kIdentity, {});
    s.update(3099);
    EXPECT_EQ(h.presenceSends(), 2u);
    s.update(3100); // changed and the interval has passed
    EXPECT_EQ(h.presenceSends(), 3u);

    s.setLocalPresence({0.001f, 0.003f, 0}, kIdentity, {5});
    s.update(3200);
    EXPECT_EQ(h.presenceSends(), 4u); // a selection change counts
    s.setLocalPresence({0.001f, 0.003f, 0}, {0, 0, 0.002f, 1}, {5});
    s.update(3300);
    EXPECT_EQ(h.presenceSends(), 5u); // and so does a rotation change
}

TEST_F(CollabPresence, HostStoresAndRelaysAClientsPresence)
{
    CaptureSink log;
    HostWithClient h;
    h.host.wire.connect(2);
    h.host.deliver(2, 1024, joinBody("Bob"));
    h.host.wire.sent.clear();

    PresenceState state;
    state.position = {4, 5, 6};
    state.rotation = kIdentity;
    state.selection = {9, 10};
    BitWriter w;
    h.host.collab.writePresenceBody(w, state);
    h.host.deliver(1, 1032, bodyOf(w));

    ASSERT_EQ(h.host.events.presence.size(), 1u);
    EXPECT_EQ(h.host.events.presence[0].first, 2u);
    EXPECT_EQ(h.host.collab.presenceOf(2)->selection, (std::vector<uint64_t>{9, 10}));
    ASSERT_EQ(h.host.wire.sent.size(), 1u); // relayed to Bob only, unreliable
    EXPECT_EQ(h.host.wire.sent[0].conn, 2u);
    EXPECT_EQ(h.host.wire.sent[0].id, 1033);
    EXPECT_EQ(h.host.wire.sent[0].mode, SendMode::Unreliable);
    BitWriter relay;
    relay.writeUInt32(2);
    h.host.collab.writePresenceBody(relay, *h.host.collab.presenceOf(2));
    EXPECT_EQ(h.host.wire.sent[0].body, bodyOf(relay));

    // From a link that never joined: dropped with a warning.
    h.host.wire.connect(3);
    h.host.deliver(3, 1032, bodyOf(w));
    EXPECT_EQ(log.count("Presence from conn 3, which is not a joined participant — ignored"), 1);
    EXPECT_EQ(h.host.events.presence.size(), 1u);
}

TEST_F(CollabPresence, AJoinerGetsTheKnownPresencesReliablyAfterTheLockTable)
{
    HostWithClient h;
    h.host.collab.setLocalPresence({1, 1, 1}, kIdentity, {});
    BitWriter w;
    h.host.collab.writePresenceBody(w, PresenceState{});
    h.host.deliver(1, 1032, bodyOf(w));
    h.host.wire.sent.clear();

    h.host.wire.connect(2);
    h.host.deliver(2, 1024, joinBody("Bob"));
    EXPECT_EQ(h.host.wire.idsTo(2), (std::vector<uint16_t>{1025, 1029, 1030, 1031, 1038, 1033, 1033}));
    for (const Frame& f : h.host.wire.framesOf(1033))
        EXPECT_EQ(f.mode, SendMode::ReliableOrdered);
}

TEST_F(CollabPresence, ClientTakesRelaysButNotItsOwnAndSendsOnlyOnceJoined)
{
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    client.collab.setLocalPresence({1, 2, 3}, kIdentity, {});
    acceptScripted(client);
    client.pump(5000);
    EXPECT_TRUE(client.wire.framesOf(1032).empty()); // accepted, not yet joined
    client.deliver(1, 1029, snapshotBeginBody(0, 0));
    client.deliver(1, 1031, {});
    client.pump(5000);
    ASSERT_EQ(client.wire.framesOf(1032).size(), 1u);
    EXPECT_EQ(client.wire.framesOf(1032)[0].mode, SendMode::Unreliable);

    for (uint32_t id : {2u, 3u}) { // 2 is this client itself
        BitWriter w;
        w.writeUInt32(id);
        client.collab.writePresenceBody(w, PresenceState{});
        client.deliver(1, 1033, bodyOf(w));
    }
    ASSERT_EQ(client.events.presence.size(), 1u);
    EXPECT_EQ(client.events.presence[0].first, 3u);
    EXPECT_TRUE(client.collab.presenceOf(3)->valid);

    // Losing the link forgets every presence; a new link and join send again at once.
    client.wire.drop(1);
    client.pump(5001);
    EXPECT_TRUE(client.collab.presence.empty());
    EXPECT_FALSE(client.collab.presenceSent);
}

class CollabPresenceOverLink : public ::testing::TestWithParam<Link> {};

TEST_P(CollabPresenceOverLink, EveryoneSeesEveryoneElse)
{
    CollabWorld world(GetParam());
    Node& ann = world.join(clientConfig("Ann"));
    Node& bob = world.join(clientConfig("Bob"));
    world.host().collab.setLocalPresence({1, 0, 0}, kIdentity, {});
    ann.collab.setLocalPresence({2, 0, 0}, kIdentity, {21});
    bob.collab.setLocalPresence({3, 0, 0}, kIdentity, {31, 32});
    auto sees = [](Node& n, uint32_t id, float x) {
        const auto p = n.collab.presenceOf(id);
        return p && p->valid && p->position[0] == x;
    };
    ASSERT_TRUE(world.pumpUntil([&] {
        return sees(world.host(), 2, 2) && sees(world.host(), 3, 3) && sees(ann, 1, 1) && sees(ann, 3, 3) &&
               sees(bob, 1, 1) && sees(bob, 2, 2);
    }));
    EXPECT_EQ(bob.collab.presenceOf(2)->selection, std::vector<uint64_t>{21});
    EXPECT_EQ(ann.collab.presenceOf(3)->selection, (std::vector<uint64_t>{31, 32}));
}

INSTANTIATE_TEST_SUITE_P(Links, CollabPresenceOverLink, ::testing::Values(Link::Loopback, Link::Tcp),
                         linkName);

} // namespace
} // namespace ke::test::collab
