#include "Net/TcpTransport.h"

#include "Application/RateLimit.h"
#include "Diagnostics/Log.h"
#include "Net/ByteOrder.h"
#include "Net/NetLog.h"
#include "Net/Socket.h"

#include <atomic>

namespace KE::Net {

namespace {

using ull = unsigned long long;

constexpr const char* kDash = "\xE2\x80\x94";
constexpr int kListenBacklog = 16;
constexpr size_t kReadChunk = 16384;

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

    // Read while the buffer fills, but stop once the inbox is certain to hold
    // a whole frame (or a length beyond the limit): what else the peer has
    // sent waits in the system's buffer for the next update, so a peer that
    // never stops sending can neither hold this update nor grow the inbox
    // without bound.
    // Each chunk is received straight into the inbox's tail.
    const size_t inboxCap = static_cast<size_t>(maxFrameSize) + 4;
    SocketStatus status = SocketStatus::Ok;
    for (;;) {
        const size_t before = conn.inbox.size();
        conn.inbox.resize(before + kReadChunk);
        size_t received = 0;
        status = socketRecv(conn.socket, conn.inbox.data() + before, kReadChunk, received);
        conn.inbox.resize(before + received);
        if (status != SocketStatus::Ok || received < kReadChunk || conn.inbox.size() > inboxCap)
            break;
    }

    if (status == SocketStatus::Closed || status == SocketStatus::Failed) {
        if (status == SocketStatus::Closed)
            KE_LOG(Net, Info, "TCP peer closed the connection (conn %llu)", static_cast<ull>(id));
        else
            KE_LOG(Net, Warning, "TCP receive error, dropping connection %llu", static_cast<ull>(id));
        extractFrames(id, conn);
        if (conn.alive && !conn.inbox.empty())
            KE_LOG(Net, Debug, "  discarding %s of a partially received frame (conn %llu)",
                   detail::logBytes(conn.inbox.size()).c_str(), static_cast<ull>(id));
        conn.inbox.clear();
        dropConnection(id, conn);
        return;
    }

    extractFrames(id, conn);
    if (conn.alive)
        flushOutput(id, conn);
}

void TcpTransport::extractFrames(uint32_t id, Conn& conn)
{
    size_t offset = 0;
    const size_t available = conn.inbox.size();
    while (conn.alive && available - offset >= 4) {
        const uint32_t length = get32(conn.inbox.data() + offset);
        if (length > maxFrameSize) {
            KE_LOG(Net, Warning,
                   "TCP frame prefix claims %s (limit %s) on conn %llu %s corrupt stream or hostile peer; "
                   "dropping "
                   "connection",
                   detail::logBytes(length).c_str(), detail::logBytes(maxFrameSize).c_str(),
                   static_cast<ull>(id), kDash);
            conn.inbox.clear();
            dropConnection(id, conn);
            return;
        }
        if (available - offset - 4 < length)
            break;
        NetEvent event;
        event.type = NetEventType::Data;
        event.connection = id;
        const uint8_t* payload = conn.inbox.data() + offset + 4;
        event.data.assign(payload, payload + length);
        KE_LOG(Net, Trace, "TCP frame in: %s (conn %llu)", detail::logBytes(length).c_str(),
               static_cast<ull>(id));
        events.push_back(std::move(event));
        offset += 4 + static_cast<size_t>(length);
    }
    if (offset > 0)
        conn.inbox.erase(conn.inbox.begin(), conn.inbox.begin() + static_cast<std::ptrdiff_t>(offset));
}

void TcpTransport::flushOutput(uint32_t id, Conn& conn)
{
    while (conn.outboxSent < conn.outbox.size()) {
        size_t sent = 0;
        const SocketStatus status = socketSend(conn.socket, conn.outbox.data() + conn.outboxSent,
                                               conn.outbox.size() - conn.outboxSent, sent);
        if (status == SocketStatus::Ok) {
            conn.outboxSent += sent;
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
    } else if (conn.outboxSent > conn.outbox.size() / 2) {
        conn.outbox.erase(conn.outbox.begin(),
                          conn.outbox.begin() + static_cast<std::ptrdiff_t>(conn.outboxSent));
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

bool TcpTransport::send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode)
{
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
    putU32(conn.outbox, static_cast<uint32_t>(length));
    if (length > 0)
        conn.outbox.insert(conn.outbox.end(), bytes, bytes + length);
    if (!conn.connecting)
        flushOutput(connection, conn);
    return conn.alive;
}

bool TcpTransport::poll(NetEvent& event)
{
    if (events.empty())
        return false;
    event = std::move(events.front());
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
