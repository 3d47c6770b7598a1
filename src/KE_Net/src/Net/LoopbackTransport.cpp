#include "Net/LoopbackTransport.h"

#include "Diagnostics/Log.h"

namespace KE::Net {

std::pair<std::unique_ptr<LoopbackTransport>, std::unique_ptr<LoopbackTransport>>
LoopbackTransport::createPair()
{
    std::unique_ptr<LoopbackTransport> a(new LoopbackTransport());
    std::unique_ptr<LoopbackTransport> b(new LoopbackTransport());
    a->peer = b.get();
    b->peer = a.get();
    a->linked = true;
    b->linked = true;
    NetEvent connected;
    connected.type = NetEventType::Connected;
    connected.connection = 1;
    a->inbox.push_back(connected);
    b->inbox.push_back(connected);
    KE_LOG(Net, Debug, "Loopback transport pair created");
    return {std::move(a), std::move(b)};
}

LoopbackTransport::~LoopbackTransport()
{
    if (LoopbackTransport* former = unlink())
        former->onPeerLinkDown();
    std::lock_guard<std::mutex> lock(mutex);
    inbox.clear();
}

LoopbackTransport* LoopbackTransport::unlink()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!linked)
        return nullptr;
    LoopbackTransport* former = peer;
    linked = false;
    peer = nullptr;
    return former;
}

bool LoopbackTransport::send(uint32_t connection, const uint8_t* bytes, size_t length, SendMode mode)
{
    const ByteSpan whole{bytes, length};
    return sendParts(connection, &whole, 1, mode);
}

bool LoopbackTransport::sendParts(uint32_t connection, const ByteSpan* parts, size_t count, SendMode)
{
    if (connection != 1)
        return false;
    LoopbackTransport* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!linked)
            return false;
        target = peer;
    }
    if (!target)
        return false;
    NetEvent event;
    event.type = NetEventType::Data;
    event.connection = 1;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += parts[i].size;
    event.data.reserve(total);
    for (size_t i = 0; i < count; ++i)
        event.data.insert(event.data.end(), parts[i].data, parts[i].data + parts[i].size);
    target->enqueueInbound(std::move(event));
    return true;
}

void LoopbackTransport::enqueueInbound(NetEvent&& event)
{
    std::lock_guard<std::mutex> lock(mutex);
    inbox.push_back(std::move(event));
}

bool LoopbackTransport::poll(NetEvent& event)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (inbox.empty())
        return false;
    event = std::move(inbox.front());
    inbox.pop_front();
    return true;
}

void LoopbackTransport::disconnect(uint32_t connection)
{
    if (connection != 1)
        return;
    if (LoopbackTransport* former = unlink())
        former->onPeerLinkDown();
}

void LoopbackTransport::onPeerLinkDown()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!linked && !peer)
        return;
    linked = false;
    peer = nullptr;
    NetEvent event;
    event.type = NetEventType::Disconnected;
    event.connection = 1;
    inbox.push_back(std::move(event));
}

size_t LoopbackTransport::connectionCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return linked ? 1 : 0;
}

} // namespace KE::Net
