// Handing a joiner the host's scene: the host sends the captured bytes in
// chunks right after the accept; the client reassembles them and hands them
// to its own state provider, and only then is it in the session.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"
#include "Net/NetLog.h"

#include <algorithm>

namespace KE::Net {

namespace {

using ull = unsigned long long;

} // namespace

void CollabSession::sendSnapshot(uint32_t conn, const std::string& name, const std::vector<uint8_t>& snapshot)
{
    const uint32_t chunk = config.chunkBytes > 1 ? config.chunkBytes : 1;
    const auto total = static_cast<uint32_t>(snapshot.size()); // bounded by maxPayloadBytes
    const uint32_t count = total / chunk + (total % chunk != 0 ? 1 : 0);

    BitWriter begin;
    begin.writeUInt32(total);
    begin.writeUInt32(count);
    begin.writeUInt64(sequence);
    session->send(conn, CollabMsg::SnapshotBegin, begin, SendMode::ReliableOrdered);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t offset = size_t(i) * chunk;
        const auto length = static_cast<uint32_t>(std::min<size_t>(chunk, snapshot.size() - offset));
        BitWriter w;
        w.writeUInt32(i);
        w.writeUInt32(length);
        w.writeBytes(snapshot.data() + offset, length);
        session->send(conn, CollabMsg::SnapshotChunk, w, SendMode::ReliableOrdered);
    }
    session->send(conn, CollabMsg::SnapshotEnd, SendMode::ReliableOrdered);
    KE_LOG(Net, Info, "Collab: sent snapshot to \"%s\" — %s in %u chunk(s) at sequence %llu", name.c_str(),
           detail::logBytes(total).c_str(), count, ull(sequence));
}

void CollabSession::failSnapshot()
{
    snapshotActive = false;
    if (onJoinRejected)
        onJoinRejected(JoinRejectReason::SnapshotFailed, {});
}

void CollabSession::handleSnapshotBegin(BitReader& r)
{
    if (!joinAccepted || joined) {
        KE_LOG(Net, Warning, "Collab: scene snapshot from the host arrived %s — ignored",
               joined ? "after we joined" : "before the host accepted us");
        return;
    }
    uint32_t total = 0;
    uint32_t count = 0;
    uint64_t seq = 0;
    if (!r.readUInt32(total) || !r.readUInt32(count) || !r.readUInt64(seq)) {
        KE_LOG(Net, Warning, "Collab: malformed snapshot begin from the host — ignored");
        return;
    }
    if (total > config.maxPayloadBytes) {
        KE_LOG(Net, Error, "Collab: host announced a %s snapshot, over our %s limit — refusing",
               detail::logBytes(total).c_str(), detail::logBytes(config.maxPayloadBytes).c_str());
        failSnapshot();
        return;
    }
    snapshotBuffer.clear();
    snapshotBuffer.reserve(total);
    snapshotTotal = total;
    snapshotReceived = 0;
    snapshotActive = true;
    sequence = seq;
    KE_LOG(Net, Info, "Collab: receiving snapshot — %s in %u chunk(s)", detail::logBytes(total).c_str(),
           count);
    if (onSnapshotProgress)
        onSnapshotProgress(0, total);
}

void CollabSession::handleSnapshotChunk(BitReader& r)
{
    if (!snapshotActive || !joinAccepted)
        return;
    uint32_t index = 0;
    uint32_t length = 0;
    if (!r.readUInt32(index) || !r.readUInt32(length)) {
        KE_LOG(Net, Warning, "Collab: malformed snapshot chunk from the host — ignored");
        return;
    }
    if (length == 0 || uint64_t(snapshotReceived) + length > snapshotTotal) {
        KE_LOG(Net, Error,
               "Collab: snapshot chunk %u would overrun the announced size (%u + %u > %u) — aborting the "
               "transfer",
               index, snapshotReceived, length, snapshotTotal);
        failSnapshot();
        return;
    }
    if (r.bitsLeft() / 8 < length) {
        KE_LOG(Net, Error, "Collab: snapshot chunk %u is truncated — aborting the transfer", index);
        failSnapshot();
        return;
    }
    const size_t at = snapshotBuffer.size();
    snapshotBuffer.resize(at + length);
    r.readBytes(snapshotBuffer.data() + at, length);
    snapshotReceived += length;
    KE_LOG(Net, Trace, "Collab: snapshot chunk %u (%s), %s of %s received", index,
           detail::logBytes(length).c_str(), detail::logBytes(snapshotReceived).c_str(),
           detail::logBytes(snapshotTotal).c_str());
    if (onSnapshotProgress)
        onSnapshotProgress(snapshotReceived, snapshotTotal);
}

void CollabSession::handleSnapshotEnd()
{
    if (!snapshotActive || !joinAccepted)
        return;
    snapshotActive = false;
    if (snapshotReceived != snapshotTotal) {
        KE_LOG(Net, Error, "Collab: snapshot ended early — %s of %s arrived; not applying a partial scene",
               detail::logBytes(snapshotReceived).c_str(), detail::logBytes(snapshotTotal).c_str());
        failSnapshot();
        return;
    }
    if (!stateProvider || !stateProvider->applySnapshot(snapshotBuffer)) {
        KE_LOG(
            Net, Error,
            "Collab: the snapshot arrived intact but could not be applied — the scene it describes may need "
            "assets this project lacks");
        failSnapshot();
        return;
    }
    std::vector<uint8_t>().swap(snapshotBuffer);
    joined = true;
    KE_LOG(Net, Info, "Collab: snapshot applied — in session as participant %u", localId);
    if (onJoined)
        onJoined(localId);
}

} // namespace KE::Net
