#pragma once
// A collaboration host and its clients in one process, over loopback pairs or
// TCP on 127.0.0.1. Every end records what it sends (message id, body, mode)
// and what its callbacks report, and the test drives time by hand. Raw peers
// speak the wire directly, for hand-made and hostile frames.

#include "Collab/CollabSession.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetSession.h"
#include "Net/TcpTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ke::test::collab {

using namespace KE::Net;
using Bytes = std::vector<uint8_t>;

enum class Link { Loopback, Tcp };

inline std::string linkName(const ::testing::TestParamInfo<Link>& info)
{
    return info.param == Link::Loopback ? "Loopback" : "Tcp";
}

// One message as it left or reached an end.
struct Frame {
    uint32_t conn = 0;
    uint16_t id = 0;
    Bytes body;
    SendMode mode = SendMode::ReliableOrdered;
};

inline Frame splitFrame(uint32_t conn, const uint8_t* bytes, size_t length, SendMode mode)
{
    Frame f;
    f.conn = conn;
    f.mode = mode;
    if (length >= 2) {
        f.id = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        f.body.assign(bytes + 2, bytes + length);
    }
    return f;
}

inline Bytes bodyOf(const BitWriter& w)
{
    Bytes out;
    w.appendTo(out);
    return out;
}

inline Bytes framed(uint16_t id, const Bytes& body)
{
    Bytes out{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The host side of several loopback pairs as one transport: link i is
// connection i + 1, so one host can serve many in-process clients.
class LoopbackHub final : public ITransport {
public:
    std::unique_ptr<LoopbackTransport> addLink()
    {
        auto [hostEnd, clientEnd] = LoopbackTransport::createPair();
        ends.push_back(std::move(hostEnd));
        return std::move(clientEnd);
    }
    void update() override {}
    bool send(uint32_t conn, const uint8_t* bytes, size_t length, SendMode mode) override
    {
        return conn >= 1 && conn <= ends.size() && ends[conn - 1]->send(1, bytes, length, mode);
    }
    bool poll(NetEvent& event) override
    {
        for (size_t i = 0; i < ends.size(); ++i)
            if (ends[i]->poll(event)) {
                event.connection = static_cast<uint32_t>(i + 1);
                return true;
            }
        return false;
    }
    void disconnect(uint32_t conn) override
    {
        if (conn >= 1 && conn <= ends.size())
            ends[conn - 1]->disconnect(1);
    }
    size_t connectionCount() const override
    {
        size_t n = 0;
        for (const auto& e : ends)
            n += e->connectionCount();
        return n;
    }

private:
    std::vector<std::unique_ptr<LoopbackTransport>> ends;
};

// Passes everything to the transport below and keeps a copy of each message sent.
class RecordingTransport final : public ITransport {
public:
    explicit RecordingTransport(ITransport& below) : inner(below) {}
    void update() override { inner.update(); }
    bool send(uint32_t conn, const uint8_t* bytes, size_t length, SendMode mode) override
    {
        sent.push_back(splitFrame(conn, bytes, length, mode));
        return inner.send(conn, bytes, length, mode);
    }
    bool poll(NetEvent& event) override { return inner.poll(event); }
    void disconnect(uint32_t conn) override
    {
        disconnected.push_back(conn);
        inner.disconnect(conn);
    }
    size_t connectionCount() const override { return inner.connectionCount(); }

    std::vector<uint16_t> idsTo(uint32_t conn) const
    {
        std::vector<uint16_t> ids;
        for (const Frame& f : sent)
            if (f.conn == conn)
                ids.push_back(f.id);
        return ids;
    }
    std::vector<Frame> framesOf(uint16_t id) const
    {
        std::vector<Frame> out;
        for (const Frame& f : sent)
            if (f.id == id)
                out.push_back(f);
        return out;
    }
    size_t count(uint16_t id, uint32_t conn) const
    {
        size_t n = 0;
        for (const Frame& f : sent)
            n += f.id == id && f.conn == conn;
        return n;
    }

    ITransport& inner;
    std::vector<Frame> sent;
    std::vector<uint32_t> disconnected;
};

class FakeScene final : public ISessionStateProvider {
public:
    bool captureSnapshot(Bytes& out) override
    {
        ++captures;
        if (!captureOk)
            return false;
        out = scene;
        return true;
    }
    bool applySnapshot(const Bytes& bytes) override
    {
        ++applies;
        applied = bytes;
        return applyOk;
    }
    Bytes scene{'s', 'c', 'e', 'n', 'e'};
    bool captureOk = true;
    bool applyOk = true;
    int captures = 0;
    int applies = 0;
    Bytes applied;
};

// What one end's callbacks reported.
struct Events {
    std::vector<uint32_t> joined;
    std::vector<std::pair<JoinRejectReason, std::string>> rejected;
    std::vector<Participant> participantJoined;
    std::vector<uint32_t> participantLeft;
    std::vector<RemovalReason> removed;
    std::vector<std::pair<uint32_t, RemovalReason>> participantRemoved;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    std::vector<std::pair<LockInfo, bool>> lockChanged;
    std::vector<std::pair<uint64_t, LockDenyReason>> lockDenied;
    std::vector<LockInfo> lockQueries; // holder 0 for a free lock
    std::vector<std::pair<uint32_t, PresenceState>> presence;
    std::vector<std::pair<uint32_t, CollabSession::ComponentUpdate>> components;
    std::vector<std::pair<uint32_t, CollabSession::TransformDelta>> transforms;
    std::vector<std::pair<uint32_t, CollabSession::StructuralChange>> structural;
    // Every callback in the order raised, by name, for ordering checks.
    std::vector<std::string> order;
};

inline void recordEvents(CollabSession& s, Events& e)
{
    s.onJoined = [&e](uint32_t id) { e.joined.push_back(id), e.order.push_back("joined"); };
    s.onJoinRejected = [&e](JoinRejectReason r, const std::string& d) {
        e.rejected.emplace_back(r, d), e.order.push_back("rejected");
    };
    s.onParticipantJoined = [&e](const Participant& p) {
        e.participantJoined.push_back(p), e.order.push_back("participantJoined");
    };
    s.onParticipantLeft = [&e](uint32_t id) { e.participantLeft.push_back(id), e.order.push_back("left"); };
    s.onRemoved = [&e](RemovalReason r) { e.removed.push_back(r), e.order.push_back("removed"); };
    s.onParticipantRemoved = [&e](const Participant& p, RemovalReason r) {
        e.participantRemoved.emplace_back(p.id, r), e.order.push_back("participantRemoved");
    };
    s.onSnapshotProgress = [&e](uint32_t got, uint32_t total) { e.progress.emplace_back(got, total); };
    s.onLockChanged = [&e](const LockInfo& l, bool held) {
        e.lockChanged.emplace_back(l, held), e.order.push_back(held ? "lockHeld" : "lockFreed");
    };
    s.onLockDenied = [&e](uint64_t id, LockDenyReason r) { e.lockDenied.emplace_back(id, r); };
    s.onLockQueryResult = [&e](uint64_t id, bool held, uint32_t holder, const std::string& name) {
        e.lockQueries.push_back({id, held ? holder : 0, name});
    };
    s.onPresence = [&e](uint32_t id, const PresenceState& p) { e.presence.emplace_back(id, p); };
    s.onComponents = [&e](uint32_t id, const CollabSession::ComponentUpdate& u) {
        e.components.emplace_back(id, u), e.order.push_back("components");
    };
    s.onTransform = [&e](uint32_t id, const CollabSession::TransformDelta& d) {
        e.transforms.emplace_back(id, d);
    };
    s.onStructuralChange = [&e](uint32_t id, const CollabSession::StructuralChange& c) {
        e.structural.emplace_back(id, c), e.order.push_back("structural");
    };
}

// One collaboration end: its transport (borrowed or owned), a recorder on top,
// the message session, the scene provider and the session itself.
struct Node {
    Node(std::unique_ptr<ITransport> owned, ITransport& base, NetRole role, CollabSession::Config cfg)
        : transport(std::move(owned)), recorder(base), net(&recorder, role),
          collab(&net, role, std::move(cfg))
    {
        collab.stateProvider = &scene;
        recordEvents(collab, events);
    }
    void pump(uint64_t nowMs)
    {
        recorder.update();
        net.pump();
        collab.update(nowMs);
    }

    std::unique_ptr<ITransport> transport;
    RecordingTransport recorder;
    NetSession net;
    FakeScene scene;
    CollabSession collab;
    Events events;
    uint32_t connOnHost = 0; // clients: this end's connection id on the host
};

// A link to the host that speaks raw frames: nothing checks what it sends,
// and what it receives is drained unread (the host's recorder tells).
struct RawPeer {
    std::unique_ptr<ITransport> transport;
    uint32_t connOnHost = 0;

    void sendRaw(const Bytes& frameBytes, SendMode mode = SendMode::ReliableOrdered)
    {
        transport->send(1, frameBytes.data(), frameBytes.size(), mode);
    }
    void send(uint16_t id, const Bytes& body) { sendRaw(framed(id, body)); }
    void pump()
    {
        transport->update();
        NetEvent ev;
        while (transport->poll(ev)) {
        }
    }
};

inline CollabSession::Config hostConfig()
{
    CollabSession::Config c;
    c.displayName = "Host";
    c.projectKey = "proj-1";
    c.projectName = "Harbour";
    return c;
}

inline CollabSession::Config clientConfig(const std::string& name, const std::string& key = {})
{
    CollabSession::Config c;
    c.displayName = name;
    c.projectKey = "proj-1";
    c.clientKey = key;
    return c;
}

// A transport the test drives by hand: it queues the events the test scripts
// and records what the session sends.
class ScriptedTransport final : public ITransport {
public:
    void connect(uint32_t conn) { push(NetEventType::Connected, conn, {}); }
    void drop(uint32_t conn) { push(NetEventType::Disconnected, conn, {}); }
    void deliver(uint32_t conn, uint16_t id, const Bytes& body)
    {
        push(NetEventType::Data, conn, framed(id, body));
    }
    void deliverRaw(uint32_t conn, const Bytes& bytes) { push(NetEventType::Data, conn, bytes); }

    void update() override {}
    bool send(uint32_t conn, const uint8_t* bytes, size_t length, SendMode mode) override
    {
        sent.push_back(splitFrame(conn, bytes, length, mode));
        return true;
    }
    bool poll(NetEvent& event) override
    {
        if (queue.empty())
            return false;
        event = std::move(queue.front());
        queue.pop_front();
        return true;
    }
    void disconnect(uint32_t conn) override { disconnected.push_back(conn); }
    size_t connectionCount() const override { return 0; }

    std::vector<uint16_t> idsTo(uint32_t conn) const
    {
        std::vector<uint16_t> ids;
        for (const Frame& f : sent)
            if (f.conn == conn)
                ids.push_back(f.id);
        return ids;
    }
    std::vector<Frame> framesOf(uint16_t id) const
    {
        std::vector<Frame> out;
        for (const Frame& f : sent)
            if (f.id == id)
                out.push_back(f);
        return out;
    }

    std::deque<NetEvent> queue;
    std::vector<Frame> sent;
    std::vector<uint32_t> disconnected;

private:
    void push(NetEventType type, uint32_t conn, Bytes data)
    {
        NetEvent e;
        e.type = type;
        e.connection = conn;
        e.data = std::move(data);
        queue.push_back(std::move(e));
    }
};

// One session over a scripted transport: the test plays every other end.
struct ScriptedEnd {
    ScriptedEnd(NetRole role, CollabSession::Config cfg)
        : net(&wire, role), collab(&net, role, std::move(cfg))
    {
        collab.stateProvider = &scene;
        recordEvents(collab, events);
    }
    void pump(uint64_t nowMs = 0)
    {
        net.pump();
        collab.update(nowMs);
    }
    // Delivers one message and handles it.
    void deliver(uint32_t conn, uint16_t id, const Bytes& body)
    {
        wire.deliver(conn, id, body);
        net.pump();
    }

    ScriptedTransport wire;
    NetSession net;
    FakeScene scene;
    CollabSession collab;
    Events events;
};

// Message bodies as a peer would write them.
struct JoinRequest {
    uint16_t version = kCollabProtocolVersion;
    std::string name = "Ann";
    std::string projectKey = "proj-1";
    std::string clientKey;
    Avatar avatar;
    ParticipantColor color;
    bool largeAssets = false;

    Bytes body() const
    {
        BitWriter w;
        w.writeUInt16(version);
        w.writeString(name);
        w.writeString(projectKey);
        w.writeString(clientKey);
        w.writeUInt16(avatar.side); // written as is, well-formed or not
        w.writeBytes(avatar.pixels.data(), avatar.pixels.size());
        CollabSession::writeColor(w, color);
        w.writeBool(largeAssets);
        return bodyOf(w);
    }
};

inline Bytes joinBody(const std::string& name, const std::string& clientKey = {})
{
    JoinRequest r;
    r.name = name;
    r.clientKey = clientKey;
    return r.body();
}

inline Bytes acceptBody(uint32_t id, const std::vector<Participant>& others = {}, uint64_t sequence = 0,
                        bool largeAssets = false, ParticipantColor color = {232, 74, 74})
{
    BitWriter w;
    w.writeUInt32(id);
    CollabSession::writeColor(w, color);
    w.writeUInt64(sequence);
    w.writeBool(largeAssets);
    w.writeUInt16(static_cast<uint16_t>(others.size()));
    for (const Participant& p : others) {
        w.writeUInt32(p.id);
        w.writeString(p.name);
        w.writeBool(p.isHost);
        CollabSession::writeAvatar(w, p.avatar);
        CollabSession::writeColor(w, p.color);
    }
    return bodyOf(w);
}

inline Bytes snapshotBeginBody(uint32_t total, uint32_t count, uint64_t sequence = 0)
{
    BitWriter w;
    w.writeUInt32(total);
    w.writeUInt32(count);
    w.writeUInt64(sequence);
    return bodyOf(w);
}

inline Bytes snapshotChunkBody(uint32_t index, const Bytes& bytes)
{
    BitWriter w;
    w.writeUInt32(index);
    w.writeUInt32(static_cast<uint32_t>(bytes.size()));
    w.writeBytes(bytes.data(), bytes.size());
    return bodyOf(w);
}

// A scripted client that has sent its join request over conn 1 and was
// accepted as participant 2 beside the host (1), without the snapshot yet.
inline void acceptScripted(ScriptedEnd& client)
{
    client.wire.connect(1);
    client.pump();
    client.deliver(1, 1025, acceptBody(2, {{1, "Host", true, {}, {230, 95, 190}, ""}}));
}

// ... and joined: an empty scene snapshot applied.
inline void joinScripted(ScriptedEnd& client)
{
    acceptScripted(client);
    client.deliver(1, 1029, snapshotBeginBody(0, 0));
    client.deliver(1, 1031, {});
}

inline Avatar solidAvatar(uint16_t side, uint8_t value = 0x7F)
{
    return Avatar{side, Bytes(size_t(side) * side * 4, value)};
}

// A host and any number of clients and raw peers, all pumped together.
class CollabWorld {
public:
    explicit CollabWorld(Link kind, CollabSession::Config cfg = hostConfig()) : link(kind)
    {
        if (link == Link::Loopback) {
            auto hubOwned = std::make_unique<LoopbackHub>();
            hub = hubOwned.get();
            ITransport& base = *hubOwned;
            hostNode = std::make_unique<Node>(std::move(hubOwned), base, NetRole::Host, std::move(cfg));
        } else {
            auto listener = TcpTransport::listenLoopback(0);
            EXPECT_NE(listener, nullptr);
            port = listener->port();
            ITransport& base = *listener;
            hostNode = std::make_unique<Node>(std::move(listener), base, NetRole::Host, std::move(cfg));
        }
    }

    Node& host() { return *hostNode; }

    // A client end, linked to the host; it sends its join request at its first update.
    Node& addClient(CollabSession::Config cfg)
    {
        const size_t before = host().net.peers.size();
        std::unique_ptr<ITransport> end = makeLink();
        ITransport& base = *end;
        clients.push_back(std::make_unique<Node>(std::move(end), base, NetRole::Client, std::move(cfg)));
        Node& c = *clients.back();
        EXPECT_TRUE(pumpUntil([&] { return host().net.peers.size() > before && !c.net.peers.empty(); }));
        c.connOnHost = host().net.peers.empty() ? 0 : host().net.peers.back();
        return c;
    }

    // A client that has joined (or was refused; check its events).
    Node& join(CollabSession::Config cfg)
    {
        Node& c = addClient(std::move(cfg));
        EXPECT_TRUE(pumpUntil([&] { return c.collab.joined || !c.events.rejected.empty(); }));
        return c;
    }

    RawPeer& addRaw()
    {
        const size_t before = host().net.peers.size();
        raws.push_back(std::make_unique<RawPeer>());
        RawPeer& r = *raws.back();
        r.transport = makeLink();
        EXPECT_TRUE(pumpUntil([&] { return host().net.peers.size() > before; }));
        r.connOnHost = host().net.peers.back();
        return r;
    }

    void pumpOnce()
    {
        host().pump(now);
        for (auto& c : clients)
            c->pump(now);
        for (auto& r : raws)
            r->pump();
    }

    // Pumps until `done` holds; over TCP the sockets need real time, so this
    // waits up to a generous limit.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int round = 0;; ++round) {
            pumpOnce();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (link == Link::Tcp && round > 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Link link;
    uint64_t now = 10000;
    LoopbackHub* hub = nullptr;
    uint16_t port = 0;
    std::unique_ptr<Node> hostNode;
    std::vector<std::unique_ptr<Node>> clients;
    std::vector<std::unique_ptr<RawPeer>> raws;

private:
    std::unique_ptr<ITransport> makeLink()
    {
        if (link == Link::Loopback)
            return hub->addLink();
        auto c = TcpTransport::connect("127.0.0.1", port);
        EXPECT_NE(c, nullptr);
        return c;
    }
};

} // namespace ke::test::collab
