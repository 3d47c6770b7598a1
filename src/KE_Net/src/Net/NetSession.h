#pragma once
// A message layer over a borrowed transport: every message is a 16-bit
// message id (little-endian) followed by a bit-packed body. The session frames
// outgoing messages, keeps the list of connected peers and dispatches each
// incoming message to the handler registered for its id. It is used from one
// thread, its owner's, which calls `pump` once per frame after the
// transport's `update`. Handlers and callbacks run inside `pump` and may send,
// broadcast and disconnect through the same session; a handler must not
// replace its own entry while it runs.

#include "Net/BitPacking.h"
#include "Net/ITransport.h"
#include "Net/NetRole.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace KE::Net {

class NetSession {
public:
    // The reader is positioned just behind the message id; it and the bytes it
    // reads are valid only while the handler runs.
    using Handler = std::function<void(uint32_t connection, BitReader& reader)>;
    using ConnectionCallback = std::function<void(uint32_t connection)>;

    // `transport` is borrowed (may be null) and asked once whether it fans out.
    NetSession(ITransport* transport, NetRole role);
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    // Registers the handler for `id`, replacing any earlier one; an empty
    // handler counts as none.
    void on(uint16_t id, Handler handler);

    // Every send answers true when the transport took the message for each
    // recipient (also when there were none), false when there is no
    // transport or the transport dropped or refused it for any recipient.
    bool send(uint32_t connection, uint16_t id, const BitWriter& body, SendMode mode);
    // A frame of only the two id bytes.
    bool send(uint32_t connection, uint16_t id, SendMode mode);
    bool broadcast(uint16_t id, const BitWriter& body, SendMode mode);
    bool broadcastExcept(uint32_t except, uint16_t id, const BitWriter& body, SendMode mode);
    bool sendTo(const std::vector<uint32_t>& connections, uint16_t id, const BitWriter& body, SendMode mode);
    // One transmission to several connections through the transport's sendToMany.
    bool fanOut(const std::vector<uint32_t>& connections, uint16_t id, const BitWriter& body, SendMode mode);

    // The id's low byte, its high byte, then the body.
    std::vector<uint8_t> frame(uint16_t id, const BitWriter& body) const;
    bool sendFrame(uint32_t connection, uint16_t id, const std::vector<uint8_t>& frameBytes, SendMode mode);

    // Closes one connection from this side and forgets the peer at once;
    // onDisconnect is not called (the transport reports no local close).
    void disconnect(uint32_t connection);

    // Drains the transport's events and dispatches them. Does not call the
    // transport's update. Exceptions of handlers and callbacks pass through.
    void pump();

    ITransport* transport = nullptr;
    bool usesFanOut = false;
    NetRole role = NetRole::Client;
    std::unordered_map<uint16_t, Handler> handlers;
    ConnectionCallback onConnect;
    ConnectionCallback onDisconnect;
    // Connected ids in the order they connected, each at most once.
    std::vector<uint32_t> peers;

private:
    // Hands the id and the body to the transport as parts, without framing
    // them into one buffer first.
    bool sendBody(uint32_t connection, uint16_t id, const BitWriter& body, SendMode mode);
    void dispatch(uint32_t connection, const std::vector<uint8_t>& bytes);
};

} // namespace KE::Net
