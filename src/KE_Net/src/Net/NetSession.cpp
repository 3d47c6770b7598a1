#include "Net/NetSession.h"

#include "Application/RateLimit.h"
#include "Diagnostics/Log.h"
#include "Net/NetLog.h"

#include <algorithm>
#include <atomic>

namespace KE::Net {

namespace {

using ull = unsigned long long;

// One process-wide slot for the "no handler" warning, which a peer running a
// different build would otherwise trigger for every frame.
std::atomic<int64_t> g_nextUnknownIdWarningMs{0};
constexpr int64_t kUnknownIdWarningIntervalMs = 5000;

} // namespace

NetSession::NetSession(ITransport* t, NetRole r) : transport(t), usesFanOut(t ? t->fansOut() : false), role(r)
{
    handlers.max_load_factor(1.0f);
}

void NetSession::on(uint16_t id, Handler handler)
{
    handlers[id] = std::move(handler);
}

std::vector<uint8_t> NetSession::frame(uint16_t id, const BitWriter& body) const
{
    std::vector<uint8_t> out;
    out.reserve(2 + body.byteSize());
    out.push_back(static_cast<uint8_t>(id & 0xFF));
    out.push_back(static_cast<uint8_t>(id >> 8));
    body.appendTo(out);
    return out;
}

bool NetSession::sendFrame(uint32_t connection, uint16_t id, const std::vector<uint8_t>& frameBytes,
                           SendMode mode)
{
    if (!transport) {
        KE_LOG(Net, Warning, "Send of message %u dropped: session has no transport",
               static_cast<unsigned>(id));
        return false;
    }
    KE_LOG(Net, Trace, "msg %u out \xE2\x86\x92 conn %llu (%s)", static_cast<unsigned>(id),
           static_cast<ull>(connection), detail::logBytes(frameBytes.size()).c_str());
    return transport->send(connection, frameBytes.data(), frameBytes.size(), mode);
}

bool NetSession::sendBody(uint32_t connection, uint16_t id, const BitWriter& body, SendMode mode)
{
    const uint8_t idBytes[2] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
    const std::vector<uint8_t>& completed = body.completedBytes();
    const ByteSpan parts[3] = {{idBytes, 2},
                               {completed.data(), completed.size()},
                               {&body.partialByte(), body.byteSize() - completed.size()}};
    KE_LOG(Net, Trace, "msg %u out \xE2\x86\x92 conn %llu (%s)", static_cast<unsigned>(id),
           static_cast<ull>(connection), detail::logBytes(2 + body.byteSize()).c_str());
    return transport->sendParts(connection, parts, 3, mode);
}

bool NetSession::send(uint32_t connection, uint16_t id, const BitWriter& body, SendMode mode)
{
    if (!transport) {
        KE_LOG(Net, Warning, "Send of message %u dropped: session has no transport",
               static_cast<unsigned>(id));
        return false;
    }
    return sendBody(connection, id, body, mode);
}

bool NetSession::send(uint32_t connection, uint16_t id, SendMode mode)
{
    return send(connection, id, BitWriter(), mode);
}

bool NetSession::broadcast(uint16_t id, const BitWriter& body, SendMode mode)
{
    if (usesFanOut)
        return fanOut(peers, id, body, mode);
    if (!transport)
        return false;
    if (peers.empty())
        return true;
    const std::vector<uint32_t> recipients = peers;
    KE_LOG(Net, Trace, "msg %u broadcast to %zu peer(s)", static_cast<unsigned>(id), recipients.size());
    bool all = true;
    for (uint32_t connection : recipients)
        all = sendBody(connection, id, body, mode) && all;
    return all;
}

bool NetSession::broadcastExcept(uint32_t except, uint16_t id, const BitWriter& body, SendMode mode)
{
    if (usesFanOut) {
        std::vector<uint32_t> recipients;
        recipients.reserve(peers.size());
        for (uint32_t connection : peers)
            if (connection != except)
                recipients.push_back(connection);
        return fanOut(recipients, id, body, mode);
    }
    if (!transport)
        return false;
    const std::vector<uint32_t> recipients = peers;
    bool all = true;
    for (uint32_t connection : recipients)
        if (connection != except)
            all = sendBody(connection, id, body, mode) && all;
    return all;
}

bool NetSession::sendTo(const std::vector<uint32_t>& connections, uint16_t id, const BitWriter& body,
                        SendMode mode)
{
    if (usesFanOut)
        return fanOut(connections, id, body, mode);
    if (!transport)
        return false;
    if (connections.empty())
        return true;
    bool all = true;
    for (uint32_t connection : connections)
        all = sendBody(connection, id, body, mode) && all;
    return all;
}

bool NetSession::fanOut(const std::vector<uint32_t>& connections, uint16_t id, const BitWriter& body,
                        SendMode mode)
{
    if (!transport)
        return false;
    if (connections.empty())
        return true;
    if (connections.size() == 1)
        return send(connections.front(), id, body, mode);
    const std::vector<uint8_t> bytes = frame(id, body);
    KE_LOG(Net, Trace, "msg %u fanned out to %zu peer(s) (%s)", static_cast<unsigned>(id), connections.size(),
           detail::logBytes(bytes.size()).c_str());
    return transport->sendToMany(connections.data(), connections.size(), bytes.data(), bytes.size(), mode);
}

void NetSession::disconnect(uint32_t connection)
{
    if (!transport)
        return;
    KE_LOG(Net, Info, "Session: dropping conn %llu from this side", static_cast<ull>(connection));
    transport->disconnect(connection);
    peers.erase(std::remove(peers.begin(), peers.end(), connection), peers.end());
}

void NetSession::pump()
{
    if (!transport)
        return;
    NetEvent event;
    while (transport->poll(event)) {
        const uint32_t connection = event.connection;
        switch (event.type) {
        case NetEventType::Connected:
            if (std::find(peers.begin(), peers.end(), connection) == peers.end())
                peers.push_back(connection);
            KE_LOG(Net, Debug, "Session: conn %llu joined the peer list (%zu total)",
                   static_cast<ull>(connection), peers.size());
            if (onConnect)
                onConnect(connection);
            break;
        case NetEventType::Disconnected:
            peers.erase(std::remove(peers.begin(), peers.end(), connection), peers.end());
            KE_LOG(Net, Debug, "Session: conn %llu left the peer list (%zu remain)",
                   static_cast<ull>(connection), peers.size());
            if (onDisconnect)
                onDisconnect(connection);
            break;
        case NetEventType::Data:
            dispatch(connection, event.data);
            break;
        default:
            break;
        }
    }
}

void NetSession::dispatch(uint32_t connection, const std::vector<uint8_t>& bytes)
{
    BitReader reader(bytes.data(), bytes.size());
    uint16_t id = 0;
    if (!reader.readUInt16(id)) {
        KE_LOG(Net, Warning, "Dropping a %s datagram from conn %llu: too short to even hold a message id",
               detail::logBytes(bytes.size()).c_str(), static_cast<ull>(connection));
        return;
    }
    const auto found = handlers.find(id);
    if (found == handlers.end() || !found->second) {
        if (rateLimitPass(g_nextUnknownIdWarningMs, kUnknownIdWarningIntervalMs))
            KE_LOG(
                Net, Warning,
                "No handler for message id %u (from conn %llu) \xE2\x80\x94 the peer is probably running a "
                "different engine build",
                static_cast<unsigned>(id), static_cast<ull>(connection));
        return;
    }
    KE_LOG(Net, Trace, "msg %u in \xE2\x86\x90 conn %llu (%s)", static_cast<unsigned>(id),
           static_cast<ull>(connection), detail::logBytes(bytes.size()).c_str());
    found->second(connection, reader);
}

} // namespace KE::Net
