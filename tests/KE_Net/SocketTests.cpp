// The socket layer: the routing-table and address-flag parsers fed fixture
// text, numeric addresses, stream and datagram sockets on loopback, the
// loopback-only switch, and the machine-address queries inside a private
// network namespace (which has no route anywhere).

#include "LogCapture.h"
#include "Net/Socket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace KE::Net;
using ke::test::CaptureSink;

namespace {

// /proc/net/route prints each address as the kernel's 32-bit value in this
// machine's byte order.
std::string routeHex(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(a.s_addr));
    return text;
}

std::string routeLine(const char* iface, const char* dest, const char* gateway, const char* flags,
                      const char* mask)
{
    return std::string(iface) + "\t" + routeHex(dest) + "\t" + routeHex(gateway) + "\t" + flags +
           "\t0\t0\t100\t" + routeHex(mask) + "\t0\t0\t0\n";
}

const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string boundAddressText(int socket)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr, text, sizeof text);
    return text;
}

bool ipv6LoopbackUsable()
{
    const int s = socket(AF_INET6, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Waits until `condition` holds, for up to ten seconds.
template <typename F>
bool eventually(F condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class SocketTest : public ke::test::LogTest {};

// The inode that names this process's network namespace; 0 when unknown.
ino_t networkNamespaceId()
{
    struct stat info {};
    return stat("/proc/self/ns/net", &info) == 0 ? info.st_ino : 0;
}

// Moves this process into a network namespace of its own: through a new user
// namespace first, which needs no privilege wherever user namespaces are
// allowed, else directly, which needs CAP_SYS_ADMIN. Call it in a child
// process only (a user namespace needs a single thread). True only when the
// namespace is a different one from before.
bool enterPrivateNetworkNamespace()
{
    const ino_t before = networkNamespaceId();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 && unshare(CLONE_NEWNET) != 0)
        return false;
    const ino_t after = networkNamespaceId();
    return before != 0 && after != 0 && after != before;
}

} // namespace

TEST(SocketParsers, DefaultGatewayIPv4)
{
    struct Case {
        const char* name;
        std::string table;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"default route up with a gateway",
         kRouteHeader + routeLine("eth0", "0.0.0.0", "192.168.1.1", "0003", "0.0.0.0") +
             routeLine("eth0", "192.168.1.0", "0.0.0.0", "0001", "255.255.255.0"),
         "192.168.1.1"},
        {"first matching route wins",
         kRouteHeader + routeLine("eth0", "10.0.0.0", "10.0.0.254", "0003", "255.0.0.0") +
             routeLine("wlan0", "0.0.0.0", "172.16.0.1", "0003", "0.0.0.0") +
             routeLine("eth0", "0.0.0.0", "192.168.1.1", "0003", "0.0.0.0"),
         "172.16.0.1"},
        {"default route down", kRouteHeader + routeLine("eth0", "0.0.0.0", "192.168.1.1", "0002", "0.0.0.0"),
         ""},
        {"default route without the gateway flag",
         kRouteHeader + routeLine("eth0", "0.0.0.0", "192.168.1.1", "0001", "0.0.0.0"), ""},
        {"default route without a gateway address",
         kRouteHeader + routeLine("eth0", "0.0.0.0", "0.0.0.0", "0003", "0.0.0.0"), ""},
        {"header only", kRouteHeader, ""},
        {"empty", "", ""},
        {"damaged lines", std::string(kRouteHeader) + "eth0\tzz\t0101A8C0\t0003\n\t\t\n" + "eth0 00000000",
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::parseDefaultGatewayIPv4(c.table), c.expected) << c.name;
}

TEST(SocketParsers, DefaultGatewayIPv6)
{
    const std::string zero(32, '0');
    auto line = [&](const std::string& dest, const char* prefix, const std::string& nexthop,
                    const char* flags, const char* dev) {
        return dest + " " + prefix + " " + zero + " 00 " + nexthop + " 00000400 00000001 00000000 " + flags +
               "     " + dev + "\n";
    };
    const std::string linkLocal = "fe800000000000000000000000000001";
    const std::string global = "20010db8000000000000000000000001";
    const std::string unreachable = line(zero, "00", zero, "00200200", "lo");
    struct Case {
        const char* name;
        std::string table;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"link-local gateway gets its interface",
         unreachable + line("20010db8000000000000000000000000", "40", zero, "00000001", "eth0") +
             line(zero, "00", linkLocal, "00450003", "eth0"),
         "fe80::1%eth0"},
        {"global gateway has no scope", line(zero, "00", global, "00030003", "eth1"), "2001:db8::1"},
        {"embedded interface index is taken out of the address",
         line(zero, "00", "fe80ffff000000000000000000000001", "00000003", "eth0"), "fe80::1%65535"},
        {"route down", line(zero, "00", linkLocal, "00000002", "eth0"), ""},
        {"not a default route", line(global, "80", linkLocal, "00000003", "eth0"), ""},
        {"only the unreachable route", unreachable, ""},
        {"damaged", "fe80 00 zz\n" + zero + " 00 " + zero, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::parseDefaultGatewayIPv6(c.table), c.expected) << c.name;
}

TEST(SocketParsers, StableGlobalIPv6Choice)
{
    const std::string table = "20010db8000000000000000000000001 02 40 00 01     eth0\n" // temporary
                              "20010db8000000000000000000000002 02 40 00 20     eth0\n" // deprecated
                              "20010db8000000000000000000000003 02 40 00 c0     eth0\n" // tentative|permanent
                              "20010db8000000000000000000000004 02 40 00 08     eth0\n" // duplicate
                              "20010db8000000000000000000000005 02 40 00 80     eth0\n" // permanent
                              "fe800000000000000000000000000001 02 40 20 80     eth0\n"
                              "garbage line\n";
    const std::vector<detail::IfInet6Entry> entries = detail::parseIfInet6(table);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].index, 2u);
    EXPECT_EQ(entries[0].flags, 0x01u);
    EXPECT_EQ(entries[0].name, "eth0");
    EXPECT_EQ(entries[4].bytes[15], 5);

    auto candidate = [](uint8_t last, const char* name = "eth0") {
        detail::IPv6Candidate c;
        c.bytes = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, last};
        c.interfaceName = name;
        return c;
    };
    const std::vector<detail::IPv6Candidate> all = {candidate(1), candidate(2), candidate(3), candidate(4),
                                                    candidate(5)};
    EXPECT_EQ(detail::chooseStableIPv6(all, &entries), "2001:db8::5");
    EXPECT_EQ(detail::chooseStableIPv6(all, nullptr), "2001:db8::1"); // flags unreadable: the first
    EXPECT_EQ(detail::chooseStableIPv6({candidate(1), candidate(9)}, &entries), "2001:db8::9"); // no row
    EXPECT_EQ(detail::chooseStableIPv6({candidate(1, "eth1"), candidate(5)}, &entries), "2001:db8::1");
    EXPECT_EQ(detail::chooseStableIPv6({candidate(1), candidate(2), candidate(4)}, &entries), "");
    EXPECT_EQ(detail::chooseStableIPv6({}, &entries), "");
}

TEST_F(SocketTest, PendingConnectErrors)
{
    CaptureSink log;
    EXPECT_EQ(detail::pendingConnectStatus(0), SocketStatus::Ok);
    EXPECT_EQ(detail::pendingConnectStatus(EISCONN), SocketStatus::Ok);
    EXPECT_EQ(log.count("Pending connect failed"), 0);
    EXPECT_EQ(detail::pendingConnectStatus(ECONNREFUSED), SocketStatus::Failed);
    EXPECT_EQ(log.count(KE::Log::Cat::Net, KE::LogLevel::Warning, "Pending connect failed: "), 1);
    EXPECT_EQ(detail::errText(ECONNREFUSED), "Connection refused (111)");
}

TEST(SocketAddresses, ParseAndText)
{
    SocketAddress a;
    ASSERT_TRUE(socketParseAddress("::1", 7000, a));
    EXPECT_EQ(a.family, 6);
    const std::array<uint8_t, 16> loop6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(a.bytes, loop6);
    EXPECT_EQ(a.port, 7000);
    EXPECT_EQ(a.scopeId, 0u);
    EXPECT_EQ(socketAddressText(a), "::1");

    ASSERT_TRUE(socketParseAddress("192.168.7.9", 53, a));
    EXPECT_EQ(a.family, 4);
    EXPECT_EQ(a.bytes[0], 192);
    EXPECT_EQ(a.bytes[3], 9);
    EXPECT_EQ(a.bytes[4], 0);
    EXPECT_EQ(socketAddressText(a), "192.168.7.9");

    ASSERT_TRUE(socketParseAddress("fe80::2%1", 1, a));
    EXPECT_EQ(a.scopeId, 1u);
    EXPECT_EQ(socketAddressText(a), "fe80::2");

    for (const char* bad : {"localhost", "", "::g", "example.org", "1.2.3.4.5"})
        EXPECT_FALSE(socketParseAddress(bad, 1, a)) << bad;
    EXPECT_EQ(socketAddressText(SocketAddress{}), "");

    std::string text;
    bool v6 = true;
    ASSERT_TRUE(socketResolveUdpAddress("127.0.0.1", 9, text, v6));
    EXPECT_EQ(text, "127.0.0.1");
    EXPECT_FALSE(v6);
}

TEST(SocketAddresses, ThisMachine)
{
    const std::vector<std::string> mine = socketLocalAddresses();
    EXPECT_NE(std::find(mine.begin(), mine.end(), "127.0.0.1"), mine.end());
    EXPECT_TRUE(socketOwnsAddress("127.0.0.1"));
    EXPECT_FALSE(socketOwnsAddress(""));
    EXPECT_FALSE(socketOwnsAddress("not an address"));
    EXPECT_FALSE(socketOwnsAddress("192.0.2.77"));
}

// Every function given the handle -1 fails at once.
TEST(SocketHandles, MinusOneFailsEverywhere)
{
    uint8_t buffer[4] = {};
    size_t n = 9;
    int out = 5;
    std::string host = "x";
    uint16_t port = 1;
    SocketAddress address;
    socketParseAddress("127.0.0.1", 9, address);
    EXPECT_FALSE(socketSetNonBlocking(-1, true));
    EXPECT_FALSE(socketSetNoDelay(-1, true));
    EXPECT_FALSE(socketSetReuseAddr(-1, true));
    EXPECT_FALSE(socketBindListen(-1, 0, 1));
    EXPECT_EQ(socketBoundPort(-1), 0);
    EXPECT_EQ(socketAccept(-1, out), SocketStatus::Failed);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(socketConnect(-1, "127.0.0.1", 1), SocketStatus::Failed);
    EXPECT_EQ(socketConnectPoll(-1), SocketStatus::Failed);
    EXPECT_EQ(socketSend(-1, buffer, 0, n), SocketStatus::Failed);
    EXPECT_EQ(socketRecv(-1, buffer, 4, n), SocketStatus::Failed);
    const ByteSpan outgoing{buffer, 4};
    const MutableByteSpan incoming{buffer, 4};
    EXPECT_EQ(socketSendParts(-1, &outgoing, 1, n), SocketStatus::Failed);
    EXPECT_EQ(socketRecvParts(-1, &incoming, 1, n), SocketStatus::Failed);
    EXPECT_FALSE(socketWaitReadable(-1, 0));
    EXPECT_FALSE(socketBindUdp(-1, 0));
    EXPECT_FALSE(socketBindUdpTo(-1, "127.0.0.1", 0));
    EXPECT_FALSE(socketBindUdp6To(-1, "::1", 0));
    EXPECT_FALSE(socketBindUdpShared(-1, 0));
    EXPECT_FALSE(socketSetBufferSizes(-1, 1, 1));
    EXPECT_FALSE(socketSetBroadcast(-1, true));
    EXPECT_FALSE(socketJoinMulticastGroup(-1, "239.255.42.99", ""));
    EXPECT_FALSE(socketSetMulticastInterface(-1, "127.0.0.1"));
    EXPECT_FALSE(socketSetMulticastTtl(-1, 1));
    EXPECT_EQ(socketSendTo(-1, buffer, 1, "127.0.0.1", 9, n), SocketStatus::Failed);
    EXPECT_EQ(socketSendTo(-1, buffer, 1, address, n), SocketStatus::Failed);
    EXPECT_EQ(socketRecvFrom(-1, buffer, 4, n, host, port), SocketStatus::Failed);
    EXPECT_EQ(socketRecvFrom(-1, buffer, 4, n, address), SocketStatus::Failed);
    socketClose(-1);
}

TEST_F(SocketTest, StreamSocketsOnLoopback)
{
    const int listener = socketCreateListenerLoopback(0, 4);
    ASSERT_GE(listener, 0);
    const uint16_t port = socketBoundPort(listener);
    ASSERT_NE(port, 0);
    EXPECT_EQ(boundAddressText(listener), "127.0.0.1");

    int accepted = 7;
    EXPECT_EQ(socketAccept(listener, accepted), SocketStatus::WouldBlock);
    EXPECT_EQ(accepted, -1);

    int client = -1;
    int count = 0;
    const SocketStatus started = socketCreateTcpConnecting("127.0.0.1", port, client, 0, &count);
    ASSERT_NE(started, SocketStatus::Failed);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(eventually([&] { return socketConnectPoll(client) == SocketStatus::Ok; }));
    EXPECT_TRUE(eventually([&] { return socketAccept(listener, accepted) == SocketStatus::Ok; }));
    ASSERT_GE(accepted, 0);

    size_t sent = 9;
    EXPECT_EQ(socketSend(client, "x", 0, sent), SocketStatus::Ok);
    EXPECT_EQ(sent, 0u);
    uint8_t buffer[8];
    size_t received = 9;
    EXPECT_EQ(socketRecv(accepted, buffer, sizeof buffer, received), SocketStatus::WouldBlock);
    EXPECT_FALSE(socketWaitReadable(accepted, 0));
    EXPECT_EQ(socketSend(client, "abc", 3, sent), SocketStatus::Ok);
    EXPECT_EQ(sent, 3u);
    EXPECT_TRUE(socketWaitReadable(accepted, 5000));
    EXPECT_EQ(socketRecv(accepted, buffer, sizeof buffer, received), SocketStatus::Ok);
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(socketRecv(accepted, buffer, 0, received), SocketStatus::Ok);
    EXPECT_EQ(received, 0u);

    socketClose(client);
    EXPECT_TRUE(eventually(
        [&] { return socketRecv(accepted, buffer, sizeof buffer, received) == SocketStatus::Closed; }));
    // A send to a closed peer fails (or is accepted once); it never raises SIGPIPE.
    for (int i = 0; i < 3; ++i)
        socketSend(accepted, "abc", 3, sent);
    socketClose(accepted);
    socketClose(listener);
}

TEST_F(SocketTest, ConnectingPastTheLastCandidateAndToAClosedPort)
{
    const int probe = socketCreateListenerLoopback(0, 1);
    ASSERT_GE(probe, 0);
    const uint16_t port = socketBoundPort(probe);
    socketClose(probe); // nothing listens there now

    CaptureSink log;
    int s = 5;
    int count = 0;
    EXPECT_EQ(socketCreateTcpConnecting("127.0.0.1", port, s, 3, &count), SocketStatus::Failed);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(log.has(KE::Log::Cat::Net, KE::LogLevel::Error,
                        "No address for 127.0.0.1:" + std::to_string(port) + " could be connected to"));

    const SocketStatus started = socketCreateTcpConnecting("127.0.0.1", port, s, 0, &count);
    if (started != SocketStatus::Failed) { // refused later rather than at once
        EXPECT_TRUE(eventually([&] { return socketConnectPoll(s) == SocketStatus::Failed; }));
        EXPECT_GE(log.count("Pending connect failed: Connection refused"), 1);
        socketClose(s);
    }
}

TEST_F(SocketTest, DualStackListenerServesBothFamilies)
{
    const int listener = socketCreateListenerDualStack(0, 4);
    ASSERT_GE(listener, 0);
    const uint16_t port = socketBoundPort(listener);
    std::vector<std::string> hosts = {"127.0.0.1"};
    if (ipv6LoopbackUsable())
        hosts.push_back("::1");
    for (const std::string& host : hosts) {
        int client = -1;
        ASSERT_NE(socketCreateTcpConnecting(host, port, client), SocketStatus::Failed) << host;
        EXPECT_TRUE(eventually([&] { return socketConnectPoll(client) == SocketStatus::Ok; })) << host;
        int accepted = -1;
        EXPECT_TRUE(eventually([&] { return socketAccept(listener, accepted) == SocketStatus::Ok; })) << host;
        socketClose(accepted);
        socketClose(client);
    }
    socketClose(listener);
}

TEST_F(SocketTest, DatagramsOnLoopback)
{
    const int a = socketCreateUdpFor(false);
    const int b = socketCreateUdp();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(socketBindUdpTo(b, "127.0.0.1", 0));
    const int unbound = socketCreateUdp();
    EXPECT_FALSE(socketBindUdpTo(unbound, "::1", 0)); // not an IPv4 text
    socketClose(unbound);
    const uint16_t portB = socketBoundPort(b);

    size_t sent = 0;
    ASSERT_EQ(socketSendTo(a, "ping", 4, "127.0.0.1", portB, sent), SocketStatus::Ok);
    EXPECT_EQ(sent, 4u);
    EXPECT_EQ(socketSendTo(a, "ping", 4, "localhost", portB, sent),
              SocketStatus::Failed); // names are not looked up
    ASSERT_TRUE(socketWaitReadable(b, 5000));
    char buffer[16];
    size_t received = 0;
    std::string host = "stale";
    uint16_t port = 0;
    ASSERT_EQ(socketRecvFrom(b, buffer, sizeof buffer, received, host, port), SocketStatus::Ok);
    EXPECT_EQ(std::string(buffer, received), "ping");
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, socketBoundPort(a));
    EXPECT_EQ(socketRecvFrom(b, buffer, sizeof buffer, received, host, port), SocketStatus::WouldBlock);
    EXPECT_EQ(host, "");

    SocketAddress to;
    ASSERT_TRUE(socketParseAddress("127.0.0.1", socketBoundPort(a), to));
    ASSERT_EQ(socketSendTo(b, "pong!", 5, to, sent), SocketStatus::Ok);
    ASSERT_TRUE(socketWaitReadable(a, 5000));
    SocketAddress from;
    ASSERT_EQ(socketRecvFrom(a, buffer, sizeof buffer, received, from), SocketStatus::Ok);
    EXPECT_EQ(received, 5u);
    EXPECT_EQ(from.family, 4);
    EXPECT_EQ(from.port, portB);
    EXPECT_EQ(socketSendTo(b, "x", 1, SocketAddress{}, sent), SocketStatus::Failed);
    socketClose(a);
    socketClose(b);
}

// Loopback-only mode: every bind without an explicit address takes the
// loopback address, and the notice is logged once.
TEST_F(SocketTest, LoopbackOnlyModeBindsLoopback)
{
    ke::test::ScopedEnv env("KE_NET_LOOPBACK_ONLY", "1");
    CaptureSink log;
    ASSERT_TRUE(socketLoopbackOnly());
    EXPECT_TRUE(socketLoopbackOnly());
    EXPECT_EQ(
        log.count(KE::Log::Cat::Net, KE::LogLevel::Info, "KE_NET_LOOPBACK_ONLY=1: sockets bind the loopback"),
        1);

    const int listener = socketCreateListenerDualStack(0, 4);
    ASSERT_GE(listener, 0);
    EXPECT_EQ(boundAddressText(listener), "127.0.0.1");
    EXPECT_EQ(log.count("IPv6"), 0);
    EXPECT_EQ(log.count("dual-stack"), 0);
    socketClose(listener);

    const int tcp = socketCreateTcp();
    ASSERT_TRUE(socketBindListen(tcp, 0, 1));
    EXPECT_EQ(boundAddressText(tcp), "127.0.0.1");
    socketClose(tcp);

    const int udp = socketCreateUdpDualStack(0);
    EXPECT_EQ(boundAddressText(udp), "127.0.0.1");
    socketClose(udp);
    const int udp4 = socketCreateUdpFor(false);
    EXPECT_EQ(boundAddressText(udp4), "127.0.0.1");
    socketClose(udp4);
    if (ipv6LoopbackUsable()) {
        const int udp6 = socketCreateUdpFor(true);
        EXPECT_EQ(boundAddressText(udp6), "::1");
        socketClose(udp6);
    }
    const int shared = socketCreateUdp();
    ASSERT_TRUE(socketBindUdpShared(shared, 0));
    EXPECT_EQ(boundAddressText(shared), "127.0.0.1");

    // An unbound socket is bound to loopback before its first send.
    const int unbound = socketCreateUdp();
    size_t sent = 0;
    ASSERT_EQ(socketSendTo(unbound, "x", 1, "127.0.0.1", socketBoundPort(shared), sent), SocketStatus::Ok);
    EXPECT_EQ(boundAddressText(unbound), "127.0.0.1");
    socketClose(unbound);
    socketClose(shared);
    EXPECT_EQ(log.count("KE_NET_LOOPBACK_ONLY"), 1);
}

// Only the exact text "1" switches the mode on. The value is read once per
// process, so each value is tried in a child process of its own.
TEST(SocketLoopbackOnly, OtherValuesChangeNothing)
{
    for (const char* value : {"true", "0", "11", "", "1 "}) {
        const int status = ke::test::runInChild([&] {
            setenv("KE_NET_LOOPBACK_ONLY", value, 1);
            const int listener = socketCreateListenerDualStack(0, 1);
            const bool anyAddress = boundAddressText(listener) != "127.0.0.1";
            _exit(!socketLoopbackOnly() && anyAddress ? 0 : 1);
        });
        EXPECT_TRUE(ke::test::exitedCleanly(status)) << "'" << value << "'";
    }
}

// In a fresh network namespace only a downed loopback interface exists: no
// route, no gateway, no global address. Nothing can leave the machine: the
// queries run only once the child is inside a namespace of its own.
TEST(SocketMachineAddresses, PrivateNetworkNamespaceHasNoRoutes)
{
    const int status = ke::test::runInChild([] {
        if (!enterPrivateNetworkNamespace())
            _exit(77);
        KE::Log::setConsoleEnabled(false);
        CaptureSink log;
        if (!socketDefaultGateway().empty())
            _exit(2);
        if (log.count(KE::Log::Cat::Net, KE::LogLevel::Warning, "No default gateway in the routing table") !=
            1)
            _exit(3);
        if (!socketDefaultGatewayIPv6().empty())
            _exit(4);
        if (socketLocalNetworkBlocked())
            _exit(5);
        if (!socketLocalAddress().empty())
            _exit(6);
        if (log.count(KE::Log::Cat::Net, KE::LogLevel::Warning,
                      "Cannot determine the local address: no route to the internet") != 1)
            _exit(7);
        if (!socketGlobalIPv6Address().empty())
            _exit(8);
        _exit(0);
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private network namespace can be made here";
    EXPECT_TRUE(ke::test::exitedCleanly(status)) << "child step " << WEXITSTATUS(status);
}
