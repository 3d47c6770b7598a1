// Message throughput of the networking library: NetSession over the in-process
// loopback pair and over the TCP transport on 127.0.0.1, against two plain
// TCP sockets on 127.0.0.1 moving the same bytes (length prefix, message id
// and body, one send per message). BM_TcpSessionVsPlain times both in the
// same iteration and reports the ratio of their times as "session/plain",
// and each one's time per batch in microseconds.

#include "Diagnostics/Log.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetSession.h"
#include "Net/Socket.h"
#include "Net/TcpTransport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace KE::Net;

constexpr int kBatch = 256;

// Connection set-up lines would drown the results.
const bool g_quietNet = [] {
    KE::Log::setVerbosity(KE::Log::Cat::Net, KE::LogLevel::Warning);
    return true;
}();
constexpr uint16_t kMessageId = 1046;

BitWriter bodyOfSize(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31u);
    BitWriter body;
    body.writeBytes(bytes.data(), bytes.size());
    return body;
}

void setCounters(benchmark::State& state, size_t bodySize)
{
    const int64_t messages = state.iterations() * kBatch;
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * static_cast<int64_t>(bodySize + 2));
}

// Two TCP transports joined on 127.0.0.1, each under a session.
struct TcpStack {
    std::unique_ptr<TcpTransport> server = TcpTransport::listenLoopback(0);
    std::unique_ptr<TcpTransport> client = TcpTransport::connect("127.0.0.1", server->port());
    NetSession host{server.get(), NetRole::Host};
    NetSession guest{client.get(), NetRole::Client};
    int64_t received = 0;

    TcpStack()
    {
        host.on(kMessageId, [this](uint32_t, BitReader& r) {
            benchmark::DoNotOptimize(r.bitsLeft());
            ++received;
        });
        while (host.peers.empty() || guest.peers.empty()) {
            client->update();
            server->update();
            guest.pump();
            host.pump();
        }
    }

    void moveBatch(const BitWriter& body)
    {
        const int64_t target = received + kBatch;
        for (int i = 0; i < kBatch; ++i)
            guest.send(1, kMessageId, body, SendMode::ReliableOrdered);
        while (received < target) {
            client->update();
            server->update();
            host.pump();
        }
    }
};

// Two plain non-blocking TCP sockets on 127.0.0.1.
struct PlainPair {
    int sender = -1;
    int receiver = -1;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(65536);

    explicit PlainPair(size_t bodySize)
    {
        const int listener = socketCreateListenerLoopback(0, 1);
        socketCreateTcpConnecting("127.0.0.1", socketBoundPort(listener), sender);
        while (socketConnectPoll(sender) != SocketStatus::Ok) {
        }
        while (socketAccept(listener, receiver) != SocketStatus::Ok) {
        }
        socketClose(listener);
        const uint32_t length = static_cast<uint32_t>(bodySize + 2);
        frame = {uint8_t(length >> 24), uint8_t(length >> 16),      uint8_t(length >> 8),
                 uint8_t(length),       uint8_t(kMessageId & 0xFF), uint8_t(kMessageId >> 8)};
        bodyOfSize(bodySize).appendTo(frame);
    }
    ~PlainPair()
    {
        socketClose(sender);
        socketClose(receiver);
    }

    size_t drain()
    {
        size_t total = 0;
        size_t got = 0;
        while (socketRecv(receiver, buffer.data(), buffer.size(), got) == SocketStatus::Ok) {
            total += got;
            benchmark::DoNotOptimize(buffer.data());
        }
        return total;
    }

    void moveBatch()
    {
        const size_t expected = frame.size() * kBatch;
        size_t received = 0;
        for (int i = 0; i < kBatch; ++i) {
            size_t done = 0;
            while (done < frame.size()) {
                size_t sent = 0;
                if (socketSend(sender, frame.data() + done, frame.size() - done, sent) == SocketStatus::Ok)
                    done += sent;
                else
                    received += drain();
            }
        }
        while (received < expected)
            received += drain();
    }
};

void BM_LoopbackSession(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    auto [a, b] = LoopbackTransport::createPair();
    NetSession sender(a.get(), NetRole::Client);
    NetSession receiver(b.get(), NetRole::Host);
    int64_t received = 0;
    receiver.on(kMessageId, [&](uint32_t, BitReader& r) {
        benchmark::DoNotOptimize(r.bitsLeft());
        ++received;
    });
    sender.pump();
    receiver.pump();
    const BitWriter body = bodyOfSize(size);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            sender.send(1, kMessageId, body, SendMode::ReliableOrdered);
        receiver.pump();
    }
    if (received != state.iterations() * kBatch)
        state.SkipWithError("messages were lost");
    setCounters(state, size);
}

void BM_TcpSession(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    TcpStack stack;
    const BitWriter body = bodyOfSize(size);
    for (auto _ : state)
        stack.moveBatch(body);
    setCounters(state, size);
}

void BM_PlainTcp(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    PlainPair pair(size);
    for (auto _ : state)
        pair.moveBatch();
    setCounters(state, size);
}

void BM_TcpSessionVsPlain(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    TcpStack stack;
    PlainPair pair(size);
    const BitWriter body = bodyOfSize(size);
    double sessionSeconds = 0;
    double plainSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        stack.moveBatch(body);
        const auto t1 = Clock::now();
        pair.moveBatch();
        const auto t2 = Clock::now();
        sessionSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["session/plain"] = plainSeconds > 0 ? sessionSeconds / plainSeconds : 0;
    const double batches = static_cast<double>(state.iterations());
    state.counters["session_us"] = batches > 0 ? sessionSeconds * 1e6 / batches : 0;
    state.counters["plain_us"] = batches > 0 ? plainSeconds * 1e6 / batches : 0;
    setCounters(state, size);
}

} // namespace

BENCHMARK(BM_LoopbackSession)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_TcpSession)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_PlainTcp)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_TcpSessionVsPlain)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
