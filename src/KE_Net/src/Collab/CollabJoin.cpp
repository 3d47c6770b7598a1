// Admission into a session: the client's join request, the host's checks and
// answer, and the notices that keep every client's participant list current.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"
#include "Net/NetLog.h"

#include <algorithm>

namespace KE::Net {

namespace {

using ull = unsigned long long;

// The u16 count of a participant list on the wire.
constexpr size_t kMaxListedParticipants = 0xFFFF;

void writeParticipantNotice(BitWriter& w, const Participant& p)
{
    w.writeUInt32(p.id);
    w.writeString(p.name);
    CollabSession::writeAvatar(w, p.avatar);
    CollabSession::writeColor(w, p.color);
}

} // namespace

void CollabSession::sendJoinRequest(uint32_t conn)
{
    BitWriter w;
    w.writeUInt16(kCollabProtocolVersion);
    w.writeString(config.displayName);
    w.writeString(config.projectKey);
    w.writeString(config.clientKey);
    writeAvatar(w, config.avatar);
    writeColor(w, config.color);
    w.writeBool(config.syncLargeAssets);
    session->send(conn, CollabMsg::JoinRequest, w, SendMode::ReliableOrdered);
}

void CollabSession::rejectJoin(uint32_t conn, JoinRejectReason reason, const std::string& detail)
{
    BitWriter w;
    w.writeByte(static_cast<uint8_t>(reason));
    w.writeString(detail);
    session->send(conn, CollabMsg::JoinRejected, w, SendMode::ReliableOrdered);
    // A refused joiner gets nothing more: its link is closed once the refusal
    // has had time to leave.
    ejections.push_back({conn, 0, false});
}

void CollabSession::handleJoinRequest(uint32_t conn, BitReader& r)
{
    if (!session)
        return;
    if (isEjected(conn)) {
        KE_LOG(Net, Warning, "Collab: join request on conn %llu, whose link is being closed — ignored",
               ull(conn));
        return;
    }
    if (const uint32_t already = participantForConnection(conn)) {
        KE_LOG(Net, Warning,
               "Collab: second join request on conn %llu, which already joined as participant %u — ignored",
               ull(conn), already);
        return;
    }
    uint16_t version = 0;
    std::string name;
    if (!r.readUInt16(version) || !r.readString(name)) {
        KE_LOG(Net, Warning, "Collab: malformed join request on conn %llu", ull(conn));
        return;
    }
    const char* who = name.c_str();
    KE_LOG(Net, Info, "Collab: join request from \"%s\" (protocol v%u) on conn %llu", who, unsigned(version),
           ull(conn));
    if (version != kCollabProtocolVersion) {
        KE_LOG(Net, Warning, "Collab: rejecting \"%s\" — collab protocol v%u, we speak v%u", who,
               unsigned(version), unsigned(kCollabProtocolVersion));
        rejectJoin(conn, JoinRejectReason::ProtocolMismatch, {});
        return;
    }
    std::string projectKey;
    if (!r.readString(projectKey)) {
        KE_LOG(Net, Warning, "Collab: malformed join request from \"%s\" (no project key)", who);
        return;
    }
    std::string clientKey;
    Avatar avatar;
    ParticipantColor requested;
    bool acceptsLargeAssets = false;
    if (!r.readString(clientKey) || !readAvatar(r, avatar, config.maxAvatarSide) ||
        !readColor(r, requested) || !r.readBool(acceptsLargeAssets)) {
        KE_LOG(Net, Warning, "Collab: malformed join request from \"%s\" (no identity block)", who);
        return;
    }
    if (isBanned(clientKey, name)) {
        KE_LOG(Net, Warning, "Collab: refusing \"%s\" — banned for this session", who);
        rejectJoin(conn, JoinRejectReason::Banned, {});
        return;
    }
    if (projectKey != config.projectKey) {
        KE_LOG(Net, Warning,
               "Collab: rejecting \"%s\" — different project. This session edits \"%s\" (id %s); the joiner "
               "sent "
               "id %s",
               who, config.projectName.c_str(),
               config.projectKey.empty() ? "<none>" : config.projectKey.c_str(),
               projectKey.empty() ? "<none — nothing open there>" : projectKey.c_str());
        rejectJoin(conn, JoinRejectReason::DifferentProject, config.projectName);
        return;
    }
    if (config.syncLargeAssets && !acceptsLargeAssets) {
        KE_LOG(Net, Warning,
               "Collab: rejecting \"%s\" — this session also transfers meshes, textures and audio, and that "
               "editor "
               "has not agreed to receive them",
               who);
        rejectJoin(conn, JoinRejectReason::LargeAssetsRefused, config.projectName);
        return;
    }
    if (participants.size() >= config.maxParticipants) {
        KE_LOG(Net, Warning, "Collab: rejecting \"%s\" — session is full (%zu of %zu)", who,
               participants.size(), static_cast<size_t>(config.maxParticipants));
        rejectJoin(conn, JoinRejectReason::SessionFull, {});
        return;
    }
    std::vector<uint8_t> snapshot;
    if (!stateProvider || !stateProvider->captureSnapshot(snapshot)) {
        KE_LOG(Net, Error, "Collab: rejecting \"%s\" — could not capture a scene snapshot%s", who,
               stateProvider ? "" : " (no state provider installed)");
        rejectJoin(conn, JoinRejectReason::SnapshotFailed, {});
        return;
    }
    if (snapshot.size() > config.maxPayloadBytes) {
        KE_LOG(Net, Error, "Collab: rejecting \"%s\" — snapshot is %s, over the %s limit", who,
               detail::logBytes(snapshot.size()).c_str(), detail::logBytes(config.maxPayloadBytes).c_str());
        rejectJoin(conn, JoinRejectReason::SnapshotFailed, {});
        return;
    }

    Participant joiner;
    joiner.id = nextParticipantId++;
    joiner.name = name;
    joiner.avatar = std::move(avatar);
    joiner.color = assignColor(requested, joiner.id);
    joiner.clientKey = clientKey;

    BitWriter accept;
    accept.writeUInt32(joiner.id);
    writeColor(accept, joiner.color);
    accept.writeUInt64(sequence);
    accept.writeBool(config.syncLargeAssets);
    const size_t listed = std::min(participants.size(), kMaxListedParticipants);
    accept.writeUInt16(static_cast<uint16_t>(listed));
    for (size_t i = 0; i < listed; ++i) {
        const Participant& p = participants[i];
        accept.writeUInt32(p.id);
        accept.writeString(p.name);
        accept.writeBool(p.isHost);
        writeAvatar(accept, p.avatar);
        writeColor(accept, p.color);
    }
    session->send(conn, CollabMsg::JoinAccepted, accept, SendMode::ReliableOrdered);
    sendSnapshot(conn, name, snapshot);

    participants.push_back(joiner);
    connParticipants.emplace_back(conn, joiner.id);
    KE_LOG(Net, Debug, "Collab: \"%s\" identifies as client \"%s\"%s", who,
           clientKey.empty() ? "(none)" : clientKey.c_str(),
           joiner.avatar.hasPicture() ? ", with a profile picture" : "");

    BitWriter table;
    writeLockTable(table);
    session->send(conn, CollabMsg::LockTable, table, SendMode::ReliableOrdered);
    for (const auto& [id, state] : presence) {
        if (!state.valid || id == joiner.id)
            continue;
        BitWriter w;
        w.writeUInt32(id);
        writePresenceBody(w, state);
        session->send(conn, CollabMsg::PresenceRelay, w, SendMode::ReliableOrdered);
    }
    BitWriter notice;
    writeParticipantNotice(notice, joiner);
    sendToJoined(CollabMsg::ParticipantJoined, notice, SendMode::ReliableOrdered, conn);

    KE_LOG(Net, Info, "Collab: \"%s\" joined as participant %u (%zu in session)", who, joiner.id,
           participants.size());
    if (onParticipantJoined)
        onParticipantJoined(joiner);
}

void CollabSession::handleJoinAccepted(BitReader& r)
{
    if (!joinRequested || joinAccepted || joined) {
        KE_LOG(Net, Warning, "Collab: join accept from the host arrived %s — ignored",
               joinRequested ? "after this link was already accepted" : "before we asked to join");
        return;
    }
    uint32_t id = 0;
    ParticipantColor color;
    uint64_t seq = 0;
    bool largeAssets = false;
    uint16_t count = 0;
    if (!r.readUInt32(id) || !readColor(r, color) || !r.readUInt64(seq) || !r.readBool(largeAssets) ||
        !r.readUInt16(count) || id == 0) {
        KE_LOG(Net, Warning, "Collab: malformed join accept from the host — ignored");
        return;
    }
    localId = id;
    sequence = seq;
    hostSyncLargeAssets = largeAssets;
    joinAccepted = true;
    participants.clear();
    for (uint16_t i = 0; i < count; ++i) {
        Participant p;
        if (!r.readUInt32(p.id) || !r.readString(p.name) || !r.readBool(p.isHost) ||
            !readAvatar(r, p.avatar, config.maxAvatarSide) || !readColor(r, p.color)) {
            KE_LOG(Net, Warning, "Collab: the host's participant list broke off after %u of %u entries",
                   unsigned(i), unsigned(count));
            return;
        }
        participants.push_back(std::move(p));
    }
    Participant self;
    self.id = localId;
    self.name = config.displayName;
    self.avatar = config.avatar;
    self.color = color;
    participants.push_back(std::move(self));
    KE_LOG(Net, Info,
           "Collab: accepted as participant %u at sequence %llu, %u other(s) already present — awaiting the "
           "scene "
           "snapshot",
           localId, ull(sequence), unsigned(count));
}

void CollabSession::handleJoinRejected(BitReader& r)
{
    uint8_t reasonValue = 0;
    std::string detailText;
    if (r.readByte(reasonValue))
        r.readString(detailText);
    const auto reason = static_cast<JoinRejectReason>(reasonValue);
    KE_LOG(Net, Warning, "Collab: join rejected by the host — %s%s%s", joinRejectText(reason),
           detailText.empty() ? "" : ": ", detailText.c_str());
    joined = false;
    if (onJoinRejected)
        onJoinRejected(reason, detailText);
}

void CollabSession::handleParticipantJoined(BitReader& r)
{
    Participant p;
    if (!r.readUInt32(p.id) || !r.readString(p.name) || !readAvatar(r, p.avatar, config.maxAvatarSide) ||
        !readColor(r, p.color) || p.id == 0) {
        KE_LOG(Net, Warning, "Collab: malformed participant-joined notice from the host — ignored");
        return;
    }
    if (findParticipant(p.id))
        return;
    participants.push_back(p);
    if (onParticipantJoined)
        onParticipantJoined(p);
}

void CollabSession::handleParticipantLeft(BitReader& r)
{
    uint32_t id = 0;
    if (!r.readUInt32(id)) {
        KE_LOG(Net, Warning, "Collab: malformed participant-left notice from the host — ignored");
        return;
    }
    const auto gone = std::remove_if(participants.begin(), participants.end(),
                                     [id](const Participant& p) { return p.id == id; });
    if (gone == participants.end())
        return;
    participants.erase(gone, participants.end());
    if (onParticipantLeft)
        onParticipantLeft(id);
}

} // namespace KE::Net
