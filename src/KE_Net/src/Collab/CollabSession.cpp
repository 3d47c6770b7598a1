// Construction, the handler table and the per-frame service of the
// collaboration session.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <chrono>

namespace KE::Net {

namespace {

// A local avatar is kept when it is empty or fits the session's limits.
void validateLocalAvatar(Avatar& avatar, uint16_t maxSide)
{
    const bool empty = avatar.side == 0 && avatar.pixels.empty();
    if (empty || (avatar.side <= maxSide && avatar.wellFormed()))
        return;
    if (avatar.side != 0 && !avatar.pixels.empty()) {
        const char* why = avatar.side > maxSide ? "over this session's size limit"
                                                : "its pixel buffer does not match its declared size";
        KE_LOG(Net, Warning, "Collab: discarding a %ux%u profile picture — %s", unsigned(avatar.side),
               unsigned(avatar.side), why);
    }
    avatar = Avatar{};
}

} // namespace

CollabSession::CollabSession(NetSession* netSession, NetRole sessionRole, Config cfg)
    : session(netSession), role(sessionRole), config(std::move(cfg))
{
    validateLocalAvatar(config.avatar, config.maxAvatarSide);
    if (isHost()) {
        localId = nextParticipantId++;
        Participant self;
        self.id = localId;
        self.name = config.displayName;
        self.isHost = true;
        self.avatar = config.avatar;
        self.color = assignColor(config.color, localId);
        participants.push_back(std::move(self));
        joined = true;
        hostSyncLargeAssets = config.syncLargeAssets;
    }
    installHandlers();
}

void CollabSession::installHandlers()
{
    if (!session)
        return;
    session->onConnect = [this](uint32_t conn) { onPeerConnected(conn); };
    session->onDisconnect = [this](uint32_t conn) { onPeerDisconnected(conn); };
    auto on = [this](uint16_t id, void (CollabSession::*handler)(uint32_t, BitReader&)) {
        session->on(id,
                    [this, handler](uint32_t conn, BitReader& reader) { (this->*handler)(conn, reader); });
    };
    auto onClient = [this](uint16_t id, void (CollabSession::*handler)(BitReader&)) {
        session->on(id, [this, handler](uint32_t, BitReader& reader) { (this->*handler)(reader); });
    };
    if (isHost()) {
        on(CollabMsg::JoinRequest, &CollabSession::handleJoinRequest);
        on(CollabMsg::PresenceUpdate, &CollabSession::handlePresenceUpdate);
        on(CollabMsg::LockRequest, &CollabSession::handleLockRequest);
        on(CollabMsg::LockRelease, &CollabSession::handleLockRelease);
        on(CollabMsg::TransformUpdate, &CollabSession::handleTransformUpdate);
        on(CollabMsg::StructuralUpdate, &CollabSession::handleStructuralUpdate);
        on(CollabMsg::ComponentsUpdate, &CollabSession::handleComponentsUpdate);
        on(CollabMsg::LockQuery, &CollabSession::handleLockQuery);
        return;
    }
    onClient(CollabMsg::JoinAccepted, &CollabSession::handleJoinAccepted);
    onClient(CollabMsg::JoinRejected, &CollabSession::handleJoinRejected);
    onClient(CollabMsg::SnapshotBegin, &CollabSession::handleSnapshotBegin);
    onClient(CollabMsg::SnapshotChunk, &CollabSession::handleSnapshotChunk);
    session->on(CollabMsg::SnapshotEnd, [this](uint32_t, BitReader&) { handleSnapshotEnd(); });
    onClient(CollabMsg::PresenceRelay, &CollabSession::handlePresenceRelay);
    onClient(CollabMsg::LockUpdate, &CollabSession::handleLockUpdate);
    onClient(CollabMsg::LockDenied, &CollabSession::handleLockDenied);
    onClient(CollabMsg::LockTable, &CollabSession::handleLockTable);
    onClient(CollabMsg::TransformRelay, &CollabSession::handleTransformRelay);
    onClient(CollabMsg::StructuralRelay, &CollabSession::handleStructuralRelay);
    onClient(CollabMsg::ComponentsRelay, &CollabSession::handleComponentsRelay);
    onClient(CollabMsg::LockQueryResult, &CollabSession::handleLockQueryResult);
    onClient(CollabMsg::Removed, &CollabSession::handleRemoved);
    onClient(CollabMsg::ParticipantJoined, &CollabSession::handleParticipantJoined);
    onClient(CollabMsg::ParticipantLeft, &CollabSession::handleParticipantLeft);
}

void CollabSession::update()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    update(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

void CollabSession::update(uint64_t nowMs)
{
    if (!session)
        return;
    if (role == NetRole::Client && !joinRequested && !session->peers.empty()) {
        sendJoinRequest(session->peers.front());
        joinRequested = true;
    }
    for (size_t i = 0; i < ejections.size();) {
        Ejection& e = ejections[i];
        if (!e.armed) {
            e.deadlineMs = nowMs + config.ejectLingerMs;
            e.armed = true;
        } else if (nowMs >= e.deadlineMs) {
            const uint32_t conn = e.conn;
            ejections.erase(ejections.begin() + static_cast<std::ptrdiff_t>(i));
            KE_LOG(Net, Info, "Collab: closing the link to ejected conn %llu",
                   static_cast<unsigned long long>(conn));
            session->disconnect(conn);
            continue;
        }
        ++i;
    }
    if (joined && localPresenceSet) {
        bool send = !presenceSent;
        if (presenceSent) {
            const uint64_t elapsed = nowMs >= lastPresenceSentMs ? nowMs - lastPresenceSentMs : 0;
            const bool keepAliveDue = elapsed >= config.presenceKeepAliveMs;
            send = keepAliveDue || (elapsed >= config.presenceIntervalMs && presenceDiffersFromSent());
        }
        if (send) {
            sendLocalPresence();
            sentPresence = localPresence;
            presenceSent = true;
            lastPresenceSentMs = nowMs;
        }
    }
}

void CollabSession::onPeerConnected(uint32_t)
{
}

const Participant* CollabSession::findParticipant(uint32_t id) const
{
    for (const Participant& p : participants)
        if (p.id == id)
            return &p;
    return nullptr;
}

uint32_t CollabSession::participantForConnection(uint32_t conn) const
{
    if (!isHost())
        return 0;
    for (const auto& [c, id] : connParticipants)
        if (c == conn)
            return id;
    return 0;
}

uint32_t CollabSession::hostConnection() const
{
    return session && !session->peers.empty() ? session->peers.front() : 0;
}

bool CollabSession::isEjected(uint32_t conn) const
{
    return std::any_of(ejections.begin(), ejections.end(),
                       [conn](const Ejection& e) { return e.conn == conn; });
}

bool CollabSession::sendToJoined(uint16_t id, const BitWriter& body, SendMode mode, uint32_t leaveOut)
{
    if (!session)
        return false;
    std::vector<uint32_t> targets;
    targets.reserve(connParticipants.size());
    for (const auto& [conn, participant] : connParticipants)
        if (conn != leaveOut && std::find(targets.begin(), targets.end(), conn) == targets.end())
            targets.push_back(conn);
    return targets.empty() || session->sendTo(targets, id, body, mode);
}

} // namespace KE::Net
