// Malformed and hostile input, message by message: every frame that does not
// parse, lies about a length, names an unknown id or comes out of order is
// dropped with a log line, changes nothing, and the session goes on serving
// everybody else.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ke::test::collab {
namespace {

// Builds a body from a few typed writes.
struct Body {
    BitWriter w;
    Body& u8(uint8_t v) { return w.writeByte(v), *this; }
    Body& u16(uint16_t v) { return w.writeUInt16(v), *this; }
    Body& u32(uint32_t v) { return w.writeUInt32(v), *this; }
    Body& u64(uint64_t v) { return w.writeUInt64(v), *this; }
    Body& flag(bool v) { return w.writeBool(v), *this; }
    Body& str(const std::string& s) { return w.writeString(s), *this; }
    Body& bytes(size_t n) { return w.writeBytes(Bytes(n, 0x42).data(), n), *this; }
    operator Bytes() const { return bodyOf(w); }
};

Bytes cut(const Bytes& b, size_t keep)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(keep, b.size())));
}

// ---- Host side --------------------------------------------------------------

constexpr uint32_t kAnn = 1;      // joined participant 2
constexpr uint32_t kMal = 2;      // joined participant 3, sends the hostile frames
constexpr uint32_t kStranger = 9; // connected, never joined

struct HostRow {
    const char* label;
    uint32_t from;
    uint16_t id;
    Bytes body;
    const char* log;  // nullptr: no particular line (rate-limited warnings)
    bool raw = false; // body is the whole frame
};

void PrintTo(const HostRow& row, std::ostream* os)
{
    *os << row.label;
}

class CollabHostileToHost : public LogTest, public ::testing::WithParamInterface<HostRow> {};

TEST_P(CollabHostileToHost, IsDroppedAndTheHostKeepsServing)
{
    const HostRow& row = GetParam();
    KE::Log::setVerbosity(KE::Log::Cat::Net, KE::LogLevel::Debug);
    CaptureSink log;
    ScriptedEnd host(NetRole::Host, hostConfig());
    host.wire.connect(kAnn);
    host.wire.connect(kMal);
    host.wire.connect(kStranger);
    host.deliver(kAnn, 1024, joinBody("Ann"));
    host.deliver(kMal, 1024, joinBody("Mal"));
    host.deliver(kAnn, 1034, Body().u64(42));
    host.wire.sent.clear();
    const size_t locksBefore = host.collab.locks.size();
    host.events = Events{};

    if (row.raw)
        host.wire.deliverRaw(row.from, row.body);
    else
        host.wire.deliver(row.from, row.id, row.body);
    host.pump(20000);

    if (row.log) {
        EXPECT_EQ(log.count(row.log), 1) << "missing log line: " << row.log;
    }
    EXPECT_TRUE(host.wire.sent.empty());
    EXPECT_EQ(host.collab.participants.size(), 3u);
    EXPECT_EQ(host.collab.nextParticipantId, 4u);
    EXPECT_EQ(host.collab.locks.size(), locksBefore);
    EXPECT_TRUE(host.events.order.empty());
    EXPECT_TRUE(host.events.presence.empty());
    EXPECT_TRUE(host.events.transforms.empty());

    // Everybody else is still served: Ann's edit reaches the host and Mal.
    host.deliver(kAnn, 1046, Body().u64(42).u32(2).bytes(2));
    ASSERT_EQ(host.events.components.size(), 1u);
    EXPECT_EQ(host.wire.idsTo(kMal), std::vector<uint16_t>{1047});
}

Bytes joinWith(const std::function<void(Body&)>& identity)
{
    Body b;
    b.u16(17).str("Mal").str("proj-1");
    identity(b);
    return b;
}

const Bytes kPresence = Body().u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(0);
const Bytes kTransform = Body().u64(42).bytes(36);

INSTANTIATE_TEST_SUITE_P(
    Messages, CollabHostileToHost,
    ::testing::Values(
        HostRow{"one_byte_frame", kStranger, 0, Bytes{0x04},
                "Dropping a 1 B datagram from conn 9: too short to even hold a message id", true},
        HostRow{"unknown_id", kMal, 1053, Body().u32(1), nullptr},
        HostRow{"client_only_id", kMal, 1025, Body().u32(7).bytes(20), nullptr},
        HostRow{"join_empty", kStranger, 1024, {}, "Collab: malformed join request on conn 9"},
        HostRow{"join_name_lies", kStranger, 1024, Body().u16(17).u16(200).bytes(3),
                "Collab: malformed join request on conn 9"},
        HostRow{"join_no_project", kStranger, 1024, Body().u16(17).str("Mal"),
                "Collab: malformed join request from \"Mal\" (no project key)"},
        HostRow{"join_no_identity", kStranger, 1024, joinWith([](Body&) {}),
                "Collab: malformed join request from \"Mal\" (no identity block)"},
        HostRow{"join_huge_avatar", kStranger, 1024, joinWith([](Body& b) {
                    b.str("").u16(300).bytes(300 * 300 * 4).u8(1).u8(2).u8(3).flag(false);
                }),
                "Collab: malformed join request from \"Mal\" (no identity block)"},
        HostRow{"join_avatar_lies", kStranger, 1024,
                joinWith([](Body& b) { b.str("").u16(64).bytes(100).u8(1).u8(2).u8(3).flag(false); }),
                "Collab: malformed join request from \"Mal\" (no identity block)"},
        HostRow{"join_no_large_asset_bit", kStranger, 1024,
                joinWith([](Body& b) { b.str("").u16(0).u8(1).u8(2).u8(3); }),
                "Collab: malformed join request from \"Mal\" (no identity block)"},
        HostRow{"join_again", kMal, 1024, joinBody("Mal"),
                "Collab: second join request on conn 2, which already joined as participant 3 — ignored"},
        HostRow{"presence_empty", kMal, 1032, {}, "Malformed presence from participant 3"},
        HostRow{"presence_truncated", kMal, 1032, cut(kPresence, 20),
                "Malformed presence from participant 3"},
        HostRow{"presence_selection_lies", kMal, 1032,
                Body().u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(1000).u64(5),
                "Malformed presence from participant 3"},
        HostRow{"presence_selection_over_limit", kMal, 1032,
                Body().u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(1025).bytes(1025 * 8),
                "Malformed presence from participant 3"},
        HostRow{"presence_from_stranger", kStranger, 1032, kPresence,
                "Presence from conn 9, which is not a joined participant — ignored"},
        HostRow{"lock_request_short", kMal, 1034, Body().u32(1),
                "Collab: malformed lock request from conn 2"},
        HostRow{"lock_release_short", kMal, 1035, Body().u16(1),
                "Collab: malformed lock release from conn 2"},
        HostRow{"lock_release_not_held", kMal, 1035, Body().u64(42),
                "Participant 3 tried to release lock 0x000000000000002a it does not hold"},
        HostRow{"lock_query_short", kMal, 1050, {}, "Collab: malformed lock query from conn 2"},
        HostRow{"transform_short", kMal, 1039, cut(kTransform, 43),
                "Collab: malformed transform from participant 3 — dropped"},
        HostRow{"transform_without_lock", kMal, 1039, kTransform,
                "Collab: transform of net id 42 from participant 3, which does not hold its lock — dropped"},
        HostRow{"transform_from_stranger", kStranger, 1039, kTransform,
                "Collab: transform from conn 9, which is not a joined participant — dropped"},
        HostRow{"structural_kind_3", kMal, 1044, Body().u8(3).u64(7).u64(0).u32(0),
                "Collab: malformed structural change from participant 3 — dropped"},
        HostRow{"structural_count_huge", kMal, 1044, Body().u8(0).u64(7).u64(0).u32(0xFFFFFFFF).bytes(4),
                "Collab: malformed structural change from participant 3 — dropped"},
        HostRow{"structural_count_lies", kMal, 1044, Body().u8(0).u64(7).u64(0).u32(1000).bytes(4),
                "Collab: malformed structural change from participant 3 — dropped"},
        HostRow{
            "structural_destroy_locked", kMal, 1044, Body().u8(1).u64(42).u64(0).u32(0),
            "Collab: structural change of net id 42 from participant 3, whose lock another holds — dropped"},
        HostRow{"structural_from_stranger", kStranger, 1044, Body().u8(0).u64(7).u64(0).u32(0),
                "Collab: structural change from conn 9, which is not a joined participant — dropped"},
        HostRow{"components_count_zero", kMal, 1046, Body().u64(42).u32(0),
                "Collab: malformed components edit from participant 3 — dropped"},
        HostRow{"components_count_over_limit", kMal, 1046, Body().u64(42).u32(67108865).bytes(8),
                "Collab: malformed components edit from participant 3 — dropped"},
        HostRow{"components_count_lies", kMal, 1046, Body().u64(42).u32(10).bytes(2),
                "Collab: malformed components edit from participant 3 — dropped"},
        HostRow{"components_without_lock", kMal, 1046, Body().u64(42).u32(1).bytes(1),
                "Collab: components edit of net id 42 from participant 3, which does not hold its lock — "
                "dropped"},
        HostRow{"components_from_stranger", kStranger, 1046, Body().u64(42).u32(1).bytes(1),
                "Collab: components edit from conn 9, which is not a joined participant — dropped"}),
    [](const ::testing::TestParamInfo<HostRow>& info) { return std::string(info.param.label); });

// ---- Client side ------------------------------------------------------------

enum class ClientState { Linked, Requested, Joined };

struct ClientRow {
    const char* label;
    ClientState state;
    uint16_t id;
    Bytes body;
    const char* log;
    bool raw = false;
};

void PrintTo(const ClientRow& row, std::ostream* os)
{
    *os << row.label;
}

class CollabHostileToClient : public LogTest, public ::testing::WithParamInterface<ClientRow> {};

TEST_P(CollabHostileToClient, IsDroppedWithoutChangingTheClient)
{
    const ClientRow& row = GetParam();
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    client.wire.connect(1);
    if (row.state != ClientState::Linked)
        client.pump();
    if (row.state == ClientState::Joined) {
        client.deliver(1, 1025, acceptBody(2, {{1, "Host", true, {}, {230, 95, 190}, ""}}));
        client.deliver(1, 1029, snapshotBeginBody(0, 0));
        client.deliver(1, 1031, {});
        BitWriter table;
        table.writeUInt16(1);
        table.writeUInt64(42);
        table.writeUInt32(1);
        table.writeString("Host");
        client.deliver(1, 1038, bodyOf(table));
    }
    const uint32_t localId = client.collab.localId;
    const size_t participants = client.collab.participants.size();
    const size_t sent = client.wire.sent.size();
    client.events = Events{};

    if (row.raw)
        client.wire.deliverRaw(1, row.body);
    else
        client.wire.deliver(1, row.id, row.body);
    client.net.pump();

    if (row.log) {
        EXPECT_EQ(log.count(row.log), 1) << "missing log line: " << row.log;
    }
    EXPECT_EQ(client.collab.localId, localId);
    EXPECT_EQ(client.collab.participants.size(), participants);
    EXPECT_EQ(client.collab.joined, row.state == ClientState::Joined);
    EXPECT_EQ(client.collab.locks.size(), row.state == ClientState::Joined ? 1u : 0u);
    EXPECT_FALSE(client.collab.snapshotActive);
    EXPECT_EQ(client.wire.sent.size(), sent);
    EXPECT_TRUE(client.events.order.empty());
    EXPECT_TRUE(client.events.presence.empty());
    EXPECT_TRUE(client.events.lockDenied.empty());
    EXPECT_TRUE(client.events.lockQueries.empty());

    if (row.state == ClientState::Joined) {
        client.deliver(1, 1047, Body().u32(1).u64(42).u32(1).bytes(1));
        EXPECT_EQ(client.events.components.size(), 1u);
    }
}

const Bytes kPresenceRelayBody = Body().u32(3).u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(0);

INSTANTIATE_TEST_SUITE_P(
    Messages, CollabHostileToClient,
    ::testing::Values(
        ClientRow{"one_byte_frame", ClientState::Joined, 0, Bytes{0x01},
                  "Dropping a 1 B datagram from conn 1: too short to even hold a message id", true},
        ClientRow{"host_only_id", ClientState::Joined, 1024, joinBody("x"), nullptr},
        ClientRow{"accept_unasked", ClientState::Linked, 1025, acceptBody(2),
                  "Collab: join accept from the host arrived before we asked to join — ignored"},
        ClientRow{"accept_again", ClientState::Joined, 1025, acceptBody(5),
                  "Collab: join accept from the host arrived after this link was already accepted — ignored"},
        ClientRow{"accept_truncated", ClientState::Requested, 1025, cut(acceptBody(2), 12),
                  "Collab: malformed join accept from the host — ignored"},
        ClientRow{"accept_id_zero", ClientState::Requested, 1025, acceptBody(0),
                  "Collab: malformed join accept from the host — ignored"},
        ClientRow{"snapshot_before_accept", ClientState::Requested, 1029, snapshotBeginBody(4, 1),
                  "Collab: scene snapshot from the host arrived before the host accepted us — ignored"},
        ClientRow{"snapshot_after_join", ClientState::Joined, 1029, snapshotBeginBody(4, 1),
                  "Collab: scene snapshot from the host arrived after we joined — ignored"},
        ClientRow{"snapshot_chunk_while_idle", ClientState::Joined, 1030, Body().u32(0).u32(3).bytes(3),
                  nullptr},
        ClientRow{"joined_notice_short", ClientState::Joined, 1027, Body().u32(5).u16(10).bytes(2),
                  "Collab: malformed participant-joined notice from the host — ignored"},
        ClientRow{"joined_notice_id_zero", ClientState::Joined, 1027,
                  Body().u32(0).str("Z").u16(0).u8(1).u8(1).u8(1),
                  "Collab: malformed participant-joined notice from the host — ignored"},
        ClientRow{"joined_notice_huge_avatar", ClientState::Joined, 1027,
                  Body().u32(5).str("Z").u16(1000).bytes(64).u8(1).u8(1).u8(1),
                  "Collab: refusing a 1000x1000 profile picture — no legitimate peer sends one that large"},
        ClientRow{"left_notice_short", ClientState::Joined, 1028, Body().u16(1),
                  "Collab: malformed participant-left notice from the host — ignored"},
        ClientRow{"presence_no_id", ClientState::Joined, 1033, Body().u16(1),
                  "Collab: presence relay without a participant id — ignored"},
        ClientRow{"presence_truncated", ClientState::Joined, 1033, cut(kPresenceRelayBody, 10),
                  "Malformed presence relayed for participant 3"},
        ClientRow{"lock_update_short", ClientState::Joined, 1036, Body().u64(42).flag(false),
                  "Collab: malformed lock update from the host — ignored"},
        ClientRow{"lock_denied_short", ClientState::Joined, 1037, Body().u64(42),
                  "Collab: malformed lock denial from the host — ignored"},
        ClientRow{"lock_table_short", ClientState::Joined, 1038, Body().u8(1),
                  "Collab: malformed lock table from the host — ignored"},
        ClientRow{"lock_query_result_short", ClientState::Joined, 1051, Body().u64(42).flag(true).u32(1),
                  "Collab: malformed lock query result from the host — ignored"},
        ClientRow{"transform_no_sender", ClientState::Joined, 1040, Body().u16(1),
                  "Collab: transform relay without a sender — dropped"},
        ClientRow{"transform_short", ClientState::Joined, 1040, Body().u32(3).u64(42).bytes(35),
                  "Collab: malformed transform relayed from participant 3 — dropped"},
        ClientRow{"structural_no_sender",
                  ClientState::Joined,
                  1045,
                  {},
                  "Collab: structural relay without a sender — dropped"},
        ClientRow{"structural_kind_3", ClientState::Joined, 1045, Body().u32(3).u8(3).u64(7).u64(0).u32(0),
                  "Collab: malformed structural change relayed from participant 3"},
        ClientRow{"structural_count_lies", ClientState::Joined, 1045,
                  Body().u32(3).u8(0).u64(7).u64(0).u32(0xFFFFFFF0).bytes(3),
                  "Collab: malformed structural change relayed from participant 3"},
        ClientRow{"components_no_sender", ClientState::Joined, 1047, Body().u8(3),
                  "Collab: components relay without a sender — dropped"},
        ClientRow{"components_count_zero", ClientState::Joined, 1047, Body().u32(3).u64(42).u32(0),
                  "Collab: malformed components edit relayed from participant 3 — dropped"},
        ClientRow{"components_count_lies", ClientState::Joined, 1047, Body().u32(3).u64(42).u32(64).bytes(3),
                  "Collab: malformed components edit relayed from participant 3 — dropped"},
        ClientRow{"removed_empty",
                  ClientState::Joined,
                  1052,
                  {},
                  "Collab: malformed removal notice from the host — ignored"}),
    [](const ::testing::TestParamInfo<ClientRow>& info) { return std::string(info.param.label); });

// Lists that break off part-way keep what was read, as the protocol allows, and nothing more.
class CollabBrokenLists : public LogTest {};

TEST_F(CollabBrokenLists, KeepOnlyTheirWholeEntries)
{
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    client.wire.connect(1);
    client.pump();
    Bytes accept =
        acceptBody(2, {{1, "Host", true, {}, {1, 1, 1}, ""}, {3, "Bob", false, {}, {2, 2, 2}, ""}});
    accept = cut(accept, accept.size() - 2);
    client.deliver(1, 1025, accept);
    EXPECT_EQ(log.count("Collab: the host's participant list broke off after 1 of 2 entries"), 1);
    ASSERT_EQ(client.collab.participants.size(), 1u); // no entry of its own either
    EXPECT_EQ(client.collab.localId, 2u);

    client.deliver(1, 1038, Body().u16(5).u64(1).u32(1).str("Host").u64(2));
    EXPECT_EQ(log.count("Collab: the host's lock table broke off after 1 of 5 entries"), 1);
    EXPECT_EQ(client.collab.locks.size(), 1u);
}

// ---- Over real links --------------------------------------------------------

class CollabHostileOverLink : public ::testing::TestWithParam<Link> {};

TEST_P(CollabHostileOverLink, AHostilePeerDisturbsNobody)
{
    CollabWorld world(GetParam());
    Node& ann = world.join(clientConfig("Ann"));
    Node& bob = world.join(clientConfig("Bob"));
    RawPeer& mal = world.addRaw();
    mal.sendRaw({0x2A});
    mal.send(1024, Body().u16(17).u16(500).bytes(2));
    mal.send(1024, joinWith([](Body& b) { b.str("").u16(256).bytes(16); }));
    mal.send(1046, Body().u64(42).u32(0xFFFFFFFF).bytes(4));
    mal.send(1035, Body().u64(1));
    mal.send(1060, Body().u32(1)); // an id nobody handles here
    mal.send(1033, kPresenceRelayBody);

    ASSERT_TRUE(ann.collab.requestLock(42));
    ASSERT_TRUE(world.pumpUntil([&] { return ann.collab.ownsLock(42); }));
    ASSERT_TRUE(ann.collab.sendComponents({42, {9}}));
    ASSERT_TRUE(world.pumpUntil([&] { return bob.events.components.size() == 1; }));
    EXPECT_EQ(world.host().collab.participants.size(), 3u);
    // The hostile link heard nothing at all; it may still join properly.
    EXPECT_TRUE(world.host().recorder.idsTo(mal.connOnHost).empty());
    mal.send(1024, joinBody("Mal"));
    ASSERT_TRUE(world.pumpUntil([&] { return world.host().collab.participants.size() == 4; }));
    EXPECT_EQ(world.host().collab.participants.back().name, "Mal");
}

INSTANTIATE_TEST_SUITE_P(Links, CollabHostileOverLink, ::testing::Values(Link::Loopback, Link::Tcp),
                         linkName);

} // namespace
} // namespace ke::test::collab
