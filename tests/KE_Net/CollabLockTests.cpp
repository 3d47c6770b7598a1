// Locks: the host's table, grants, denials, releases, queries and what a
// departing participant leaves behind.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ke::test::collab {
namespace {

class CollabLocks : public LogTest {};

Bytes lockIdBody(uint64_t id)
{
    BitWriter w;
    w.writeUInt64(id);
    return bodyOf(w);
}

Bytes lockStateBody(uint64_t id, bool held, uint32_t holder, const std::string& name)
{
    BitWriter w;
    w.writeUInt64(id);
    w.writeBool(held);
    w.writeUInt32(holder);
    w.writeString(name);
    return bodyOf(w);
}

// A scripted host with Ann (participant 2) on conn 1 and Bob (3) on conn 2.
struct HostWithTwo {
    HostWithTwo() : host(NetRole::Host, hostConfig())
    {
        host.wire.connect(1);
        host.wire.connect(2);
        host.deliver(1, 1024, joinBody("Ann"));
        host.deliver(2, 1024, joinBody("Bob"));
        host.wire.sent.clear();
    }
    ScriptedEnd host;
};

TEST_F(CollabLocks, FirstAskerWinsAndTheSecondIsDenied)
{
    CaptureSink log;
    HostWithTwo h;
    const uint64_t lock = 0x1122334455667788ull;
    h.host.wire.deliver(1, 1034, lockIdBody(lock));
    h.host.wire.deliver(2, 1034, lockIdBody(lock));
    h.host.net.pump();

    ASSERT_EQ(h.host.wire.sent.size(), 3u);
    const Bytes golden{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x05,
                       0x00, 0x00, 0x00, 0x06, 0x00, 0x82, 0xDC, 0xDC, 0x00};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(h.host.wire.sent[i].id, 1036);
        EXPECT_EQ(h.host.wire.sent[i].body, golden);
        EXPECT_EQ(h.host.wire.sent[i].mode, SendMode::ReliableOrdered);
    }
    EXPECT_EQ(h.host.wire.sent[2].conn, 2u);
    EXPECT_EQ(h.host.wire.sent[2].id, 1037);
    BitWriter denied;
    denied.writeUInt64(lock);
    denied.writeByte(1);
    EXPECT_EQ(h.host.wire.sent[2].body, bodyOf(denied));
    EXPECT_EQ(log.count("Lock 0x1122334455667788 granted to \"Ann\" (2)"), 1);
    EXPECT_EQ(log.count("Lock 0x1122334455667788 denied to participant 3 — held by \"Ann\" (2)"), 1);

    // The holder asking again is granted again, with another announcement.
    h.host.wire.sent.clear();
    h.host.deliver(1, 1034, lockIdBody(lock));
    EXPECT_EQ(h.host.wire.framesOf(1036).size(), 2u);
    EXPECT_EQ(h.host.events.lockChanged.size(), 2u);

    // The host itself is denied as well, through its callback.
    EXPECT_FALSE(h.host.collab.requestLock(lock));
    ASSERT_EQ(h.host.events.lockDenied.size(), 1u);
    EXPECT_EQ(h.host.events.lockDenied[0].second, LockDenyReason::HeldByOther);
}

TEST_F(CollabLocks, ReleasesAreCheckedAgainstTheHolder)
{
    CaptureSink log;
    HostWithTwo h;
    h.host.deliver(1, 1034, lockIdBody(5));
    h.host.wire.sent.clear();
    h.host.deliver(2, 1035, lockIdBody(5)); // Bob does not hold it
    EXPECT_TRUE(h.host.wire.sent.empty());
    EXPECT_EQ(log.count("Participant 3 tried to release lock 0x0000000000000005 it does not hold"), 1);
    h.host.deliver(1, 1035, lockIdBody(5));
    EXPECT_EQ(log.count("Lock 0x0000000000000005 released by \"Ann\" (2)"), 1);
    EXPECT_TRUE(h.host.collab.locks.empty());
    ASSERT_EQ(h.host.wire.framesOf(1036).size(), 2u);
    EXPECT_EQ(h.host.wire.framesOf(1036)[0].body, lockStateBody(5, false, 0, ""));
}

TEST_F(CollabLocks, ADepartingParticipantsLocksAreFreedBeforeItsDepartureIsAnnounced)
{
    CaptureSink log;
    HostWithTwo h;
    for (uint64_t lock : {1, 2, 3})
        h.host.deliver(1, 1034, lockIdBody(lock));
    h.host.collab.requestLock(4);
    h.host.wire.sent.clear();
    h.host.wire.drop(1);
    h.host.net.pump();
    EXPECT_EQ(h.host.wire.idsTo(2), (std::vector<uint16_t>{1036, 1036, 1036, 1028}));
    ASSERT_EQ(h.host.collab.locks.size(), 1u);
    EXPECT_EQ(h.host.collab.locks[0].id, 4u);
    EXPECT_EQ(log.count("Freeing 3 lock(s) held by departing participant 2"), 1);
    EXPECT_EQ(log.count("Collab: participant 2 left (2 remain)"), 1);
    EXPECT_EQ(h.host.events.participantLeft, std::vector<uint32_t>{2});
}

TEST_F(CollabLocks, OnlyJoinedLinksMayAskAndRefusedLinksHearNothing)
{
    CaptureSink log;
    HostWithTwo h;
    h.host.wire.connect(7);
    h.host.deliver(7, 1034, lockIdBody(9));
    ASSERT_EQ(h.host.wire.sent.size(), 1u);
    EXPECT_EQ(h.host.wire.sent[0].id, 1037);
    EXPECT_EQ(h.host.wire.sent[0].body.back(), 3); // NotInSession
    EXPECT_EQ(
        log.count("Lock request for 0x0000000000000009 from conn 7, which is not in the session — denied"),
        1);

    // Queries need no membership, but a refused link waiting to be closed gets no answers at all.
    h.host.deliver(7, 1050, lockIdBody(9));
    EXPECT_EQ(h.host.wire.idsTo(7), (std::vector<uint16_t>{1037, 1051}));
    JoinRequest old;
    old.version = 1;
    h.host.deliver(7, 1024, old.body());
    h.host.wire.sent.clear();
    h.host.deliver(7, 1034, lockIdBody(9));
    h.host.deliver(7, 1050, lockIdBody(9));
    h.host.deliver(7, 1035, lockIdBody(9));
    EXPECT_TRUE(h.host.wire.sent.empty());
    EXPECT_TRUE(h.host.collab.locks.empty());
}

TEST_F(CollabLocks, ClientMirrorsTheHostsTable)
{
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    EXPECT_FALSE(client.collab.requestLock(1)); // not joined yet
    EXPECT_FALSE(client.collab.queryLock(1));
    acceptScripted(client);
    EXPECT_FALSE(client.collab.requestLock(1)); // accepted is not joined
    client.deliver(1, 1029, snapshotBeginBody(0, 0));
    client.deliver(1, 1031, {});
    EXPECT_TRUE(client.wire.framesOf(1034).empty());

    BitWriter table;
    table.writeUInt16(2);
    for (uint64_t id : {10, 11}) {
        table.writeUInt64(id);
        table.writeUInt32(1);
        table.writeString("Host");
    }
    client.deliver(1, 1038, bodyOf(table));
    ASSERT_EQ(client.collab.locks.size(), 2u);
    EXPECT_TRUE(client.events.lockChanged.empty()); // the table raises nothing

    ASSERT_TRUE(client.collab.requestLock(12));
    EXPECT_EQ(client.wire.framesOf(1034).back().body, lockIdBody(12));
    client.deliver(1, 1036, lockStateBody(12, true, 2, "Ann"));
    EXPECT_TRUE(client.collab.ownsLock(12));
    EXPECT_EQ(client.collab.lockFor(10)->holderName, "Host");

    // A release leaves the local table at once; the host's echo only raises the callback again.
    client.collab.releaseLock(12);
    EXPECT_EQ(client.wire.framesOf(1035).back().body, lockIdBody(12));
    EXPECT_FALSE(client.collab.lockFor(12));
    client.deliver(1, 1036, lockStateBody(12, false, 0, ""));
    ASSERT_EQ(client.events.lockChanged.size(), 3u);
    EXPECT_FALSE(client.events.lockChanged[1].second);
    EXPECT_FALSE(client.events.lockChanged[2].second);
    EXPECT_EQ(client.events.lockChanged[2].first.id, 12u);
    EXPECT_EQ(client.collab.locks.size(), 2u);

    // Releasing a lock someone else holds only asks the host.
    client.collab.releaseLock(10);
    EXPECT_EQ(client.collab.locks.size(), 2u);

    client.deliver(1, 1037, [] {
        BitWriter w;
        w.writeUInt64(10);
        w.writeByte(1);
        return bodyOf(w);
    }());
    ASSERT_EQ(client.events.lockDenied.size(), 1u);
    EXPECT_EQ(client.events.lockDenied[0],
              (std::pair<uint64_t, LockDenyReason>{10, LockDenyReason::HeldByOther}));

    ASSERT_TRUE(client.collab.queryLock(10));
    client.deliver(1, 1051, lockStateBody(10, true, 1, "Host"));
    ASSERT_EQ(client.events.lockQueries.size(), 1u);
    EXPECT_EQ(client.events.lockQueries[0].holderName, "Host");

    BitWriter empty;
    empty.writeUInt16(0);
    client.deliver(1, 1038, bodyOf(empty));
    EXPECT_TRUE(client.collab.locks.empty());
}

TEST_F(CollabLocks, HostQueriesAndHandsOverAtOnce)
{
    HostWithTwo h;
    ASSERT_TRUE(h.host.collab.requestLock(3));
    ASSERT_TRUE(h.host.collab.queryLock(3));
    ASSERT_EQ(h.host.events.lockQueries.size(), 1u);
    EXPECT_EQ(h.host.events.lockQueries[0].holder, 1u);
    EXPECT_EQ(h.host.events.lockQueries[0].holderName, "Host");

    h.host.collab.handOverLock(3, 3);
    EXPECT_EQ(h.host.collab.lockFor(3)->holder, 3u);
    EXPECT_EQ(h.host.collab.lockFor(3)->holderName, "Bob");
    EXPECT_EQ(h.host.wire.framesOf(1036).back().body, lockStateBody(3, true, 3, "Bob"));
    h.host.collab.releaseLock(3); // not the host's any more
    EXPECT_TRUE(h.host.collab.lockFor(3));
}

class CollabLocksOverLink : public ::testing::TestWithParam<Link> {};

TEST_P(CollabLocksOverLink, GrantDenyReleaseAndQueryBetweenTwoClients)
{
    CollabWorld world(GetParam());
    Node& ann = world.join(clientConfig("Ann"));
    Node& bob = world.join(clientConfig("Bob"));

    ASSERT_TRUE(ann.collab.requestLock(500));
    ASSERT_TRUE(world.pumpUntil([&] { return ann.collab.ownsLock(500) && bob.collab.lockFor(500); }));
    EXPECT_EQ(bob.collab.lockFor(500)->holderName, "Ann");

    ASSERT_TRUE(bob.collab.requestLock(500));
    ASSERT_TRUE(world.pumpUntil([&] { return !bob.events.lockDenied.empty(); }));
    EXPECT_EQ(bob.events.lockDenied[0],
              (std::pair<uint64_t, LockDenyReason>{500, LockDenyReason::HeldByOther}));

    ann.collab.releaseLock(500);
    ASSERT_TRUE(
        world.pumpUntil([&] { return !bob.collab.lockFor(500) && !world.host().collab.lockFor(500); }));
    ASSERT_TRUE(bob.collab.requestLock(500));
    ASSERT_TRUE(world.pumpUntil([&] { return bob.collab.ownsLock(500) && ann.collab.lockFor(500); }));

    ASSERT_TRUE(ann.collab.queryLock(500));
    ASSERT_TRUE(world.pumpUntil([&] { return !ann.events.lockQueries.empty(); }));
    EXPECT_EQ(ann.events.lockQueries[0].holder, 3u);
    EXPECT_EQ(ann.events.lockQueries[0].holderName, "Bob");

    // A late joiner receives the table as it stands.
    Node& cy = world.join(clientConfig("Cy"));
    ASSERT_EQ(cy.collab.locks.size(), 1u);
    EXPECT_EQ(cy.collab.locks[0].holder, 3u);
}

INSTANTIATE_TEST_SUITE_P(Links, CollabLocksOverLink, ::testing::Values(Link::Loopback, Link::Tcp), linkName);

} // namespace
} // namespace ke::test::collab
