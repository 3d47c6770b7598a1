// Joining a collaboration session: the host's checks and answers, participant
// lists, colours, profile pictures, bans and removal, over loopback pairs and
// TCP on 127.0.0.1.

#include "CollabTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ke::test::collab {
namespace {

const ParticipantColor kPink{230, 95, 190};   // palette 7: every id up to 20 starts there
const ParticipantColor kRed{232, 74, 74};     // palette 0
const ParticipantColor kOrange{240, 150, 50}; // palette 1

std::vector<uint32_t> idsOf(const std::vector<Participant>& list)
{
    std::vector<uint32_t> ids;
    for (const Participant& p : list)
        ids.push_back(p.id);
    return ids;
}

class CollabJoinOverLink : public ::testing::TestWithParam<Link> {};

TEST_P(CollabJoinOverLink, HostAndTwoClientsJoinWithTheirIdsColoursAndScene)
{
    CollabWorld world(GetParam());
    world.host().scene.scene = Bytes(1000, 0x5A);
    Node& ann = world.join(clientConfig("Ann", "ka"));
    Node& bob = world.join(clientConfig("Bob", "kb"));

    ASSERT_TRUE(ann.collab.joined);
    ASSERT_TRUE(bob.collab.joined);
    EXPECT_EQ(ann.collab.localId, 2u);
    EXPECT_EQ(bob.collab.localId, 3u);
    EXPECT_EQ(ann.scene.applied, world.host().scene.scene);
    EXPECT_EQ(ann.events.joined, std::vector<uint32_t>{2});

    const auto& hostList = world.host().collab.participants;
    ASSERT_EQ(idsOf(hostList), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(hostList[0].isHost);
    EXPECT_EQ(hostList[0].color, kPink);
    EXPECT_EQ(hostList[1].color, kRed);
    EXPECT_EQ(hostList[2].color, kOrange);
    EXPECT_EQ(hostList[0].clientKey, "");
    EXPECT_EQ(hostList[1].clientKey, "ka");

    // Ann learned of Bob through the joined notice; Bob got the list in his accept.
    ASSERT_TRUE(world.pumpUntil([&] { return ann.collab.participants.size() == 3; }));
    EXPECT_EQ(idsOf(ann.collab.participants), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(idsOf(bob.collab.participants), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(bob.collab.participants[0].name, "Host");
    EXPECT_TRUE(bob.collab.participants[0].isHost);
    EXPECT_EQ(bob.collab.participants[1].color, kRed);
    EXPECT_EQ(bob.collab.participants[2].color, kOrange);
    for (const Participant& p : bob.collab.participants)
        EXPECT_EQ(p.clientKey, "");
    ASSERT_EQ(ann.events.participantJoined.size(), 1u);
    EXPECT_EQ(ann.events.participantJoined[0].name, "Bob");
    ASSERT_EQ(world.host().events.participantJoined.size(), 2u);

    // The exact sequence each joiner is sent, and that only joined links hear of newcomers.
    const auto& rec = world.host().recorder;
    EXPECT_EQ(rec.idsTo(ann.connOnHost), (std::vector<uint16_t>{1025, 1029, 1030, 1031, 1038, 1027}));
    EXPECT_EQ(rec.idsTo(bob.connOnHost), (std::vector<uint16_t>{1025, 1029, 1030, 1031, 1038}));
    for (const Frame& f : rec.sent)
        EXPECT_EQ(f.mode, SendMode::ReliableOrdered) << f.id;

    // Golden bytes: Ann's join request, her accept and the notice about Bob.
    const Bytes request{0x11, 0x00, 0x03, 0x00, 0x41, 0x6E, 0x6E, 0x06, 0x00, 0x70, 0x72, 0x6F, 0x6A,
                        0x2D, 0x31, 0x02, 0x00, 0x6B, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(ann.recorder.framesOf(1024).size(), 1u);
    EXPECT_EQ(ann.recorder.framesOf(1024)[0].body, request);
    const Bytes accept{0x02, 0x00, 0x00, 0x00, 0xE8, 0x4A, 0x4A, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08,
                       0x00, 0x90, 0xDE, 0xE6, 0xE8, 0x02, 0x00, 0x98, 0x7F, 0xF9, 0x02};
    EXPECT_EQ(rec.framesOf(1025)[0].body, accept);
    const Bytes notice{0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x42, 0x6F, 0x62, 0x00, 0x00, 0xF0, 0x96, 0x32};
    ASSERT_EQ(rec.framesOf(1027).size(), 1u);
    EXPECT_EQ(rec.framesOf(1027)[0].body, notice);
}

TEST_P(CollabJoinOverLink, RefusedJoinerGetsOnlyItsRefusalAndThenLosesItsLink)
{
    CollabWorld world(GetParam());
    Node& ann = world.join(clientConfig("Ann"));
    CollabSession::Config stranger = clientConfig("Eve");
    stranger.projectKey = "other-project";
    Node& eve = world.join(stranger);
    ASSERT_EQ(eve.events.rejected.size(), 1u);
    EXPECT_EQ(eve.events.rejected[0].first, JoinRejectReason::DifferentProject);
    EXPECT_EQ(eve.events.rejected[0].second, "Harbour");
    EXPECT_FALSE(eve.collab.joined);

    // While its link lingers, nothing the session does reaches it.
    Node& bob = world.join(clientConfig("Bob"));
    ASSERT_TRUE(bob.collab.joined);
    ASSERT_TRUE(world.host().collab.requestLock(77));
    ASSERT_TRUE(
        world.pumpUntil([&] { return ann.collab.participants.size() == 3 && !ann.collab.locks.empty(); }));
    EXPECT_EQ(world.host().recorder.idsTo(eve.connOnHost), std::vector<uint16_t>{1026});

    world.now += 499; // armed by the first update after the refusal, closed 500 ms later
    world.pumpOnce();
    EXPECT_FALSE(eve.net.peers.empty());
    world.now += 1;
    ASSERT_TRUE(world.pumpUntil([&] { return eve.net.peers.empty(); }));
    EXPECT_EQ(world.host().recorder.disconnected, std::vector<uint32_t>{eve.connOnHost});
    EXPECT_EQ(world.host().collab.participants.size(), 3u);
    EXPECT_TRUE(world.host().collab.ejections.empty());
}

TEST_P(CollabJoinOverLink, BannedParticipantIsRemovedAndCannotRejoinUntilUnbanned)
{
    CollabWorld world(GetParam());
    Node& ann = world.join(clientConfig("Ann", "key-a"));
    Node& bob = world.join(clientConfig("Bob", "key-b"));
    ASSERT_TRUE(world.pumpUntil([&] { return ann.collab.participants.size() == 3; }));
    for (uint64_t lock : {11, 12, 13})
        ASSERT_TRUE(ann.collab.requestLock(lock));
    ASSERT_TRUE(world.pumpUntil([&] { return bob.collab.locks.size() == 3; }));

    ASSERT_TRUE(world.host().collab.banParticipant(ann.collab.localId));
    ASSERT_TRUE(
        world.pumpUntil([&] { return !ann.events.removed.empty() && bob.collab.participants.size() == 2; }));
    EXPECT_EQ(ann.events.removed, std::vector<RemovalReason>{RemovalReason::Banned});
    EXPECT_EQ(world.host().events.participantRemoved,
              (std::vector<std::pair<uint32_t, RemovalReason>>{{2, RemovalReason::Banned}}));
    // Bob hears the three locks freed before Ann's departure; Ann hears no departure notice.
    EXPECT_TRUE(bob.collab.locks.empty());
    ASSERT_GE(bob.events.order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(bob.events.order.end() - 4, bob.events.order.end()),
              (std::vector<std::string>{"lockFreed", "lockFreed", "lockFreed", "left"}));
    EXPECT_EQ(world.host().recorder.count(1028, ann.connOnHost), 0u);
    EXPECT_EQ(world.host().recorder.count(1052, ann.connOnHost), 1u);

    world.now += 500;
    world.pumpOnce();
    world.now += 500;
    ASSERT_TRUE(world.pumpUntil([&] { return ann.net.peers.empty(); }));
    EXPECT_FALSE(ann.collab.joined);

    // Same key under another name: refused. Unbanning by key with any name lets it back.
    Node& again = world.join(clientConfig("Annie", "key-a"));
    ASSERT_EQ(again.events.rejected.size(), 1u);
    EXPECT_EQ(again.events.rejected[0].first, JoinRejectReason::Banned);
    EXPECT_TRUE(world.host().collab.unban("key-a", "anyone"));
    EXPECT_FALSE(world.host().collab.unban("key-a", "anyone"));
    Node& back = world.join(clientConfig("Annie", "key-a"));
    EXPECT_TRUE(back.collab.joined);
    EXPECT_EQ(back.collab.localId, 4u); // ids are never reused, refusals take none
}

INSTANTIATE_TEST_SUITE_P(Links, CollabJoinOverLink, ::testing::Values(Link::Loopback, Link::Tcp), linkName);

// Refusals, each with the host's state left as it was.
struct RefusalCase {
    const char* label;
    std::function<void(ScriptedEnd&)> prepareHost;
    JoinRequest request;
    JoinRejectReason reason;
    std::string detail;
    const char* hostLog;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.label;
}

class CollabJoinRefusal : public LogTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CollabJoinRefusal, IsAnsweredWithItsReasonAndUsesNoId)
{
    const RefusalCase& c = GetParam();
    CaptureSink log;
    ScriptedEnd host(NetRole::Host, hostConfig());
    if (c.prepareHost)
        c.prepareHost(host);
    host.wire.connect(4);
    host.deliver(4, 1024, c.request.body());

    EXPECT_EQ(log.count(c.hostLog), 1) << c.label;
    ASSERT_EQ(host.wire.idsTo(4), std::vector<uint16_t>{1026}) << c.label;
    BitWriter expected;
    expected.writeByte(static_cast<uint8_t>(c.reason));
    expected.writeString(c.detail);
    EXPECT_EQ(host.wire.sent[0].body, bodyOf(expected)) << c.label;
    EXPECT_EQ(host.collab.nextParticipantId, 2u) << c.label;
    EXPECT_EQ(host.collab.participants.size(), 1u) << c.label;
    EXPECT_TRUE(host.collab.connParticipants.empty()) << c.label;
}

class CollabJoin : public LogTest {};

JoinRequest requestWith(const std::function<void(JoinRequest&)>& change)
{
    JoinRequest r;
    change(r);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CollabJoinRefusal,
    ::testing::Values(
        RefusalCase{"old build", nullptr, requestWith([](JoinRequest& r) { r.version = 16; }),
                    JoinRejectReason::ProtocolMismatch, "",
                    "Collab: rejecting \"Ann\" — collab protocol v16, we speak v17"},
        RefusalCase{"full", [](ScriptedEnd& h) { h.collab.config.maxParticipants = 1; }, JoinRequest{},
                    JoinRejectReason::SessionFull, "",
                    "Collab: rejecting \"Ann\" — session is full (1 of 1)"},
        RefusalCase{
            "other project", nullptr, requestWith([](JoinRequest& r) { r.projectKey = ""; }),
            JoinRejectReason::DifferentProject, "Harbour",
            "This session edits \"Harbour\" (id proj-1); the joiner sent id <none — nothing open there>"},
        RefusalCase{"large assets", [](ScriptedEnd& h) { h.collab.config.syncLargeAssets = true; },
                    JoinRequest{}, JoinRejectReason::LargeAssetsRefused, "Harbour",
                    "this session also transfers meshes, textures and audio"},
        RefusalCase{"no provider", [](ScriptedEnd& h) { h.collab.stateProvider = nullptr; }, JoinRequest{},
                    JoinRejectReason::SnapshotFailed, "",
                    "could not capture a scene snapshot (no state provider installed)"},
        RefusalCase{"capture fails", [](ScriptedEnd& h) { h.scene.captureOk = false; }, JoinRequest{},
                    JoinRejectReason::SnapshotFailed, "",
                    "Collab: rejecting \"Ann\" — could not capture a scene "
                    "snapshot"},
        RefusalCase{"snapshot too big", [](ScriptedEnd& h) { h.collab.config.maxPayloadBytes = 4; },
                    JoinRequest{}, JoinRejectReason::SnapshotFailed, "",
                    "snapshot is 5 B, over the 4 B limit"},
        RefusalCase{"banned by name",
                    [](ScriptedEnd& h) {
                        h.collab.bans.push_back({"", "Ann"});
                    },
                    requestWith([](JoinRequest& r) { r.clientKey = "fresh-key"; }), JoinRejectReason::Banned,
                    "", "Collab: refusing \"Ann\" — banned for this session"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        std::string name = info.param.label;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(CollabJoin, LargeAssetAgreementIsOnlyRequiredWhenTheHostSyncsThem)
{
    ScriptedEnd host(NetRole::Host, hostConfig());
    host.wire.connect(1);
    host.wire.connect(2);
    host.deliver(1, 1024, requestWith([](JoinRequest& r) { r.largeAssets = true; }).body());
    host.deliver(2, 1024, JoinRequest{}.body());
    EXPECT_EQ(host.collab.participants.size(), 3u);
}

TEST_F(CollabJoin, RefusedTextsOnTheClient)
{
    const std::vector<std::pair<uint8_t, std::string>> cases = {
        {1, "collab protocol mismatch (different engine build)"},
        {2, "the session is full"},
        {5, "the host banned you from this session"},
        {9, "unknown reason"},
    };
    for (const auto& [reason, text] : cases) {
        CaptureSink log;
        ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
        BitWriter w;
        w.writeByte(reason);
        w.writeString("");
        client.deliver(1, 1026, bodyOf(w));
        EXPECT_EQ(log.count("Collab: join rejected by the host — " + text), 1) << int(reason);
        ASSERT_EQ(client.events.rejected.size(), 1u);
        EXPECT_EQ(static_cast<uint8_t>(client.events.rejected[0].first), reason);
    }
    CaptureSink log;
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    BitWriter w;
    w.writeByte(4);
    w.writeString("Harbour");
    client.deliver(1, 1026, bodyOf(w));
    EXPECT_EQ(log.count("Collab: join rejected by the host — the host has a different project open: Harbour"),
              1);
}

TEST_F(CollabJoin, ASecondJoinOnTheSameLinkMakesNoGhost)
{
    CaptureSink log;
    ScriptedEnd host(NetRole::Host, hostConfig());
    host.wire.connect(3);
    host.deliver(3, 1024, JoinRequest{}.body());
    ASSERT_EQ(host.collab.participants.size(), 2u);
    const size_t sent = host.wire.sent.size();

    host.deliver(3, 1024, requestWith([](JoinRequest& r) { r.name = "Ann again"; }).body());
    EXPECT_EQ(host.collab.participants.size(), 2u);
    EXPECT_EQ(host.collab.connParticipants.size(), 1u);
    EXPECT_EQ(host.collab.nextParticipantId, 3u);
    EXPECT_EQ(host.wire.sent.size(), sent);
    EXPECT_EQ(log.count("second join request on conn 3, which already joined as participant 2 — ignored"), 1);

    // A refused link cannot try again while it lingers either.
    host.wire.connect(4);
    host.deliver(4, 1024, requestWith([](JoinRequest& r) { r.version = 3; }).body());
    host.deliver(4, 1024, JoinRequest{}.body());
    EXPECT_EQ(host.collab.participants.size(), 2u);
    EXPECT_EQ(host.wire.idsTo(4), std::vector<uint16_t>{1026});
    EXPECT_EQ(log.count("join request on conn 4, whose link is being closed — ignored"), 1);
}

TEST_F(CollabJoin, ProfilePicturesAreBoundedOnTheWayIn)
{
    CaptureSink log;
    ScriptedEnd host(NetRole::Host, hostConfig());
    host.wire.connect(1);
    host.wire.connect(2);
    // 257 x 257 is refused outright: the request is malformed and gets no answer.
    host.deliver(1, 1024, requestWith([](JoinRequest& r) { r.avatar = solidAvatar(257); }).body());
    EXPECT_EQ(
        log.count("Collab: refusing a 257x257 profile picture — no legitimate peer sends one that large"), 1);
    EXPECT_EQ(log.count("Collab: malformed join request from \"Ann\" (no identity block)"), 1);
    EXPECT_TRUE(host.wire.sent.empty());

    // 100 x 100 is read past and dropped; the joiner is admitted without it.
    host.deliver(2, 1024, requestWith([](JoinRequest& r) { r.avatar = solidAvatar(100); }).body());
    EXPECT_EQ(log.count("Collab: ignoring a 100x100 profile picture — over the 64x64 limit"), 1);
    ASSERT_EQ(host.collab.participants.size(), 2u);
    EXPECT_EQ(host.collab.participants[1].avatar.side, 0);

    // A side that claims more pixels than the body holds fails without allocating them.
    host.wire.connect(5);
    BitWriter lying;
    lying.writeUInt16(17);
    lying.writeString("Liar");
    lying.writeString("proj-1");
    lying.writeString("");
    lying.writeUInt16(256);
    host.deliver(5, 1024, bodyOf(lying));
    EXPECT_EQ(log.count("Collab: malformed join request from \"Liar\" (no identity block)"), 1);

    // A fitting picture travels to the others in the notices.
    host.wire.connect(6);
    host.deliver(6, 1024, requestWith([](JoinRequest& r) {
                              r.name = "Pic";
                              r.avatar = solidAvatar(2, 9);
                          }).body());
    ASSERT_EQ(host.collab.participants.size(), 3u);
    EXPECT_EQ(host.collab.participants[2].avatar, solidAvatar(2, 9));
    const Frame notice = host.wire.framesOf(1027).back();
    EXPECT_EQ(notice.conn, 2u);
    BitReader r(notice.body.data(), notice.body.size());
    uint32_t id = 0;
    std::string name;
    Avatar avatar;
    ASSERT_TRUE(r.readUInt32(id) && r.readString(name) && CollabSession::readAvatar(r, avatar, 64));
    EXPECT_EQ(avatar, solidAvatar(2, 9));
}

TEST_F(CollabJoin, ConstructionKeepsOnlyAFittingLocalPicture)
{
    struct Case {
        Avatar avatar;
        const char* log; // nullptr: no message
        bool kept;
    };
    const std::vector<Case> cases = {
        {solidAvatar(65), "Collab: discarding a 65x65 profile picture — over this session's size limit",
         false},
        {Avatar{32, Bytes(4095, 1)},
         "Collab: discarding a 32x32 profile picture — its pixel buffer does not match its declared size",
         false},
        {Avatar{0, Bytes(12, 1)}, nullptr, false},
        {solidAvatar(64), nullptr, true},
    };
    for (const Case& c : cases) {
        CaptureSink log;
        CollabSession::Config cfg = hostConfig();
        cfg.avatar = c.avatar;
        CollabSession host(nullptr, NetRole::Host, cfg);
        EXPECT_EQ(host.config.avatar.side != 0, c.kept);
        EXPECT_EQ(host.participants[0].avatar == c.avatar, c.kept);
        EXPECT_EQ(log.count("profile picture"), c.log ? 1 : 0);
        if (c.log) {
            EXPECT_EQ(log.count(c.log), 1);
        }
    }
}

TEST_F(CollabJoin, ColoursComeFromThePaletteUnlessARequestStandsApart)
{
    CollabSession::Config cfg = hostConfig();
    CollabSession host(nullptr, NetRole::Host, cfg);
    EXPECT_EQ(host.participants[0].color, kPink);
    EXPECT_EQ(host.assignColor({}, 2), kRed);

    const ParticipantColor teal{10, 200, 200};
    EXPECT_EQ(host.assignColor(teal, 2), teal);
    host.participants.push_back({2, "A", false, {}, teal, ""});
    // The same request again is too close: the joiner gets a palette colour.
    EXPECT_EQ(host.assignColor(teal, 3), kRed);
    // Close means a squared distance below 48 squared.
    EXPECT_EQ(host.assignColor({10, 200, 248}, 3), (ParticipantColor{10, 200, 248}));
    EXPECT_EQ(host.assignColor({10, 200, 247}, 3), kRed);

    // Every palette entry taken: the one farthest from everybody, with a warning.
    CaptureSink log;
    host.participants.clear();
    const ParticipantColor palette[8] = {{232, 74, 74},  {240, 150, 50}, {226, 206, 64},  {110, 205, 70},
                                         {60, 200, 175}, {70, 150, 235}, {150, 110, 240}, {230, 95, 190}};
    for (uint32_t i = 0; i < 8; ++i)
        host.participants.push_back({i + 1, "p", false, {}, palette[i], ""});
    host.participants[3].color = {0, 0, 0}; // no colour counts as absent
    EXPECT_EQ(host.assignColor({}, 9), palette[3]);
    host.participants[3].color = {112, 205, 72};
    EXPECT_EQ(host.assignColor({}, 9), palette[3]);
    EXPECT_EQ(log.count("Collab: the colour palette is exhausted — two participants will look similar"), 1);
    host.participants[3].color = palette[3];
    EXPECT_EQ(host.assignColor({}, 9), palette[0]); // all equally taken: the lowest index
}

TEST_F(CollabJoin, BansMatchByKeyOrElseByName)
{
    CollabSession host(nullptr, NetRole::Host, hostConfig());
    host.bans = {{"key-1", "Ann"}, {"", "Bob"}, {"key-3", ""}};
    struct Case {
        const char* key;
        const char* name;
        bool banned;
    };
    const Case cases[] = {
        {"key-1", "Someone", true}, // keys decide when both are set
        {"key-9", "Ann", false},
        {"", "Ann", true}, // no key: the name decides
        {"any", "Bob", true},
        {"key-3", "x", true},
        {"", "", false}, // an empty banned name matches nobody
        {"", "bob", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.isBanned(c.key, c.name), c.banned) << c.key << "/" << c.name;
    EXPECT_TRUE(host.unban("", "Bob"));
    EXPECT_FALSE(host.isBanned("", "Bob"));
    EXPECT_EQ(host.bans.size(), 2u);
}

TEST_F(CollabJoin, KickClosesTheLinkOnlyAfterTheLinger)
{
    CaptureSink log;
    ScriptedEnd host(NetRole::Host, hostConfig());
    host.wire.connect(1);
    host.wire.connect(2);
    host.deliver(1, 1024, JoinRequest{}.body());
    host.deliver(2, 1024, requestWith([](JoinRequest& r) { r.name = "Bob"; }).body());
    host.wire.sent.clear();

    EXPECT_FALSE(host.collab.kickParticipant(1)); // the host itself
    EXPECT_FALSE(host.collab.kickParticipant(0));
    EXPECT_FALSE(host.collab.kickParticipant(42)); // unknown
    ASSERT_TRUE(host.collab.kickParticipant(2));
    EXPECT_EQ(log.count("Collab: kicking \"Ann\""), 1);
    EXPECT_EQ(host.wire.idsTo(1), std::vector<uint16_t>{1052});
    EXPECT_EQ(host.wire.sent[0].body, Bytes{0});
    EXPECT_EQ(host.wire.idsTo(2), std::vector<uint16_t>{1028});
    EXPECT_EQ(host.collab.bans.size(), 0u);

    // Presence from the kicked link is dropped without a message while it lingers.
    BitWriter presence;
    host.collab.writePresenceBody(presence, PresenceState{});
    host.deliver(1, 1032, bodyOf(presence));
    EXPECT_EQ(log.count("Presence from conn"), 0);

    host.collab.update(1000); // arms: the linger starts here
    host.collab.update(1499);
    EXPECT_TRUE(host.wire.disconnected.empty());
    host.collab.update(1500);
    EXPECT_EQ(host.wire.disconnected, std::vector<uint32_t>{1});
    EXPECT_EQ(log.count("Collab: closing the link to ejected conn 1"), 1);
    EXPECT_TRUE(host.collab.ejections.empty());

    // Ban of a keyless participant is kept by name.
    ASSERT_TRUE(host.collab.banParticipant(3));
    ASSERT_EQ(host.collab.bans.size(), 1u);
    EXPECT_EQ(host.collab.bans[0].name, "Bob");
    EXPECT_EQ(log.count("Collab: banning \"Bob\" for this session (client \"(none — matching by name)\")"),
              1);

    CollabSession client(nullptr, NetRole::Client, clientConfig("C"));
    client.participants.push_back({5, "x", false, {}, {}, ""});
    EXPECT_FALSE(client.kickParticipant(5));
}

TEST_F(CollabJoin, ParticipantNoticesOnTheClient)
{
    ScriptedEnd client(NetRole::Client, clientConfig("Ann"));
    BitWriter joined;
    joined.writeUInt32(7);
    joined.writeString("Zed");
    CollabSession::writeAvatar(joined, {});
    CollabSession::writeColor(joined, kRed);
    client.deliver(1, 1027, bodyOf(joined));
    client.deliver(1, 1027, bodyOf(joined)); // a repeat changes nothing
    ASSERT_EQ(client.collab.participants.size(), 1u);
    EXPECT_EQ(client.collab.participants[0].name, "Zed");
    EXPECT_EQ(client.events.participantJoined.size(), 1u);

    BitWriter left;
    left.writeUInt32(8);
    client.deliver(1, 1028, bodyOf(left)); // unknown id: no callback
    EXPECT_TRUE(client.events.participantLeft.empty());
    BitWriter leftZed;
    leftZed.writeUInt32(7);
    client.deliver(1, 1028, bodyOf(leftZed));
    EXPECT_TRUE(client.collab.participants.empty());
    EXPECT_EQ(client.events.participantLeft, std::vector<uint32_t>{7});
}

} // namespace
} // namespace ke::test::collab
