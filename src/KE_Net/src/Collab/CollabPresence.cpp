// Presence: where each participant's camera is and what it has selected.
// Best effort: sent unreliable, rate-limited, and only the latest state counts.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <cmath>

namespace KE::Net {

namespace {

using ull = unsigned long long;

// A quaternion component in [-1, 1] as 16 bits; NaN counts as -1.
uint16_t quantizeRotation(float c)
{
    float unit = (c + 1.0f) * 0.5f;
    if (!(unit >= 0.0f))
        unit = 0.0f;
    if (unit > 1.0f)
        unit = 1.0f;
    return static_cast<uint16_t>(std::lround(unit * 65535.0f));
}

float dequantizeRotation(uint16_t q)
{
    return static_cast<float>(q) / 65535.0f * 2.0f - 1.0f;
}

} // namespace

void CollabSession::setLocalPresence(const std::array<float, 3>& position,
                                     const std::array<float, 4>& rotation,
                                     const std::vector<uint64_t>& selection)
{
    localPresence.position = position;
    localPresence.rotation = rotation;
    const size_t kept = std::min(selection.size(), size_t(config.maxSelection));
    localPresence.selection.assign(selection.begin(), selection.begin() + static_cast<std::ptrdiff_t>(kept));
    localPresence.valid = true;
    localPresenceSet = true;
    applyPresence(localId, localPresence);
}

std::optional<PresenceState> CollabSession::presenceOf(uint32_t id) const
{
    for (const auto& [participant, state] : presence)
        if (participant == id)
            return state;
    return std::nullopt;
}

void CollabSession::applyPresence(uint32_t id, const PresenceState& state)
{
    for (auto& [participant, stored] : presence)
        if (participant == id) {
            stored = state;
            return;
        }
    presence.emplace_back(id, state);
}

bool CollabSession::presenceDiffersFromSent() const
{
    if (!presenceSent)
        return true;
    for (size_t i = 0; i < 3; ++i)
        if (std::fabs(localPresence.position[i] - sentPresence.position[i]) > config.presencePositionEpsilon)
            return true;
    for (size_t i = 0; i < 4; ++i)
        if (std::fabs(localPresence.rotation[i] - sentPresence.rotation[i]) > config.presenceRotationEpsilon)
            return true;
    return localPresence.selection != sentPresence.selection;
}

void CollabSession::sendLocalPresence()
{
    if (!session)
        return;
    BitWriter w;
    if (isHost()) {
        w.writeUInt32(localId);
        writePresenceBody(w, localPresence);
        sendToJoined(CollabMsg::PresenceRelay, w, SendMode::Unreliable);
        return;
    }
    if (const uint32_t host = hostConnection()) {
        writePresenceBody(w, localPresence);
        session->send(host, CollabMsg::PresenceUpdate, w, SendMode::Unreliable);
    }
}

void CollabSession::writePresenceBody(BitWriter& w, const PresenceState& state) const
{
    for (float v : state.position)
        w.writeFloat(v);
    for (float v : state.rotation)
        w.writeUInt16(quantizeRotation(v));
    const size_t count = std::min(state.selection.size(), size_t(config.maxSelection));
    w.writeUInt16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        w.writeUInt64(state.selection[i]);
}

bool CollabSession::readPresenceBody(BitReader& r, PresenceState& state) const
{
    PresenceState read;
    for (float& v : read.position)
        if (!r.readFloat(v))
            return false;
    for (float& v : read.rotation) {
        uint16_t q = 0;
        if (!r.readUInt16(q))
            return false;
        v = dequantizeRotation(q);
    }
    uint16_t count = 0;
    if (!r.readUInt16(count) || count > config.maxSelection || r.bitsLeft() < uint64_t(count) * 64)
        return false;
    read.selection.resize(count);
    for (uint64_t& id : read.selection)
        r.readUInt64(id);
    read.valid = true;
    state = std::move(read);
    return true;
}

void CollabSession::storePresence(uint32_t id, PresenceState state)
{
    state.valid = true;
    applyPresence(id, state);
    if (onPresence)
        onPresence(id, state);
}

void CollabSession::handlePresenceUpdate(uint32_t conn, BitReader& r)
{
    const uint32_t id = participantForConnection(conn);
    if (id == 0) {
        if (!isEjected(conn))
            KE_LOG(Net, Warning, "Presence from conn %llu, which is not a joined participant — ignored",
                   ull(conn));
        return;
    }
    PresenceState state;
    if (!readPresenceBody(r, state)) {
        KE_LOG(Net, Warning, "Malformed presence from participant %u", id);
        return;
    }
    KE_LOG(Net, Trace, "Presence from participant %u (%zu selected)", id, state.selection.size());
    storePresence(id, state);
    BitWriter w;
    w.writeUInt32(id);
    writePresenceBody(w, state);
    sendToJoined(CollabMsg::PresenceRelay, w, SendMode::Unreliable, conn);
}

void CollabSession::handlePresenceRelay(BitReader& r)
{
    uint32_t id = 0;
    if (!r.readUInt32(id)) {
        KE_LOG(Net, Warning, "Collab: presence relay without a participant id — ignored");
        return;
    }
    if (id == localId)
        return;
    PresenceState state;
    if (!readPresenceBody(r, state)) {
        KE_LOG(Net, Warning, "Malformed presence relayed for participant %u", id);
        return;
    }
    KE_LOG(Net, Trace, "Presence relay for participant %u (%zu selected)", id, state.selection.size());
    storePresence(id, state);
}

} // namespace KE::Net
