// Leaving a session: participants retired by the host after a kick, a ban or
// a dropped link, the ban list, and a client's view of losing its host.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"

#include <algorithm>

namespace KE::Net {

namespace {

using ull = unsigned long long;

bool banMatches(const CollabSession::BanEntry& entry, const std::string& clientKey, const std::string& name)
{
    if (!entry.clientKey.empty() && !clientKey.empty())
        return entry.clientKey == clientKey;
    return !entry.name.empty() && entry.name == name;
}

} // namespace

bool CollabSession::isBanned(const std::string& clientKey, const std::string& name) const
{
    return std::any_of(bans.begin(), bans.end(),
                       [&](const BanEntry& e) { return banMatches(e, clientKey, name); });
}

bool CollabSession::unban(const std::string& clientKey, const std::string& name)
{
    const auto gone = std::remove_if(bans.begin(), bans.end(),
                                     [&](const BanEntry& e) { return banMatches(e, clientKey, name); });
    const bool any = gone != bans.end();
    bans.erase(gone, bans.end());
    return any;
}

bool CollabSession::removeParticipant(uint32_t id, RemovalReason reason)
{
    if (!isHost() || id == 0 || !session || id == localId)
        return false;
    const Participant* found = findParticipant(id);
    if (!found)
        return false;
    const Participant removed = *found;
    uint32_t conn = 0;
    for (const auto& [c, participant] : connParticipants)
        if (participant == id) {
            conn = c;
            break;
        }

    if (reason == RemovalReason::Banned) {
        if (!isBanned(removed.clientKey, removed.name))
            bans.push_back({removed.clientKey, removed.name});
        KE_LOG(Net, Info, "Collab: banning \"%s\" for this session (client \"%s\")", removed.name.c_str(),
               removed.clientKey.empty() ? "(none — matching by name)" : removed.clientKey.c_str());
    } else {
        KE_LOG(Net, Info, "Collab: kicking \"%s\"", removed.name.c_str());
    }
    if (conn != 0) {
        BitWriter w;
        w.writeByte(static_cast<uint8_t>(reason));
        session->send(conn, CollabMsg::Removed, w, SendMode::ReliableOrdered);
        ejections.push_back({conn, 0, false});
    }
    retireParticipant(id, conn, conn);
    if (onParticipantRemoved)
        onParticipantRemoved(removed, reason);
    return true;
}

void CollabSession::retireParticipant(uint32_t id, uint32_t conn, uint32_t leaveOut)
{
    connParticipants.erase(std::remove_if(connParticipants.begin(), connParticipants.end(),
                                          [conn](const auto& entry) { return entry.first == conn; }),
                           connParticipants.end());
    releaseLocksOf(id);
    participants.erase(std::remove_if(participants.begin(), participants.end(),
                                      [id](const Participant& p) { return p.id == id; }),
                       participants.end());
    presence.erase(std::remove_if(presence.begin(), presence.end(),
                                  [id](const auto& entry) { return entry.first == id; }),
                   presence.end());
    BitWriter w;
    w.writeUInt32(id);
    sendToJoined(CollabMsg::ParticipantLeft, w, SendMode::ReliableOrdered, leaveOut);
}

void CollabSession::onPeerDisconnected(uint32_t conn)
{
    if (isHost()) {
        // A link that drops by itself needs no closing later.
        ejections.erase(std::remove_if(ejections.begin(), ejections.end(),
                                       [conn](const Ejection& e) { return e.conn == conn; }),
                        ejections.end());
        if (const uint32_t id = participantForConnection(conn)) {
            retireParticipant(id, conn, conn);
            KE_LOG(Net, Info, "Collab: participant %u left (%zu remain)", id, participants.size());
            if (onParticipantLeft)
                onParticipantLeft(id);
        } else {
            KE_LOG(Net, Debug, "Collab: conn %llu dropped before completing a join", ull(conn));
        }
        return;
    }
    joined = false;
    joinRequested = false;
    joinAccepted = false;
    participants.clear();
    presence.clear();
    locks.clear();
    presenceSent = false;
    hostSyncLargeAssets = false;
    KE_LOG(Net, Warning, "Collab: lost the connection to the host — session over");
}

void CollabSession::handleRemoved(BitReader& r)
{
    uint8_t reason = 0;
    if (!r.readByte(reason)) {
        KE_LOG(Net, Warning, "Collab: malformed removal notice from the host — ignored");
        return;
    }
    KE_LOG(Net, Warning, "Collab: the host removed us from the session (%s)",
           reason == 1 ? "banned" : "kicked");
    if (onRemoved)
        onRemoved(static_cast<RemovalReason>(reason));
}

} // namespace KE::Net
