// Scene edits: components, transforms and structural changes, their lock
// rules, and relaying through the host.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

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
    // The edit limit is held below the frame limit by exactly this relay's overhead.
    EXPECT_EQ(framed(1045, structuralRelay).size() - 2, kEditOverheadBytes);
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

TcpTransport& tcpOf(Node& node)
{
    return static_cast<TcpTransport&>(*node.transport);
}

// Edits whose message the TCP transport refuses answer false, from a client
// and from the host; an edit that reaches the host but whose relay is refused
// is reported, not passed over. The frame limit is set far below the
// session's so every message shape meets it.
TEST_F(CollabEdits, SendsTheTransportRefusesAnswerFalse)
{
    CollabWorld world(Link::Tcp);
    Node& ann = world.join(clientConfig("Ann"));
    Node& bob = world.join(clientConfig("Bob"));
    ASSERT_TRUE(ann.collab.requestLock(42));
    ASSERT_TRUE(world.host().collab.requestLock(43));
    ASSERT_TRUE(world.pumpUntil([&] { return ann.collab.ownsLock(42) && bob.collab.lockFor(43); }));
    constexpr uint32_t kFrame = 64;
    for (Node* node : {&world.host(), &ann, &bob})
        tcpOf(*node).setMaxFrameSize(kFrame);

    // Overheads: a components update 14 bytes, its relay 18; a structural update 23, its relay 27.
    CaptureSink log;
    for (uint32_t extra : {0u, 1u}) {
        EXPECT_EQ(ann.collab.sendComponents({42, Bytes(kFrame - 14 + extra, 1)}), extra == 0);
        EXPECT_EQ(ann.collab.sendStructural({Kind::Create, 7, 0, Bytes(kFrame - 23 + extra, 1)}), extra == 0);
        EXPECT_EQ(world.host().collab.sendComponents({43, Bytes(kFrame - 18 + extra, 1)}), extra == 0);
        EXPECT_EQ(world.host().collab.sendStructural({Kind::Create, 8, 0, Bytes(kFrame - 27 + extra, 1)}),
                  extra == 0);
    }
    // The host applies the largest two of Ann's edits but cannot relay them.
    ASSERT_TRUE(world.pumpUntil([&] {
        return world.host().events.components.size() == 1 && world.host().events.structural.size() == 1;
    }));
    EXPECT_EQ(log.count(KE::Log::Cat::Net, KE::LogLevel::Error,
                        "Collab: the transport did not take the relay of participant 2's components edit for "
                        "every participant \xE2\x80\x94 those it missed no longer match the host's scene"),
              1);
    EXPECT_EQ(
        log.count(KE::Log::Cat::Net, KE::LogLevel::Error, "the relay of participant 2's structural change"),
        1);
}

// A collaboration end over TCP that keeps only the sizes of the edits it
// receives, so payloads at the full limits cost no copies beyond the
// session's and the transport's own.
struct LeanTcpEnd {
    LeanTcpEnd(std::unique_ptr<TcpTransport> transport, NetRole role, CollabSession::Config cfg)
        : tcp(std::move(transport)), net(tcp.get(), role), collab(&net, role, std::move(cfg))
    {
        collab.stateProvider = &scene;
        collab.onComponents = [this](uint32_t, const CollabSession::ComponentUpdate& u) {
            received.push_back(u.bytes.size());
        };
        collab.onStructuralChange = [this](uint32_t, const CollabSession::StructuralChange& c) {
            received.push_back(c.payload.size());
        };
    }
    void pump()
    {
        tcp->update();
        net.pump();
        collab.update(10000);
    }

    std::unique_ptr<TcpTransport> tcp;
    NetSession net;
    FakeScene scene;
    CollabSession collab;
    std::vector<size_t> received;
};

// With the default limits, an edit the sender accepts reaches every other
// end, at the largest payload too and for each message shape; one the whole
// way cannot carry is refused by its sender, so no end applies an edit that
// another lacks.
TEST(CollabEditLimits, DefaultLimitsFitEveryMessageOverTcp)
{
    auto listener = TcpTransport::listenLoopback(0);
    ASSERT_TRUE(listener);
    const uint16_t port = listener->port();
    LeanTcpEnd host(std::move(listener), NetRole::Host, hostConfig());
    LeanTcpEnd ann(TcpTransport::connect("127.0.0.1", port), NetRole::Client, clientConfig("Ann"));
    LeanTcpEnd bob(TcpTransport::connect("127.0.0.1", port), NetRole::Client, clientConfig("Bob"));
    std::vector<LeanTcpEnd*> all{&host, &ann, &bob};
    auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            for (LeanTcpEnd* end : all)
                end->pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    };
    ASSERT_TRUE(pumpUntil([&] { return ann.collab.joined && bob.collab.joined; }));
    ASSERT_TRUE(ann.collab.requestLock(42));
    ASSERT_TRUE(pumpUntil([&] { return ann.collab.ownsLock(42); }));

    // The largest overhead is the host's relay of a structural change; the
    // host's own edits go out in that same relay.
    const uint32_t limit = CollabSession::Config{}.maxPayloadBytes;
    const uint32_t frame = TcpTransport::kDefaultMaxFrameSize;
    struct Case {
        const char* name;
        bool structural;
        uint32_t size;
    };
    const Case cases[] = {
        {"components at the limit", false, limit},
        {"structural change at the limit", true, limit},
        {"components filling a frame, whose relay would not fit", false, frame - 14},
        {"structural change filling a frame, whose relay would not fit", true, frame - 23},
        {"components of the frame limit", false, frame},
    };
    for (const Case& c : cases) {
        bool sent = false;
        {
            Bytes payload(c.size, 0x5A);
            sent = c.structural ? ann.collab.sendStructural({Kind::Create, 42, 0, std::move(payload)})
                                : ann.collab.sendComponents({42, std::move(payload)});
        }
        EXPECT_EQ(sent, c.size <= limit) << c.name;
        if (sent) {
            EXPECT_TRUE(pumpUntil([&] { return !host.received.empty() && !bob.received.empty(); })) << c.name;
        } else {
            for (int i = 0; i < 20; ++i)
                for (LeanTcpEnd* end : all)
                    end->pump();
        }
        for (LeanTcpEnd* other : {&host, &bob})
            EXPECT_EQ(other->received, sent ? std::vector<size_t>{c.size} : std::vector<size_t>{}) << c.name;
        for (LeanTcpEnd* end : all)
            end->received.clear();
    }
}

} // namespace
} // namespace ke::test::collab
