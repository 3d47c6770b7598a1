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
    bool poll(NetEvent& event) override;
    void disconnect(uint32_t connection) override;
    // Connections that are alive and not still connecting.
    size_t connectionCount() const override;

    struct Conn {
        int socket = -1;
        std::vector<uint8_t> inbox;  // received bytes not yet taken out as frames
        std::vector<uint8_t> outbox; // framed bytes waiting to be sent
        size_t outboxSent = 0;       // bytes at the front of the outbox already sent
        bool connecting = false;
        bool alive = true; // a dead connection is removed at the end of an update
    };

private:
    TcpTransport() = default;

    void acceptPending();
    void serviceConnection(uint32_t id, Conn& conn);
    void extractFrames(uint32_t id, Conn& conn);
    void flushOutput(uint32_t id, Conn& conn);
    void dropConnection(uint32_t id, Conn& conn);
    void queueEvent(NetEventType type, uint32_t id);

    int listenSocket = -1;
    uint16_t boundPort = 0;
    uint32_t maxFrameSize = kDefaultMaxFrameSize;
    uint32_t nextId = 1;
    std::unordered_map<uint32_t, Conn> conns;
    std::deque<NetEvent> events;
};

} // namespace KE::Net
