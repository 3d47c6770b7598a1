#pragma once
// A transport over TCP streams: every message travels as one frame of a
// 4-byte big-endian payload length followed by the payload, so message
// boundaries survive the stream. One object either listens (serving every
// connection it accepts, ids 1, 2, 3, ... in accept order) or connects
// (serving its one outgoing connection, id 1). Used from its owner's thread
// only.

#include "Net/ITransport.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace KE::Net {

enum class SocketStatus : int;

class TcpTransport final : public ITransport {
public:
    static constexpr uint32_t kDefaultMaxFrameSize = 67108864; // 64 MiB

    // A dual-stack listener on `port` (0 lets the system choose); null on failure.
    static std::unique_ptr<TcpTransport> listen(uint16_t port);
    // A listener on 127.0.0.1 only; null on failure.
    static std::unique_ptr<TcpTransport> listenLoopback(uint16_t port);
    // Starts a connect to the first address of `host`; null when it cannot
    // even start. The connect completes (or fails) in a later update.
    static std::unique_ptr<TcpTransport> connect(const std::string& host, uint16_t port);

    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    // 1 .. 64 MiB applies as given; 0 or more than 64 MiB means 64 MiB.
    void setMaxFrameSize(uint32_t bytes);
    // The port the listener is bound to; 0 for a connecting transport.
    uint16_t port() const { return boundPort; }

    void update() override;
    // The mode is ignored: every frame is delivered reliably and in order.
    // False for a frame beyond the limit, an unknown or dead connection, or a
    // connection that fails while the frame is written.
    bool send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode mode) override;
    // With nothing queued, the length prefix and the parts go out in one
    // gathered write from where they lie; only what the socket does not take
    // is copied into the outbox.
    bool sendParts(uint32_t connection, const ByteSpan* parts, size_t count, SendMode mode) override;
    // The event's previous bytes are taken back and reused for later frames.
    bool poll(NetEvent& event) override;
    void disconnect(uint32_t connection) override;
    // Connections that are alive and not still connecting.
    size_t connectionCount() const override;

    struct Conn {
        int socket = -1;
        // A read buffer of fixed size, allocated at the first read; the bytes
        // from inboxStart to inboxEnd are received and not yet taken out.
        std::vector<uint8_t> inbox;
        size_t inboxStart = 0;
        size_t inboxEnd = 0;
        // A large frame whose prefix has arrived: its payload is read straight
        // into this buffer, which becomes the event's data. The buffer grows
        // with what arrives, not with what the prefix claims.
        std::vector<uint8_t> frame;
        size_t frameFilled = 0;
        uint32_t frameLength = 0;
        bool inFrame = false;
        bool afterLargeFrame = false; // the last frame was read into a buffer of its own
        std::vector<uint8_t> outbox;  // framed bytes waiting to be sent
        size_t outboxSent = 0;        // bytes at the front of the outbox already sent
        bool connecting = false;
        bool alive = true; // a dead connection is removed at the end of an update
    };

private:
    TcpTransport() = default;

    void acceptPending();
    void serviceConnection(uint32_t id, Conn& conn);
    // Reads what the socket holds, up to about one largest frame per update.
    SocketStatus receive(uint32_t id, Conn& conn);
    void extractFrames(uint32_t id, Conn& conn);
    void finishFrame(uint32_t id, Conn& conn);
    // A buffer an earlier event gave back with room for `length` bytes, or an empty one.
    std::vector<uint8_t> takeSpareBuffer(size_t length);
    void keepSpareBuffer(std::vector<uint8_t>&& buffer);
    void flushOutput(uint32_t id, Conn& conn);
    void dropConnection(uint32_t id, Conn& conn);
    void queueEvent(NetEventType type, uint32_t id);

    int listenSocket = -1;
    uint16_t boundPort = 0;
    uint32_t maxFrameSize = kDefaultMaxFrameSize;
    uint32_t nextId = 1;
    std::unordered_map<uint32_t, Conn> conns;
    std::deque<NetEvent> events;
    std::vector<std::vector<uint8_t>> spareBuffers;
    size_t spareBytes = 0; // capacity of the spare buffers together
};

} // namespace KE::Net
