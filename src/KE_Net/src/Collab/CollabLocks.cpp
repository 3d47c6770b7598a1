// Locks keep two participants from editing the same thing at once. The host's
// table is the truth: it grants a free lock to the first asker, refuses a held
// one, frees a leaver's locks and announces every change; clients mirror it.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"

#include <algorithm>

namespace KE::Net {

namespace {

using ull = unsigned long long;

bool readLockState(BitReader& r, LockInfo& info, bool& held)
{
    return r.readUInt64(info.id) && r.readBool(held) && r.readUInt32(info.holder) &&
           r.readString(info.holderName);
}

void writeLockState(BitWriter& w, uint64_t id, bool held, const LockInfo* entry)
{
    w.writeUInt64(id);
    w.writeBool(held);
    w.writeUInt32(entry ? entry->holder : 0);
    w.writeString(entry ? entry->holderName : std::string());
}

} // namespace

std::optional<LockInfo> CollabSession::lockFor(uint64_t lockId) const
{
    for (const LockInfo& lock : locks)
        if (lock.id == lockId)
            return lock;
    return std::nullopt;
}

bool CollabSession::ownsLock(uint64_t lockId) const
{
    const auto lock = lockFor(lockId);
    return lock && lock->holder == localId;
}

void CollabSession::grantLock(uint64_t lockId, uint32_t holder, const std::string& holderName)
{
    for (LockInfo& lock : locks)
        if (lock.id == lockId) {
            lock.holder = holder;
            lock.holderName = holderName;
            return;
        }
    locks.push_back({lockId, holder, holderName});
}

void CollabSession::dropLock(uint64_t lockId)
{
    locks.erase(
        std::remove_if(locks.begin(), locks.end(), [lockId](const LockInfo& l) { return l.id == lockId; }),
        locks.end());
}

void CollabSession::broadcastLock(uint64_t lockId, bool held)
{
    const auto entry = held ? lockFor(lockId) : std::nullopt;
    BitWriter w;
    writeLockState(w, lockId, held, entry ? &*entry : nullptr);
    sendToJoined(CollabMsg::LockUpdate, w, SendMode::ReliableOrdered);
}

void CollabSession::writeLockTable(BitWriter& w) const
{
    const size_t count = std::min(locks.size(), size_t(0xFFFF));
    w.writeUInt16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        w.writeUInt64(locks[i].id);
        w.writeUInt32(locks[i].holder);
        w.writeString(locks[i].holderName);
    }
}

// Host: frees a lock from the table and tells everybody.
void CollabSession::releaseLockAs(const LockInfo& entry)
{
    const LockInfo copy = entry;
    dropLock(copy.id);
    broadcastLock(copy.id, false);
    if (onLockChanged)
        onLockChanged(copy, false);
}

bool CollabSession::requestLock(uint64_t lockId)
{
    if (!session || !joined)
        return false;
    if (isHost()) {
        const auto lock = lockFor(lockId);
        if (lock && lock->holder != localId) {
            KE_LOG(Net, Info, "Lock 0x%016llx denied to ourselves — held by \"%s\" (%u)", ull(lockId),
                   lock->holderName.c_str(), lock->holder);
            if (onLockDenied)
                onLockDenied(lockId, LockDenyReason::HeldByOther);
            return false;
        }
        KE_LOG(Net, Debug, "Lock 0x%016llx taken (host, self-granted)", ull(lockId));
        grantLock(lockId, localId, config.displayName);
        broadcastLock(lockId, true);
        if (onLockChanged)
            onLockChanged(*lockFor(lockId), true);
        return true;
    }
    const uint32_t host = hostConnection();
    if (host == 0) {
        KE_LOG(Net, Warning, "Cannot request lock 0x%016llx: no connection to the host", ull(lockId));
        return false;
    }
    KE_LOG(Net, Debug, "Requesting lock 0x%016llx from the host", ull(lockId));
    BitWriter w;
    w.writeUInt64(lockId);
    session->send(host, CollabMsg::LockRequest, w, SendMode::ReliableOrdered);
    return true;
}

void CollabSession::releaseLock(uint64_t lockId)
{
    if (!session || !joined)
        return;
    const auto lock = lockFor(lockId);
    if (isHost()) {
        if (lock && lock->holder == localId)
            releaseLockAs(*lock);
        return;
    }
    const uint32_t host = hostConnection();
    if (host == 0)
        return;
    BitWriter w;
    w.writeUInt64(lockId);
    session->send(host, CollabMsg::LockRelease, w, SendMode::ReliableOrdered);
    if (lock && lock->holder == localId) {
        dropLock(lockId);
        if (onLockChanged)
            onLockChanged(*lock, false);
    }
}

bool CollabSession::queryLock(uint64_t lockId)
{
    if (!session || !joined)
        return false;
    if (isHost()) {
        const auto lock = lockFor(lockId);
        if (onLockQueryResult)
            onLockQueryResult(lockId, lock.has_value(), lock ? lock->holder : 0,
                              lock ? lock->holderName : std::string());
        return true;
    }
    const uint32_t host = hostConnection();
    if (host == 0)
        return false;
    BitWriter w;
    w.writeUInt64(lockId);
    session->send(host, CollabMsg::LockQuery, w, SendMode::ReliableOrdered);
    return true;
}

void CollabSession::handOverLock(uint64_t lockId, uint32_t participant)
{
    const Participant* p = findParticipant(participant);
    grantLock(lockId, participant, p ? p->name : std::string());
    broadcastLock(lockId, true);
    if (onLockChanged)
        onLockChanged(*lockFor(lockId), true);
}

void CollabSession::releaseLocksOf(uint32_t participant)
{
    std::vector<LockInfo> held;
    for (const LockInfo& lock : locks)
        if (lock.holder == participant)
            held.push_back(lock);
    if (held.empty())
        return;
    KE_LOG(Net, Info, "Freeing %zu lock(s) held by departing participant %u", held.size(), participant);
    for (const LockInfo& lock : held)
        releaseLockAs(lock);
}

void CollabSession::handleLockRequest(uint32_t conn, BitReader& r)
{
    uint64_t lockId = 0;
    if (!r.readUInt64(lockId)) {
        KE_LOG(Net, Warning, "Collab: malformed lock request from conn %llu — ignored", ull(conn));
        return;
    }
    if (isEjected(conn))
        return;
    const uint32_t asker = participantForConnection(conn);
    BitWriter denial;
    denial.writeUInt64(lockId);
    if (asker == 0) {
        KE_LOG(Net, Warning,
               "Lock request for 0x%016llx from conn %llu, which is not in the session — denied", ull(lockId),
               ull(conn));
        denial.writeByte(static_cast<uint8_t>(LockDenyReason::NotInSession));
        session->send(conn, CollabMsg::LockDenied, denial, SendMode::ReliableOrdered);
        return;
    }
    const auto lock = lockFor(lockId);
    if (lock && lock->holder != asker) {
        KE_LOG(Net, Info, "Lock 0x%016llx denied to participant %u — held by \"%s\" (%u)", ull(lockId), asker,
               lock->holderName.c_str(), lock->holder);
        denial.writeByte(static_cast<uint8_t>(LockDenyReason::HeldByOther));
        session->send(conn, CollabMsg::LockDenied, denial, SendMode::ReliableOrdered);
        return;
    }
    const Participant* p = findParticipant(asker);
    const std::string name = p ? p->name : std::string("?");
    KE_LOG(Net, Info, "Lock 0x%016llx granted to \"%s\" (%u)", ull(lockId), name.c_str(), asker);
    grantLock(lockId, asker, name);
    broadcastLock(lockId, true);
    if (onLockChanged)
        onLockChanged(*lockFor(lockId), true);
}

void CollabSession::handleLockRelease(uint32_t conn, BitReader& r)
{
    uint64_t lockId = 0;
    if (!r.readUInt64(lockId)) {
        KE_LOG(Net, Warning, "Collab: malformed lock release from conn %llu — ignored", ull(conn));
        return;
    }
    if (isEjected(conn))
        return;
    const uint32_t releaser = participantForConnection(conn);
    const auto lock = lockFor(lockId);
    if (!lock || releaser == 0 || lock->holder != releaser) {
        KE_LOG(Net, Warning, "Participant %u tried to release lock 0x%016llx it does not hold", releaser,
               ull(lockId));
        return;
    }
    KE_LOG(Net, Info, "Lock 0x%016llx released by \"%s\" (%u)", ull(lockId), lock->holderName.c_str(),
           releaser);
    releaseLockAs(*lock);
}

void CollabSession::handleLockQuery(uint32_t conn, BitReader& r)
{
    uint64_t lockId = 0;
    if (!r.readUInt64(lockId)) {
        KE_LOG(Net, Warning, "Collab: malformed lock query from conn %llu — ignored", ull(conn));
        return;
    }
    if (isEjected(conn))
        return;
    const auto lock = lockFor(lockId);
    BitWriter w;
    writeLockState(w, lockId, lock.has_value(), lock ? &*lock : nullptr);
    session->send(conn, CollabMsg::LockQueryResult, w, SendMode::ReliableOrdered);
}

void CollabSession::handleLockUpdate(BitReader& r)
{
    LockInfo info;
    bool held = false;
    if (!readLockState(r, info, held)) {
        KE_LOG(Net, Warning, "Collab: malformed lock update from the host — ignored");
        return;
    }
    if (held) {
        grantLock(info.id, info.holder, info.holderName);
        if (onLockChanged)
            onLockChanged(*lockFor(info.id), true);
        return;
    }
    const LockInfo copy = lockFor(info.id).value_or(info);
    dropLock(info.id);
    if (onLockChanged)
        onLockChanged(copy, false);
}

void CollabSession::handleLockDenied(BitReader& r)
{
    uint64_t lockId = 0;
    uint8_t reason = 0;
    if (!r.readUInt64(lockId) || !r.readByte(reason)) {
        KE_LOG(Net, Warning, "Collab: malformed lock denial from the host — ignored");
        return;
    }
    if (onLockDenied)
        onLockDenied(lockId, static_cast<LockDenyReason>(reason));
}

void CollabSession::handleLockTable(BitReader& r)
{
    uint16_t count = 0;
    if (!r.readUInt16(count)) {
        KE_LOG(Net, Warning, "Collab: malformed lock table from the host — ignored");
        return;
    }
    locks.clear();
    for (uint16_t i = 0; i < count; ++i) {
        LockInfo info;
        if (!r.readUInt64(info.id) || !r.readUInt32(info.holder) || !r.readString(info.holderName)) {
            KE_LOG(Net, Warning, "Collab: the host's lock table broke off after %u of %u entries",
                   unsigned(i), unsigned(count));
            return;
        }
        locks.push_back(std::move(info));
    }
}

void CollabSession::handleLockQueryResult(BitReader& r)
{
    LockInfo info;
    bool held = false;
    if (!readLockState(r, info, held)) {
        KE_LOG(Net, Warning, "Collab: malformed lock query result from the host — ignored");
        return;
    }
    if (onLockQueryResult)
        onLockQueryResult(info.id, held, info.holder, info.holderName);
}

} // namespace KE::Net
