// Scene edits: component data, transforms and structural changes. A client
// sends an update to the host; the host checks the sender's lock, applies the
// edit through its callback and relays it, prefixed with the sender's id, to
// the other clients. The host's own edits go straight out as relays.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"

#include <algorithm>

namespace KE::Net {

namespace {

using ull = unsigned long long;
using Kind = CollabSession::StructuralChange::Kind;

constexpr uint8_t kLastStructuralKind = static_cast<uint8_t>(Kind::Reparent);

// Reads n whole bytes after a count that was already bounded. Only the bytes
// that are actually in the body are allocated.
bool readPayload(BitReader& r, std::vector<uint8_t>& out, uint32_t n)
{
    const uint64_t available = r.bitsLeft() / 8;
    out.resize(static_cast<size_t>(std::min<uint64_t>(n, available)));
    if (!out.empty())
        r.readBytes(out.data(), out.size());
    return available >= n;
}

// The host has applied the edit; a relay the transport did not take leaves
// some participants without it, which nobody would otherwise notice.
void logRelayRefused(const char* what, uint32_t sender)
{
    KE_LOG(Net, Error,
           "Collab: the transport did not take the relay of participant %u's %s for every participant — "
           "those it missed no longer match the host's scene",
           sender, what);
}

} // namespace

void writeComponentBody(BitWriter& w, uint64_t entity, const std::vector<uint8_t>& bytes)
{
    w.writeUInt64(entity);
    w.writeUInt32(static_cast<uint32_t>(bytes.size()));
    w.writeBytes(bytes.data(), bytes.size());
}

bool readComponentBody(BitReader& r, uint64_t& entity, std::vector<uint8_t>& bytes, uint32_t maxBytes)
{
    uint32_t n = 0;
    if (!r.readUInt64(entity) || !r.readUInt32(n) || n == 0 || n > maxBytes)
        return false;
    return readPayload(r, bytes, n);
}

void CollabSession::writeTransformBody(BitWriter& w, const TransformDelta& d)
{
    w.writeUInt64(d.entity);
    for (const auto* v : {&d.position, &d.rotation, &d.scale})
        for (float f : *v)
            w.writeFloat(f);
}

bool CollabSession::readTransformBody(BitReader& r, TransformDelta& d)
{
    if (!r.readUInt64(d.entity))
        return false;
    for (auto* v : {&d.position, &d.rotation, &d.scale})
        for (float& f : *v)
            if (!r.readFloat(f))
                return false;
    return true;
}

void CollabSession::writeStructuralBody(BitWriter& w, const StructuralChange& c)
{
    w.writeByte(static_cast<uint8_t>(c.kind));
    w.writeUInt64(c.entity);
    w.writeUInt64(c.parent);
    w.writeUInt32(static_cast<uint32_t>(c.payload.size()));
    w.writeBytes(c.payload.data(), c.payload.size());
}

bool CollabSession::readStructuralBody(BitReader& r, StructuralChange& c, uint32_t maxBytes)
{
    uint8_t kind = 0;
    uint32_t n = 0;
    if (!r.readByte(kind) || kind > kLastStructuralKind || !r.readUInt64(c.entity) ||
        !r.readUInt64(c.parent) || !r.readUInt32(n) || n > maxBytes)
        return false;
    c.kind = static_cast<Kind>(kind);
    return readPayload(r, c.payload, n);
}

uint32_t CollabSession::editPayloadLimit() const
{
    return std::min(config.maxPayloadBytes, kMaxEditPayloadBytes);
}

// Components and transforms need the entity's lock.
bool CollabSession::mayEdit(uint64_t entity, uint32_t participant) const
{
    const auto lock = lockFor(entity);
    return lock && lock->holder == participant;
}

// Creating needs nothing; otherwise nobody else may hold the entity's lock.
bool CollabSession::mayChangeStructure(const StructuralChange& change, uint32_t participant) const
{
    if (change.kind == Kind::Create)
        return true;
    const auto lock = lockFor(change.entity);
    return !lock || lock->holder == participant;
}

bool CollabSession::sendComponents(const ComponentUpdate& update)
{
    if (!session || !joined || update.bytes.empty() || update.bytes.size() > editPayloadLimit() ||
        !mayEdit(update.entity, localId))
        return false;
    BitWriter w;
    if (isHost()) {
        w.writeUInt32(localId);
        writeComponentBody(w, update.entity, update.bytes);
        return sendToJoined(CollabMsg::ComponentsRelay, w, SendMode::ReliableOrdered);
    }
    const uint32_t host = hostConnection();
    if (host == 0)
        return false;
    writeComponentBody(w, update.entity, update.bytes);
    return session->send(host, CollabMsg::ComponentsUpdate, w, SendMode::ReliableOrdered);
}

bool CollabSession::sendTransform(const TransformDelta& delta)
{
    if (!session || !joined || !mayEdit(delta.entity, localId))
        return false;
    BitWriter w;
    if (isHost()) {
        w.writeUInt32(localId);
        writeTransformBody(w, delta);
        return sendToJoined(CollabMsg::TransformRelay, w, SendMode::Unreliable);
    }
    const uint32_t host = hostConnection();
    if (host == 0)
        return false;
    writeTransformBody(w, delta);
    return session->send(host, CollabMsg::TransformUpdate, w, SendMode::Unreliable);
}

bool CollabSession::sendStructural(const StructuralChange& change)
{
    if (!session || !joined || change.payload.size() > editPayloadLimit() ||
        static_cast<uint8_t>(change.kind) > kLastStructuralKind || !mayChangeStructure(change, localId))
        return false;
    BitWriter w;
    if (isHost()) {
        w.writeUInt32(localId);
        writeStructuralBody(w, change);
        return sendToJoined(CollabMsg::StructuralRelay, w, SendMode::ReliableOrdered);
    }
    const uint32_t host = hostConnection();
    if (host == 0)
        return false;
    writeStructuralBody(w, change);
    return session->send(host, CollabMsg::StructuralUpdate, w, SendMode::ReliableOrdered);
}

void CollabSession::handleComponentsUpdate(uint32_t conn, BitReader& r)
{
    const uint32_t sender = participantForConnection(conn);
    if (sender == 0) {
        KE_LOG(Net, Debug,
               "Collab: components edit from conn %llu, which is not a joined participant — dropped",
               ull(conn));
        return;
    }
    ComponentUpdate update;
    if (!readComponentBody(r, update.entity, update.bytes, editPayloadLimit())) {
        KE_LOG(Net, Warning, "Collab: malformed components edit from participant %u — dropped", sender);
        return;
    }
    if (!mayEdit(update.entity, sender)) {
        KE_LOG(Net, Debug,
               "Collab: components edit of net id %llu from participant %u, which does not hold its "
               "lock — dropped",
               ull(update.entity), sender);
        return;
    }
    if (onComponents)
        onComponents(sender, update);
    BitWriter w;
    w.writeUInt32(sender);
    writeComponentBody(w, update.entity, update.bytes);
    if (!sendToJoined(CollabMsg::ComponentsRelay, w, SendMode::ReliableOrdered, conn))
        logRelayRefused("components edit", sender);
}

void CollabSession::handleTransformUpdate(uint32_t conn, BitReader& r)
{
    const uint32_t sender = participantForConnection(conn);
    if (sender == 0) {
        KE_LOG(Net, Debug, "Collab: transform from conn %llu, which is not a joined participant — dropped",
               ull(conn));
        return;
    }
    TransformDelta delta;
    if (!readTransformBody(r, delta)) {
        KE_LOG(Net, Warning, "Collab: malformed transform from participant %u — dropped", sender);
        return;
    }
    if (!mayEdit(delta.entity, sender)) {
        KE_LOG(Net, Debug,
               "Collab: transform of net id %llu from participant %u, which does not hold its lock — "
               "dropped",
               ull(delta.entity), sender);
        return;
    }
    if (onTransform)
        onTransform(sender, delta);
    BitWriter w;
    w.writeUInt32(sender);
    writeTransformBody(w, delta);
    sendToJoined(CollabMsg::TransformRelay, w, SendMode::Unreliable, conn);
}

void CollabSession::handleStructuralUpdate(uint32_t conn, BitReader& r)
{
    const uint32_t sender = participantForConnection(conn);
    if (sender == 0) {
        KE_LOG(Net, Debug,
               "Collab: structural change from conn %llu, which is not a joined participant — dropped",
               ull(conn));
        return;
    }
    StructuralChange change;
    if (!readStructuralBody(r, change, editPayloadLimit())) {
        KE_LOG(Net, Warning, "Collab: malformed structural change from participant %u — dropped", sender);
        return;
    }
    if (!mayChangeStructure(change, sender)) {
        KE_LOG(Net, Debug,
               "Collab: structural change of net id %llu from participant %u, whose lock another holds — "
               "dropped",
               ull(change.entity), sender);
        return;
    }
    if (change.kind == Kind::Destroy)
        if (const auto lock = lockFor(change.entity))
            releaseLockAs(*lock);
    if (onStructuralChange)
        onStructuralChange(sender, change);
    BitWriter w;
    w.writeUInt32(sender);
    writeStructuralBody(w, change);
    if (!sendToJoined(CollabMsg::StructuralRelay, w, SendMode::ReliableOrdered, conn))
        logRelayRefused("structural change", sender);
}

void CollabSession::handleComponentsRelay(BitReader& r)
{
    uint32_t sender = 0;
    if (!r.readUInt32(sender)) {
        KE_LOG(Net, Warning, "Collab: components relay without a sender — dropped");
        return;
    }
    if (sender == localId)
        return;
    ComponentUpdate update;
    if (!readComponentBody(r, update.entity, update.bytes, editPayloadLimit())) {
        KE_LOG(Net, Warning, "Collab: malformed components edit relayed from participant %u — dropped",
               sender);
        return;
    }
    if (onComponents)
        onComponents(sender, update);
}

void CollabSession::handleTransformRelay(BitReader& r)
{
    uint32_t sender = 0;
    if (!r.readUInt32(sender)) {
        KE_LOG(Net, Warning, "Collab: transform relay without a sender — dropped");
        return;
    }
    if (sender == localId)
        return;
    TransformDelta delta;
    if (!readTransformBody(r, delta)) {
        KE_LOG(Net, Warning, "Collab: malformed transform relayed from participant %u — dropped", sender);
        return;
    }
    if (onTransform)
        onTransform(sender, delta);
}

void CollabSession::handleStructuralRelay(BitReader& r)
{
    uint32_t sender = 0;
    if (!r.readUInt32(sender)) {
        KE_LOG(Net, Warning, "Collab: structural relay without a sender — dropped");
        return;
    }
    if (sender == localId)
        return;
    StructuralChange change;
    if (!readStructuralBody(r, change, editPayloadLimit())) {
        KE_LOG(Net, Warning, "Collab: malformed structural change relayed from participant %u", sender);
        return;
    }
    KE_LOG(Net, Debug, "Collab: structural change from participant %u (net id %llu, kind %d)", sender,
           ull(change.entity), int(change.kind));
    if (onStructuralChange)
        onStructuralChange(sender, change);
}

} // namespace KE::Net
