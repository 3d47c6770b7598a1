#pragma once
// A pair of linked transport ends inside one process: what one end sends, the
// other receives. Each end serves exactly one connection, numbered 1. The two
// ends may be driven from two threads (each end has its own lock and no
// operation holds both); an end may be destroyed only while no other thread is
// inside an operation on either end.

#include "Net/ITransport.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace KE::Net {

class LoopbackTransport final : public ITransport {
public:
    // Both ends, linked, each with a Connected event for connection 1 queued.
    static std::pair<std::unique_ptr<LoopbackTransport>, std::unique_ptr<LoopbackTransport>> createPair();

    ~LoopbackTransport() override;
    LoopbackTransport(const LoopbackTransport&) = delete;
    LoopbackTransport& operator=(const LoopbackTransport&) = delete;

    void update() override {}
    bool send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode mode) override;
    // The parts are copied once, straight into the peer's event.
    bool sendParts(uint32_t connection, const ByteSpan* parts, size_t count, SendMode mode) override;
    bool poll(NetEvent& event) override;
    void disconnect(uint32_t connection) override;
    size_t connectionCount() const override;

private:
    LoopbackTransport() = default;

    void enqueueInbound(NetEvent&& event);
    void onPeerLinkDown();
    // Unlinks this end and returns the former peer (null when already unlinked).
    LoopbackTransport* unlink();

    LoopbackTransport* peer = nullptr;
    bool linked = false;
    std::deque<NetEvent> inbox;
    mutable std::mutex mutex;
};

} // namespace KE::Net
