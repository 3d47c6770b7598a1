// Scene edits: components, transforms and structural changes, their lock
// rules, and relaying through the host.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ke::test::collab {
namespace {

using Kind = CollabSession::StructuralChange::Kind;

class CollabEdits : public LogTest {};

Bytes lockIdBody(uint64_t id)
{
    BitWriter w;
    w.writeUInt64(id);
    return bodyOf(w);
}

Bytes componentsBody(uint64_t entity, const Bytes& bytes)
{
    BitWriter w;
    writeComponentBody(w, entity, bytes);
    return bodyOf(w);
}

Bytes transformBody(const CollabSession::TransformDelta& d)
{
    BitWriter w;
    CollabSession::writeTransformBody(w, d);
    return bodyOf(w);
}

Bytes structuralBody(const CollabSession::StructuralChange& c)
{
    BitWriter w;
    CollabSession::writeStructuralBody(w, c);
    return bodyOf(w);
}

Bytes withSender(uint32_t sender, const Bytes& body)
{
    BitWriter w;
    w.writeUInt32(sender);
    Bytes out = bodyOf(w);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

CollabSession::TransformDelta sampleDelta(uint64_t entity)
{
    CollabSession::TransformDelta d;
    d.entity = entity;
    d.position = {1, 2, 3};
    d.rotation = {0, 90, 0};
    d.scale = {1, 1, 1};
    return d;
}

// A scripted host with Ann (2) on conn 1 and Bob (3) on conn 2.
struct HostWithTwo {
    explicit HostWithTwo(CollabSession::Config cfg = hostConfig()) : host(NetRole::Host, std::move(cfg))
    {
        host.wire.connect(1);
        host.wire.connect(2);
        host.deliver(1, 1024, joinBody("Ann"));
        host.deliver(2, 1024, joinBody("Bob"));
        host.wire.sent.clear();
    }
    ScriptedEnd host;
};

TEST_F(CollabEdits, WireBodiesAreExact)
{
    EXPECT_EQ(transformBody(sampleDelta(42)).size(), 44u);
    const Bytes transformRelay{0x02, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x42, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(withSender(2, transformBody(sampleDelta(42))), transformRelay);

    const Bytes structuralRelay{0x01, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD};
    EXPECT_EQ(withSender(1, structuralBody({Kind::Create, 9, 4, {0xAB, 0xCD}})), structuralRelay);
    EXPECT_EQ(componentsBody(0x0102030405060708ull, {0xEE}),
              (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0xEE}));
}

TEST_F(CollabEdits, SendChecksSizesAndLocks)
{
    CollabSession::Config cfg = hostConfig();
    cfg.maxPayloadBytes = 16;
    HostWithTwo h(cfg);
    CollabSession& s = h.host.collab;
    ASSERT_TRUE(s.requestLock(1));
    h.host.deliver(1, 1034, lockIdBody(2)); // Ann holds entity 2
    h.host.wire.sent.clear();

    EXPECT_FALSE(s.sendComponents({1, {}}));
    EXPECT_FALSE(s.sendComponents({1, Bytes(17, 1)}));
    EXPECT_TRUE(s.sendComponents({1, Bytes(16, 1)}));
    EXPECT_FALSE(s.sendComponents({3, {1}})); // no lock record
    EXPECT_FALSE(s.sendComponents({2, {1}})); // someone else's lock
    EXPECT_TRUE(s.sendTransform(sampleDelta(1)));
    EXPECT_FALSE(s.sendTransform(sampleDelta(3)));
    EXPECT_FALSE(s.sendTransform(sampleDelta(2)));
    EXPECT_TRUE(s.sendStructural({Kind::Create, 2, 0, {}}));  // creating needs no lock
    EXPECT_TRUE(s.sendStructural({Kind::Destroy, 3, 0, {}})); // nobody holds 3
    EXPECT_FALSE(s.sendStructural({Kind::Reparent, 2, 1, {}}));
    EXPECT_TRUE(s.sendStructural({Kind::Reparent, 1, 0, Bytes(16, 0)}));
    EXPECT_FALSE(s.sendStructural({Kind::Reparent, 1, 0, Bytes(17, 0)}));
    EXPECT_FALSE(s.sendStructural({static_cast<Kind>(3), 1, 0, {}}));

    // The host's own edits go out as relays from participant 1 to both clients, raising nothing here.
    std::vector<uint16_t> expected{1047, 1047, 1040, 1040, 1045, 1045, 1045, 1045, 1045, 1045};
    std::vector<uint16_t> ids;
    for (const Frame& f : h.host.wire.sent)
        ids.push_back(f.id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(h.host.wire.sent[0].body, withSender(1, componentsBody(1, Bytes(16, 1))));
    EXPECT_EQ(h.host.wire.sent[2].mode, SendMode::Unreliable);
    EXPECT_TRUE(h.host.events.components.empty());
    EXPECT_TRUE(h.host.events.structural.empty());
}

TEST_F(CollabEdits, HostAppliesAndRelaysOnlyWhatTheLockAllows)
{
    HostWithTwo h;
    h.host.deliver(1, 1034, lockIdBody(42));
    h.host.wire.sent.clear();

    h.host.deliver(1, 1046, componentsBody(42, {1, 2, 3}));
    h.host.deliver(2, 1046, componentsBody(42, {4})); // Bob has no lock on 42
    h.host.deliver(1, 1039, transformBody(sampleDelta(42)));
    h.host.deliver(2, 1039, transformBody(sampleDelta(42)));
    h.host.deliver(2, 1044, structuralBody({Kind::Reparent, 42, 0, {}})); // Ann holds it
    h.host.deliver(2, 1044, structuralBody({Kind::Create, 77, 42, {5}}));

    ASSERT_EQ(h.host.events.components.size(), 1u);
    EXPECT_EQ(h.host.events.components[0].first, 2u);
    EXPECT_EQ(h.host.events.components[0].second.bytes, (Bytes{1, 2, 3}));
    ASSERT_EQ(h.host.events.transforms.size(), 1u);
    EXPECT_EQ(h.host.events.transforms[0].second.rotation[1], 90.0f);
    ASSERT_EQ(h.host.events.structural.size(), 1u);
    EXPECT_EQ(h.host.events.structural[0].first, 3u);

    ASSERT_EQ(h.host.wire.sent.size(), 3u);
    EXPECT_EQ(h.host.wire.sent[0].conn, 2u);
    EXPECT_EQ(h.host.wire.sent[0].id, 1047);
    EXPECT_EQ(h.host.wire.sent[0].body, withSender(2, componentsBody(42, {1, 2, 3})));
    EXPECT_EQ(h.host.wire.sent[1].id, 1040);
    EXPECT_EQ(h.host.wire.sent[1].mode, SendMode::Unreliable);
    EXPECT_EQ(h.host.wire.sent[2].conn, 1u);
    EXPECT_EQ(h.host.wire.sent[2].id, 1045);
    EXPECT_EQ(h.host.wire.sent[2].body, withSender(3, structuralBody({Kind::Create, 77, 42, {5}})));
}

TEST_F(CollabEdits, DestroyFreesTheEntitysLockBeforeItIsApplied)
{
    HostWithTwo h;
    h.host.deliver(1, 1034, lockIdBody(42));
    h.host.wire.sent.clear();
    h.host.events.order.clear();
    h.host.deliver(1, 1044, structuralBody({Kind::Destroy, 42, 0, {}}));

    EXPECT_FALSE(h.host.collab.lockFor(42));
    EXPECT_EQ(h.host.events.order, (std::vector<std::string>{"lockFreed", "structural"}));
    EXPECT_EQ(h.host.wire.idsTo(2), (std::vector<uint16_t>{1036, 1045}));
    EXPECT_EQ(h.host.wire.idsTo(1), std::vector<uint16_t>{1036});
}

TEST_F(CollabEdits, ClientTakesRelaysButNotItsOwnEcho)
{
    CaptureSink log;
    KE::Log::setVerbosity(KE::Log::Cat::Net, KE::LogLevel::Debug);
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    EXPECT_FALSE(client.collab.sendStructural({Kind::Create, 1, 0, {}})); // not joined
    acceptScripted(client);
    // Relays reach a client that is still receiving its snapshot.
    client.deliver(1, 1047, withSender(3, componentsBody(8, {1})));
    EXPECT_EQ(client.events.components.size(), 1u);
    client.deliver(1, 1029, snapshotBeginBody(0, 0));
    client.deliver(1, 1031, {});

    client.deliver(1, 1047, withSender(2, componentsBody(8, {1}))); // own echo
    client.deliver(1, 1040, withSender(2, transformBody(sampleDelta(8))));
    client.deliver(1, 1045, withSender(2, structuralBody({Kind::Create, 8, 0, {}})));
    EXPECT_EQ(client.events.components.size(), 1u);
    EXPECT_TRUE(client.events.transforms.empty());
    EXPECT_TRUE(client.events.structural.empty());

    client.deliver(1, 1040, withSender(1, transformBody(sampleDelta(8))));
    client.deliver(1, 1045, withSender(1, structuralBody({Kind::Reparent, 8, 3, {9}})));
    ASSERT_EQ(client.events.transforms.size(), 1u);
    EXPECT_EQ(client.events.transforms[0].second.entity, 8u);
    ASSERT_EQ(client.events.structural.size(), 1u);
    EXPECT_EQ(client.events.structural[0].second.parent, 3u);
    EXPECT_EQ(client.events.structural[0].second.payload, Bytes{9});
    EXPECT_EQ(log.count("Collab: structural change from participant 1 (net id 8, kind 2)"), 1);

    // With the link gone every send answers false.
    client.deliver(1, 1036, [] {
        BitWriter w;
        w.writeUInt64(8);
        w.writeBool(true);
        w.writeUInt32(2);
        w.writeString("Ann");
        return bodyOf(w);
    }());
    ASSERT_TRUE(client.collab.sendComponents({8, {1}}));
    EXPECT_EQ(client.wire.framesOf(1046).back().body, componentsBody(8, {1}));
    client.wire.drop(1);
    client.pump();
    EXPECT_FALSE(client.collab.sendComponents({8, {1}}));
    EXPECT_FALSE(client.collab.sendTransform(sampleDelta(8)));
    EXPECT_FALSE(client.collab.sendStructural({Kind::Create, 9, 0, {}}));
}

class CollabEditsOverLink : public ::testing::TestWithParam<Link> {};

TEST_P(CollabEditsOverLink, EditsFlowFromEachClientToEveryoneElse)
{
    CollabWorld world(GetParam());
    Node& ann = world.join(clientConfig("Ann"));
    Node& bob = world.join(clientConfig("Bob"));
    ASSERT_TRUE(ann.collab.requestLock(42));
    ASSERT_TRUE(world.host().collab.requestLock(43));
    ASSERT_TRUE(world.pumpUntil([&] { return ann.collab.ownsLock(42) && ann.collab.lockFor(43); }));

    ASSERT_TRUE(ann.collab.sendComponents({42, {1, 2, 3}}));
    ASSERT_TRUE(ann.collab.sendTransform(sampleDelta(42)));
    ASSERT_TRUE(bob.collab.sendStructural({Kind::Create, 99, 42, {7, 7}}));
    ASSERT_TRUE(world.host().collab.sendComponents({43, {5}}));
    ASSERT_TRUE(world.pumpUntil([&] {
        return bob.events.components.size() == 2 && bob.events.transforms.size() == 1 &&
               ann.events.structural.size() == 1 && ann.events.components.size() == 1 &&
               world.host().events.structural.size() == 1;
    }));

    EXPECT_EQ(world.host().events.components.size(), 1u); // Ann's; its own raises nothing
    EXPECT_EQ(world.host().events.components[0].first, 2u);
    EXPECT_EQ(world.host().events.transforms.size(), 1u);
    // Ann's edit makes a round trip through the host, the host's own does not: either may come first.
    auto fromAnn = bob.events.components[0].first == 2 ? bob.events.components[0] : bob.events.components[1];
    auto fromHost = bob.events.components[0].first == 2 ? bob.events.components[1] : bob.events.components[0];
    EXPECT_EQ(fromAnn.first, 2u);
    EXPECT_EQ(fromAnn.second.bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(fromHost.first, 1u);
    EXPECT_EQ(fromHost.second.bytes, Bytes{5});
    EXPECT_EQ(bob.events.transforms[0].second.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(ann.events.components[0].first, 1u);
    EXPECT_EQ(ann.events.structural[0].first, 3u);
    EXPECT_EQ(ann.events.structural[0].second.payload, (Bytes{7, 7}));
    EXPECT_TRUE(ann.events.transforms.empty());
    EXPECT_TRUE(bob.events.structural.empty());
}

INSTANTIATE_TEST_SUITE_P(Links, CollabEditsOverLink, ::testing::Values(Link::Loopback, Link::Tcp), linkName);

} // namespace
} // namespace ke::test::collab
