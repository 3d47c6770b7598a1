#include "Net/TcpTransport.h"

#include "Application/RateLimit.h"
#include "Diagnostics/Log.h"
#include "Net/ByteOrder.h"
#include "Net/NetLog.h"
#include "Net/Socket.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace KE::Net {

namespace {

using ull = unsigned long long;

constexpr const char* kDash = "\xE2\x80\x94";
constexpr int kListenBacklog = 16;
// The read buffer of a connection, and the least one read asks for.
constexpr size_t kInboxBytes = 65536;
constexpr size_t kReadChunk = 16384;
// A frame at least this long that is not whole in the read buffer is read
// straight into a buffer of its own; shorter ones wait in the read buffer.
constexpr uint32_t kDirectFrameBytes = 16384;
// Its buffer starts this large (or as large as the frame) and grows with
// what arrives, so a prefix alone cannot make the transport hold much memory.
constexpr size_t kFrameStartBytes = 262144;
// Frames shorter than this are joined in the outbox and sent as one buffer:
// below it, a copy costs less than gathering the parts.
constexpr size_t kGatherFrameBytes = 16384;
// Buffers that events give back through poll are reused for later frames, so
// a steady stream neither allocates nor clears memory for each one (freeing a
// burst of them would also make the allocator hand memory back to the system
// only to fault it in again). Kept: buffers of moderate size, up to a total.
constexpr size_t kSpareBufferMinBytes = 1024;
constexpr size_t kSpareBufferMaxBytes = 262144;
constexpr size_t kSpareTotalBytes = 4194304;

// A listener that cannot accept (out of descriptors, for instance) fails on
// every update; one warning per five seconds for the whole process is enough.
std::atomic<int64_t> g_nextAcceptWarningMs{0};
constexpr int64_t kAcceptWarningIntervalMs = 5000;

} // namespace

std::unique_ptr<TcpTransport> TcpTransport::listen(uint16_t port)
{
    const int s = socketCreateListenerDualStack(port, kListenBacklog);
    if (s < 0) {
        KE_LOG(Net, Error, "TCP listen on port %u failed", static_cast<unsigned>(port));
        return nullptr;
    }
    std::unique_ptr<TcpTransport> t(new TcpTransport());
    t->listenSocket = s;
    t->boundPort = socketBoundPort(s);
    KE_LOG(Net, Info, "TCP listening on port %u (requested %u)", static_cast<unsigned>(t->boundPort),
           static_cast<unsigned>(port));
    return t;
}

std::unique_ptr<TcpTransport> TcpTransport::listenLoopback(uint16_t port)
{
    const int s = socketCreateListenerLoopback(port, kListenBacklog);
    if (s < 0) {
        KE_LOG(Net, Error, "TCP loopback listen on port %u failed", static_cast<unsigned>(port));
        return nullptr;
    }
    std::unique_ptr<TcpTransport> t(new TcpTransport());
    t->listenSocket = s;
    t->boundPort = socketBoundPort(s);
    KE_LOG(Net, Info, "TCP listening on 127.0.0.1:%u (requested %u, loopback only)",
           static_cast<unsigned>(t->boundPort), static_cast<unsigned>(port));
    return t;
}

std::unique_ptr<TcpTransport> TcpTransport::connect(const std::string& host, uint16_t port)
{
    int s = -1;
    const SocketStatus status = socketCreateTcpConnecting(host, port, s, 0, nullptr);
    if (status == SocketStatus::Failed || s < 0) {
        KE_LOG(Net, Error, "TCP connect to %s:%u failed to start (resolve or socket error)", host.c_str(),
               static_cast<unsigned>(port));
        socketClose(s);
        return nullptr;
    }
    std::unique_ptr<TcpTransport> t(new TcpTransport());
    t->nextId = 2;
    Conn& conn = t->conns[1];
    conn.socket = s;
    conn.connecting = status == SocketStatus::WouldBlock;
    KE_LOG(Net, Info, "TCP connecting to %s:%u (conn %llu, %s)", host.c_str(), static_cast<unsigned>(port),
           1ull, conn.connecting ? "in progress" : "established immediately");
    if (!conn.connecting)
        t->queueEvent(NetEventType::Connected, 1);
    return t;
}

TcpTransport::~TcpTransport()
{
    for (auto& [id, conn] : conns)
        socketClose(conn.socket);
    socketClose(listenSocket);
}

void TcpTransport::setMaxFrameSize(uint32_t bytes)
{
    maxFrameSize = (bytes == 0 || bytes > kDefaultMaxFrameSize) ? kDefaultMaxFrameSize : bytes;
}

void TcpTransport::queueEvent(NetEventType type, uint32_t id)
{
    NetEvent event;
    event.type = type;
    event.connection = id;
    events.push_back(std::move(event));
}

void TcpTransport::update()
{
    if (listenSocket >= 0)
        acceptPending();
    for (auto& [id, conn] : conns)
        serviceConnection(id, conn);
    for (auto it = conns.begin(); it != conns.end();) {
        if (!it->second.alive) {
            socketClose(it->second.socket);
            it = conns.erase(it);
        } else {
            ++it;
        }
    }
}

void TcpTransport::acceptPending()
{
    for (;;) {
        int s = -1;
        const SocketStatus status = socketAccept(listenSocket, s);
        if (status == SocketStatus::Ok) {
            const uint32_t id = nextId++;
            Conn& conn = conns[id];
            conn.socket = s;
            queueEvent(NetEventType::Connected, id);
            KE_LOG(Net, Info, "TCP accepted inbound connection (conn %llu, %zu total)", static_cast<ull>(id),
                   conns.size());
            continue;
        }
        if (status == SocketStatus::Failed && rateLimitPass(g_nextAcceptWarningMs, kAcceptWarningIntervalMs))
            KE_LOG(Net, Warning, "TCP accept failed on the listening socket %s %s", kDash,
                   socketErrorText().c_str());
        return;
    }
}

void TcpTransport::serviceConnection(uint32_t id, Conn& conn)
{
    if (!conn.alive)
        return;
    if (conn.connecting) {
        const SocketStatus status = socketConnectPoll(conn.socket);
        if (status == SocketStatus::WouldBlock)
            return;
        if (status != SocketStatus::Ok) {
            KE_LOG(Net, Warning, "TCP connect failed (conn %llu) %s no listener, or blocked en route",
                   static_cast<ull>(id), kDash);
            dropConnection(id, conn);
            return;
        }
        conn.connecting = false;
        queueEvent(NetEventType::Connected, id);
        KE_LOG(Net, Info, "TCP connect established (conn %llu)", static_cast<ull>(id));
    }

    const SocketStatus status = receive(id, conn);
    if (!conn.alive)
        return;
    if (status == SocketStatus::Closed || status == SocketStatus::Failed) {
        if (status == SocketStatus::Closed)
            KE_LOG(Net, Info, "TCP peer closed the connection (conn %llu)", static_cast<ull>(id));
        else
            KE_LOG(Net, Warning, "TCP receive error, dropping connection %llu", static_cast<ull>(id));
        const size_t partial = conn.inFrame ? 4 + conn.frameFilled : conn.inboxEnd - conn.inboxStart;
        if (partial > 0)
            KE_LOG(Net, Debug, "  discarding %s of a partially received frame (conn %llu)",
                   detail::logBytes(partial).c_str(), static_cast<ull>(id));
        dropConnection(id, conn);
        return;
    }
    flushOutput(id, conn);
}

// Reads until the socket has no more bytes, but stops once this update has read more
// than one largest frame: what else the peer has sent waits in the system's
// buffer for the next update, so a peer that never stops sending can neither
// hold this update nor make it queue without bound. Small frames are taken
// out of the read buffer; the rest of a large one is received straight into
// its own buffer, which becomes the event's data.
SocketStatus TcpTransport::receive(uint32_t id, Conn& conn)
{
    if (conn.inbox.empty())
        conn.inbox.resize(kInboxBytes);
    const size_t budget = static_cast<size_t>(maxFrameSize) + 4;
    size_t taken = 0;
    for (;;) {
        MutableByteSpan parts[2];
        if (conn.inFrame) {
            if (conn.frameFilled == conn.frame.size()) {
                const size_t grown = std::max(conn.frameFilled * 2, conn.frameFilled + kInboxBytes);
                conn.frame.resize(std::min<size_t>(conn.frameLength, grown));
            }
            parts[0] = {conn.frame.data() + conn.frameFilled, conn.frame.size() - conn.frameFilled};
            // The next prefix comes with the end of the frame, in the same read.
            if (conn.frame.size() == conn.frameLength)
                parts[1] = {conn.inbox.data(), 4};
        } else {
            if (conn.inboxStart > 0) {
                std::memmove(conn.inbox.data(), conn.inbox.data() + conn.inboxStart,
                             conn.inboxEnd - conn.inboxStart);
                conn.inboxEnd -= conn.inboxStart;
                conn.inboxStart = 0;
            }
            // After a large frame only the next prefix is read into the
            // buffer, so a large frame behind it is not read there and copied.
            const bool prefixOnly = conn.afterLargeFrame && conn.inboxEnd == 0;
            const size_t room = conn.inboxEnd > kInboxBytes ? 0 : kInboxBytes - conn.inboxEnd;
            parts[0] = {conn.inbox.data() + conn.inboxEnd,
                        prefixOnly ? 4
                                   : std::min(room, std::max(kReadChunk, budget - std::min(budget, taken)))};
        }
        const size_t want = parts[0].size + parts[1].size;
        if (want == 0)
            return SocketStatus::Ok;
        size_t received = 0;
        const SocketStatus status = socketRecvParts(conn.socket, parts, 2, received);
        if (status != SocketStatus::Ok)
            return status;
        taken += received;
        if (conn.inFrame) {
            const size_t intoFrame = std::min(received, parts[0].size);
            conn.frameFilled += intoFrame;
            conn.inboxEnd = received - intoFrame;
            if (conn.frameFilled == conn.frameLength)
                finishFrame(id, conn);
        } else {
            conn.inboxEnd += received;
        }
        if (!conn.inFrame) {
            extractFrames(id, conn);
            if (!conn.alive)
                return SocketStatus::Failed;
        }
        // A short read does not mean the socket is empty: on loopback the
        // rest of a frame often arrives during the read that takes the start.
        if (taken > budget)
            return SocketStatus::Ok;
    }
}

void TcpTransport::extractFrames(uint32_t id, Conn& conn)
{
    while (conn.inboxEnd - conn.inboxStart >= 4) {
        const uint8_t* at = conn.inbox.data() + conn.inboxStart;
        const uint32_t length = get32(at);
        if (length > maxFrameSize) {
            KE_LOG(Net, Warning,
                   "TCP frame prefix claims %s (limit %s) on conn %llu %s corrupt stream or hostile peer; "
                   "dropping "
                   "connection",
                   detail::logBytes(length).c_str(), detail::logBytes(maxFrameSize).c_str(),
                   static_cast<ull>(id), kDash);
            conn.inboxStart = conn.inboxEnd = 0;
            dropConnection(id, conn);
            return;
        }
        const size_t available = conn.inboxEnd - conn.inboxStart - 4;
        conn.afterLargeFrame = false;
        if (available >= length) {
            NetEvent event;
            event.type = NetEventType::Data;
            event.connection = id;
            event.data = takeSpareBuffer(length);
            event.data.assign(at + 4, at + 4 + length);
            KE_LOG(Net, Trace, "TCP frame in: %s (conn %llu)", detail::logBytes(length).c_str(),
                   static_cast<ull>(id));
            events.push_back(std::move(event));
            conn.inboxStart += 4 + static_cast<size_t>(length);
            continue;
        }
        if (length >= kDirectFrameBytes || 4 + static_cast<size_t>(length) > kInboxBytes) {
            // A reused buffer already as long as the frame needs no clearing.
            conn.frame = takeSpareBuffer(length);
            conn.frame.resize(std::min<size_t>(length, std::max(available + kInboxBytes, kFrameStartBytes)));
            if (available > 0)
                std::memcpy(conn.frame.data(), at + 4, available);
            conn.frameFilled = available;
            conn.frameLength = length;
            conn.inFrame = true;
            conn.inboxStart = conn.inboxEnd;
        }
        break;
    }
    if (conn.inboxStart == conn.inboxEnd)
        conn.inboxStart = conn.inboxEnd = 0;
}

void TcpTransport::finishFrame(uint32_t id, Conn& conn)
{
    NetEvent event;
    event.type = NetEventType::Data;
    event.connection = id;
    event.data = std::move(conn.frame);
    conn.frame = {};
    conn.frameFilled = 0;
    conn.frameLength = 0;
    conn.inFrame = false;
    conn.afterLargeFrame = true;
    KE_LOG(Net, Trace, "TCP frame in: %s (conn %llu)", detail::logBytes(event.data.size()).c_str(),
           static_cast<ull>(id));
    events.push_back(std::move(event));
}

std::vector<uint8_t> TcpTransport::takeSpareBuffer(size_t length)
{
    if (spareBuffers.empty() || spareBuffers.back().capacity() < length)
        return {};
    std::vector<uint8_t> buffer = std::move(spareBuffers.back());
    spareBuffers.pop_back();
    spareBytes -= buffer.capacity();
    return buffer;
}

void TcpTransport::keepSpareBuffer(std::vector<uint8_t>&& buffer)
{
    const size_t capacity = buffer.capacity();
    if (capacity < kSpareBufferMinBytes || capacity > kSpareBufferMaxBytes ||
        spareBytes + capacity > kSpareTotalBytes)
        return;
    spareBytes += capacity;
    spareBuffers.push_back(std::move(buffer));
}

void TcpTransport::flushOutput(uint32_t id, Conn& conn)
{
    while (conn.outboxSent < conn.outbox.size()) {
        size_t sent = 0;
        const SocketStatus status = socketSend(conn.socket, conn.outbox.data() + conn.outboxSent,
                                               conn.outbox.size() - conn.outboxSent, sent);
        if (status == SocketStatus::Ok) {
            const bool full = sent < conn.outbox.size() - conn.outboxSent;
            conn.outboxSent += sent;
            if (full)
                break; // the socket took what it had room for
            continue;
        }
        const size_t unsent = conn.outbox.size() - conn.outboxSent;
        if (status == SocketStatus::WouldBlock) {
            KE_LOG(Net, Trace, "TCP send would block, %s still queued", detail::logBytes(unsent).c_str());
            break;
        }
        KE_LOG(Net, Warning, "TCP send failed, marking connection dead (%s unsent)",
               detail::logBytes(unsent).c_str());
        dropConnection(id, conn);
        return;
    }
    if (conn.outboxSent >= conn.outbox.size()) {
        conn.outbox.clear();
        conn.outboxSent = 0;
    }
}

void TcpTransport::dropConnection(uint32_t id, Conn& conn)
{
    if (!conn.alive)
        return;
    conn.alive = false;
    conn.outbox.clear();
    conn.outboxSent = 0;
    queueEvent(NetEventType::Disconnected, id);
}

bool TcpTransport::send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode mode)
{
    const ByteSpan whole{bytes, length};
    return sendParts(connection, &whole, 1, mode);
}

bool TcpTransport::sendParts(uint32_t connection, const ByteSpan* parts, size_t count, SendMode)
{
    size_t length = 0;
    for (size_t i = 0; i < count; ++i)
        length += parts[i].size;
    const auto found = conns.find(connection);
    if (found == conns.end() || !found->second.alive) {
        KE_LOG(Net, Debug, "TCP send dropped: connection %llu is %s (%s)", static_cast<ull>(connection),
               found == conns.end() ? "unknown" : "no longer alive", detail::logBytes(length).c_str());
        return false;
    }
    if (length > maxFrameSize) {
        KE_LOG(Net, Error, "TCP send refused: %s exceeds the %s frame limit (conn %llu)",
               detail::logBytes(length).c_str(), detail::logBytes(maxFrameSize).c_str(),
               static_cast<ull>(connection));
        return false;
    }
    Conn& conn = found->second;
    KE_LOG(Net, Trace, "TCP frame out: %s (conn %llu)", detail::logBytes(length).c_str(),
           static_cast<ull>(connection));
    const uint8_t prefix[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    size_t skip = 0; // bytes of the frame the socket took at once
    const bool direct = !conn.connecting && conn.outboxSent >= conn.outbox.size() &&
                        count < kMaxSocketParts && 4 + length >= kGatherFrameBytes;
    if (direct) {
        ByteSpan gathered[kMaxSocketParts];
        gathered[0] = {prefix, 4};
        std::copy(parts, parts + count, gathered + 1);
        const SocketStatus status = socketSendParts(conn.socket, gathered, count + 1, skip);
        if (status == SocketStatus::Failed || status == SocketStatus::Closed) {
            KE_LOG(Net, Warning, "TCP send failed, marking connection dead (%s unsent)",
                   detail::logBytes(4 + length).c_str());
            dropConnection(connection, conn);
            return false;
        }
        if (skip == 4 + length)
            return true;
    }
    // Queue what the socket did not take, behind what was queued before. The
    // sent front of the outbox is dropped only when the outbox would have to
    // grow and at least half of it is sent: a burst that drains in full is
    // never moved, and no byte is moved more than about once.
    const size_t more = 4 + length - skip;
    if (conn.outboxSent > 0 && conn.outbox.size() + more > conn.outbox.capacity() &&
        conn.outboxSent >= conn.outbox.size() / 2) {
        conn.outbox.erase(conn.outbox.begin(),
                          conn.outbox.begin() + static_cast<std::ptrdiff_t>(conn.outboxSent));
        conn.outboxSent = 0;
    }
    auto queue = [&](const uint8_t* bytes, size_t size) {
        const size_t dropped = std::min(skip, size);
        skip -= dropped;
        if (size > dropped)
            conn.outbox.insert(conn.outbox.end(), bytes + dropped, bytes + size);
    };
    queue(prefix, 4);
    for (size_t i = 0; i < count; ++i)
        queue(parts[i].data, parts[i].size);
    // After a direct write the socket is full; the next update goes on.
    if (!direct && !conn.connecting)
        flushOutput(connection, conn);
    return conn.alive;
}

bool TcpTransport::poll(NetEvent& event)
{
    if (events.empty())
        return false;
    NetEvent& next = events.front();
    event.type = next.type;
    event.connection = next.connection;
    // The caller's previous bytes are kept for a later frame.
    event.data.swap(next.data);
    keepSpareBuffer(std::move(next.data));
    events.pop_front();
    return true;
}

void TcpTransport::disconnect(uint32_t connection)
{
    const auto found = conns.find(connection);
    if (found == conns.end())
        return;
    Conn& conn = found->second;
    KE_LOG(Net, Info, "TCP closing connection %llu locally", static_cast<ull>(connection));
    if (conn.outbox.size() > conn.outboxSent)
        KE_LOG(Net, Warning, "  %s was still queued and is discarded",
               detail::logBytes(conn.outbox.size() - conn.outboxSent).c_str());
    socketClose(conn.socket);
    conns.erase(found);
}

size_t TcpTransport::connectionCount() const
{
    size_t count = 0;
    for (const auto& [id, conn] : conns)
        if (conn.alive && !conn.connecting)
            ++count;
    return count;
}

} // namespace KE::Net
