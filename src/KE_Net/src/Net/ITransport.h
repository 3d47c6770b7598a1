#pragma once
// The one interface between message-level code and a way of moving whole
// messages between processes. A transport serves numbered connections (ids
// from 1 upward, never reused by one transport object; 0 names none) and
// reports everything that happens as events its owner drains with `poll`.
// Transports have no thread: the owner calls `update` once per frame and then
// polls; all I/O happens inside `update` and `send`.

#include "Net/ByteSpan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KE::Net {

enum class NetEventType : uint8_t { Connected = 0, Disconnected = 1, Data = 2 };

// One event of a transport. It owns its bytes; `poll` moves the queued bytes
// into the caller's event, so one event object may be reused for every poll.
struct NetEvent {
    NetEventType type = NetEventType::Data;
    uint32_t connection = 0;
    std::vector<uint8_t> data; // the whole message for Data, empty otherwise
};

// The delivery class a sender asks for. Only the UDP transport tells them
// apart; every stream-based transport delivers reliably and in order.
enum class SendMode : uint8_t { Unreliable = 0, Reliable = 1, ReliableOrdered = 2 };

class ITransport {
public:
    // Closes every connection; the destroyed side reports nothing.
    virtual ~ITransport() = default;

    // Accepts, completes connects, reads, writes and runs timers; queues events.
    virtual void update() = 0;
    // Sends or queues one message; never blocks. True when the transport took
    // the message; false when it dropped it (an unknown or unusable
    // connection, logged at DEBUG) or refused it (beyond its size limit,
    // logged), so a caller never takes a lost message for a sent one.
    virtual bool send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode mode) = 0;
    // One message given as `count` parts laid end to end: the same as `send`
    // of their concatenation. Transports that can take the parts where they
    // lie override it to save the copy that joins them.
    virtual bool sendParts(uint32_t connection, const ByteSpan* parts, size_t count, SendMode mode)
    {
        std::vector<uint8_t> joined;
        size_t total = 0;
        for (size_t i = 0; i < count; ++i)
            total += parts[i].size;
        joined.reserve(total);
        for (size_t i = 0; i < count; ++i)
            joined.insert(joined.end(), parts[i].data, parts[i].data + parts[i].size);
        return send(connection, joined.data(), joined.size(), mode);
    }
    // Moves the oldest queued event into `event`; false (event untouched) when none.
    virtual bool poll(NetEvent& event) = 0;
    // Closes the connection at once, discarding unsent data; no local event.
    virtual void disconnect(uint32_t connection) = 0;
    // Established connections only.
    virtual size_t connectionCount() const = 0;

    // True when `sendToMany` reaches several connections with one transmission.
    virtual bool fansOut() const { return false; }
    // The same message to each listed connection, in list order (duplicates
    // are sent twice). True when every listed connection took it.
    virtual bool sendToMany(const uint32_t* connections, size_t count, const uint8_t* bytes, size_t length,
                            SendMode mode)
    {
        bool all = true;
        for (size_t i = 0; i < count; ++i)
            all = send(connections[i], bytes, length, mode) && all;
        return all;
    }
};

} // namespace KE::Net
