// The session object itself: construction per role, the handler table, the
// join request per link, losing the host, and a session without a network.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ke::test::collab {
namespace {

class CollabSessionCore : public LogTest {};

std::vector<uint16_t> registeredIds(const NetSession& net)
{
    std::vector<uint16_t> ids;
    for (const auto& [id, handler] : net.handlers)
        if (handler)
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(CollabSessionCore, EachRoleInstallsItsOwnHandlers)
{
    ScriptedEnd host(NetRole::Host, hostConfig());
    EXPECT_EQ(registeredIds(host.net),
              (std::vector<uint16_t>{1024, 1032, 1034, 1035, 1039, 1044, 1046, 1050}));
    EXPECT_TRUE(host.net.onConnect);
    EXPECT_TRUE(host.net.onDisconnect);
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    EXPECT_EQ(registeredIds(client.net),
              (std::vector<uint16_t>{1025, 1026, 1027, 1028, 1029, 1030, 1031, 1033, 1036, 1037, 1038, 1040,
                                     1045, 1047, 1051, 1052}));
}

TEST_F(CollabSessionCore, HostIsParticipantOneFromTheStart)
{
    CollabSession::Config cfg = hostConfig();
    cfg.syncLargeAssets = true;
    ScriptedEnd host(NetRole::Host, cfg);
    const CollabSession& s = host.collab;
    EXPECT_EQ(s.localId, 1u);
    EXPECT_EQ(s.nextParticipantId, 2u);
    EXPECT_TRUE(s.joined);
    EXPECT_TRUE(s.hostSyncLargeAssets);
    ASSERT_EQ(s.participants.size(), 1u);
    EXPECT_TRUE(s.participants[0].isHost);
    EXPECT_EQ(s.participants[0].name, "Host");
    EXPECT_EQ(s.participants[0].clientKey, "");
    EXPECT_EQ(s.findParticipant(1), &s.participants[0]);
    EXPECT_EQ(s.findParticipant(2), nullptr);

    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    EXPECT_EQ(client.collab.localId, 0u);
    EXPECT_FALSE(client.collab.joined);
    EXPECT_TRUE(client.collab.participants.empty());
}

TEST_F(CollabSessionCore, ClientAsksToJoinOncePerLink)
{
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    client.pump(1);
    EXPECT_TRUE(client.wire.sent.empty()); // no link, nothing to say

    client.wire.connect(1);
    client.pump(2);
    client.pump(3);
    client.pump(4000);
    ASSERT_EQ(client.wire.sent.size(), 1u);
    EXPECT_EQ(client.wire.sent[0].id, 1024);
    EXPECT_EQ(client.wire.sent[0].conn, 1u);
    EXPECT_EQ(client.wire.sent[0].mode, SendMode::ReliableOrdered);

    client.deliver(1, 1025, acceptBody(2, {}, 77));
    client.deliver(1, 1029, snapshotBeginBody(0, 0, 77));
    client.deliver(1, 1031, {});
    client.deliver(1, 1036, [] {
        BitWriter w;
        w.writeUInt64(5);
        w.writeBool(true);
        w.writeUInt32(2);
        w.writeString("Ann");
        return bodyOf(w);
    }());
    ASSERT_TRUE(client.collab.joined);
    client.events = Events{};

    // The link drops: everything of the session is forgotten but who we were.
    client.wire.drop(1);
    client.pump(5000);
    EXPECT_FALSE(client.collab.joined);
    EXPECT_FALSE(client.collab.joinRequested);
    EXPECT_TRUE(client.collab.participants.empty());
    EXPECT_TRUE(client.collab.locks.empty());
    EXPECT_EQ(client.collab.localId, 2u);
    EXPECT_EQ(client.collab.sequence, 77u);
    EXPECT_TRUE(client.events.order.empty());
    EXPECT_EQ(log.count("Collab: lost the connection to the host — session over"), 1);

    client.wire.connect(2);
    client.pump(5001);
    ASSERT_EQ(client.wire.sent.size(), 2u);
    EXPECT_EQ(client.wire.sent[1].id, 1024);
    EXPECT_EQ(client.wire.sent[1].conn, 2u);
}

TEST_F(CollabSessionCore, WithoutANetworkNothingIsSentButLocalStateWorks)
{
    for (NetRole role : {NetRole::Host, NetRole::Client}) {
        CollabSession s(nullptr, role, role == NetRole::Host ? hostConfig() : clientConfig("Ann"));
        s.update(1000);
        s.update();
        EXPECT_FALSE(s.joinRequested);
        EXPECT_FALSE(s.requestLock(1));
        EXPECT_FALSE(s.queryLock(1));
        EXPECT_FALSE(s.sendComponents({1, {1}}));
        EXPECT_FALSE(s.sendTransform({}));
        EXPECT_FALSE(s.sendStructural({}));
        s.participants.push_back({9, "x", false, {}, {}, ""});
        EXPECT_FALSE(s.kickParticipant(9));
        s.setLocalPresence({1, 2, 3}, {0, 0, 0, 1}, {4});
        ASSERT_TRUE(s.presenceOf(s.localId));
        EXPECT_EQ(s.presenceOf(s.localId)->selection, std::vector<uint64_t>{4});
        s.locks.push_back({6, s.localId, "me"});
        EXPECT_TRUE(s.ownsLock(6));
        EXPECT_EQ(s.lockFor(6)->holderName, "me");
        EXPECT_FALSE(s.lockFor(7));
        EXPECT_NE(s.findParticipant(9), nullptr);
        EXPECT_EQ(s.participantForConnection(1), 0u);
    }
}

TEST_F(CollabSessionCore, HostForgetsLinksThatDropByThemselves)
{
    CaptureSink log;
    KE::Log::setVerbosity(KE::Log::Cat::Net, KE::LogLevel::Debug);
    ScriptedEnd host(NetRole::Host, hostConfig());
    host.wire.connect(1);
    host.wire.connect(2);
    host.deliver(1, 1024, joinBody("Ann"));
    EXPECT_EQ(host.collab.participantForConnection(1), 2u);
    EXPECT_EQ(host.collab.participantForConnection(2), 0u);

    JoinRequest old;
    old.version = 2;
    host.deliver(2, 1024, old.body());
    ASSERT_EQ(host.collab.ejections.size(), 1u);
    host.wire.drop(2); // the refused joiner leaves first: nothing to close later
    host.net.pump();
    EXPECT_TRUE(host.collab.ejections.empty());
    EXPECT_EQ(log.count("Collab: conn 2 dropped before completing a join"), 1);
    host.collab.update(1);
    host.collab.update(100000);
    EXPECT_TRUE(host.wire.disconnected.empty());

    host.wire.drop(1);
    host.net.pump();
    EXPECT_EQ(host.collab.participants.size(), 1u);
    EXPECT_TRUE(host.collab.connParticipants.empty());
    EXPECT_EQ(host.events.participantLeft, std::vector<uint32_t>{2});
    EXPECT_EQ(log.count("Collab: participant 2 left (1 remain)"), 1);
}

} // namespace
} // namespace ke::test::collab
