#pragma once
// Free functions over the system's BSD sockets (IPv4 and IPv6). Every socket
// made here is non-blocking and close-on-exec. Results say what the caller
// must do next; nothing throws, and the only state is two values computed
// once per process (layer set-up and loopback-only mode), so every function
// may be called from any thread. A socket is an int handle; -1 means none and
// every function given -1 answers false, Failed, 0 or -1 without a system call.

#include "Net/ByteSpan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KE::Net {

enum class SocketStatus : int {
    Ok = 0,         // done; for a connect, connected
    WouldBlock = 1, // nothing to do now; for a connect, still in progress
    Closed = 2,     // the peer closed the stream
    Failed = 3
};

struct SocketAddress {
    uint8_t family = 0;              // 4, 6, or 0 for none
    std::array<uint8_t, 16> bytes{}; // network order; IPv4 takes the first 4
    uint16_t port = 0;               // host order
    uint32_t scopeId = 0;            // interface index of a link-local IPv6 address
};

// Addresses the route-finding queries connect a datagram socket to. Nothing is
// ever sent to them: the connect only makes the system choose a route and a
// source address. Both are documentation addresses outside every private and
// local range, so the system reaches them through its default route.
inline constexpr const char* kRouteProbeIPv4 = "192.0.2.1";
inline constexpr const char* kRouteProbeIPv6 = "2001:db8::1";

// Process set-up
bool socketSystemInit();
// KE_NET_LOOPBACK_ONLY is exactly "1": binds without an explicit address use
// the loopback address. Read once per process.
bool socketLoopbackOnly();
std::string socketErrorText();

// Stream sockets
int socketCreateTcp();
bool socketSetNonBlocking(int socket, bool on);
bool socketSetNoDelay(int socket, bool on);
bool socketSetReuseAddr(int socket, bool on);
void socketClose(int socket);
bool socketBindListen(int socket, uint16_t port, int backlog);
uint16_t socketBoundPort(int socket);
SocketStatus socketAccept(int listener, int& outSocket);
SocketStatus socketConnect(int socket, const std::string& host, uint16_t port);
// Resolves host and port for TCP (any family) and starts a non-blocking
// connect from candidate `firstCandidate` on. `candidateCount`, when given,
// receives the number of resolved candidates; a caller that wants the next
// address after a later failure calls again with the next index.
SocketStatus socketCreateTcpConnecting(const std::string& host, uint16_t port, int& outSocket,
                                       int firstCandidate = 0, int* candidateCount = nullptr);
SocketStatus socketConnectPoll(int socket);
int socketCreateListenerDualStack(uint16_t port, int backlog);
int socketCreateListenerLoopback(uint16_t port, int backlog);
SocketStatus socketSend(int socket, const void* bytes, size_t length, size_t& sent);
// The most parts one gathered send or scattered receive takes; more fail
// without a system call.
inline constexpr size_t kMaxSocketParts = 64;
// One send of the parts laid end to end, taken from where they lie (a
// gathered write); `sent` counts across the parts.
SocketStatus socketSendParts(int socket, const ByteSpan* parts, size_t count, size_t& sent);
SocketStatus socketRecv(int socket, void* buffer, size_t size, size_t& received);
// One receive that fills the parts in order (a scattered read); `received`
// counts across them.
SocketStatus socketRecvParts(int socket, const MutableByteSpan* parts, size_t count, size_t& received);
bool socketWaitReadable(int socket, int milliseconds);

// Datagram sockets
int socketCreateUdp();
int socketCreateUdp6();
int socketCreateUdpDualStack(uint16_t port);
int socketCreateUdpFor(bool ipv6);
bool socketBindUdp(int socket, uint16_t port);
bool socketBindUdpTo(int socket, const std::string& ipv4, uint16_t port);
bool socketBindUdp6To(int socket, const std::string& ipv6, uint16_t port);
bool socketBindUdpShared(int socket, uint16_t port);
bool socketSetBufferSizes(int socket, int receiveBytes, int sendBytes);
bool socketSetBroadcast(int socket, bool on);
bool socketJoinMulticastGroup(int socket, const std::string& group, const std::string& interfaceAddress);
bool socketSetMulticastInterface(int socket, const std::string& interfaceAddress);
bool socketSetMulticastTtl(int socket, int ttl);
SocketStatus socketSendTo(int socket, const void* bytes, size_t length, const std::string& host,
                          uint16_t port, size_t& sent);
SocketStatus socketSendTo(int socket, const void* bytes, size_t length, const SocketAddress& address,
                          size_t& sent);
SocketStatus socketRecvFrom(int socket, void* buffer, size_t size, size_t& received, std::string& host,
                            uint16_t& port);
SocketStatus socketRecvFrom(int socket, void* buffer, size_t size, size_t& received, SocketAddress& from);
bool socketParseAddress(const std::string& text, uint16_t port, SocketAddress& out);
std::string socketAddressText(const SocketAddress& address);
bool socketResolveUdpAddress(const std::string& host, uint16_t port, std::string& outText, bool& outIsIPv6);

// Addresses of this machine
std::string socketLocalAddress(const char* probe = kRouteProbeIPv4);
std::vector<std::string> socketLocalAddresses();
bool socketOwnsAddress(const std::string& text);
std::string socketGlobalIPv6Address(const char* probe = kRouteProbeIPv6);
std::string socketDefaultGateway();
std::string socketDefaultGatewayIPv6();
bool socketLocalNetworkBlocked();

namespace detail {

// The system's message for an error code, a blank and the code in parentheses.
std::string errText(int code);
// What a connect's pending error (SO_ERROR) means: none or EISCONN is Ok.
SocketStatus pendingConnectStatus(int error);

// The routing tables and address flags as the kernel shows them under /proc.
// The parsers take the file text, so they can be fed fixtures.

// /proc/net/route: the gateway of the first default route that is up and has
// a gateway, as text; empty when there is none.
std::string parseDefaultGatewayIPv4(const std::string& procNetRoute);
// /proc/net/ipv6_route: the same for IPv6; a link-local gateway gets "%" and
// its interface name appended.
std::string parseDefaultGatewayIPv6(const std::string& procIpv6Route);

// One line of /proc/net/if_inet6.
struct IfInet6Entry {
    std::array<uint8_t, 16> bytes{};
    uint32_t index = 0;
    uint32_t flags = 0; // IFA_F_* bits
    std::string name;
};
std::vector<IfInet6Entry> parseIfInet6(const std::string& procIfInet6);

// Temporary, duplicate (failed address detection), deprecated or tentative.
bool ipv6AddressUnstable(uint32_t ifaFlags);

struct IPv6Candidate {
    std::array<uint8_t, 16> bytes{};
    std::string interfaceName;
};
// The first candidate whose flags are unknown (no table, or no row for it) or
// carry none of the unstable marks, as text; empty when every one is unstable.
std::string chooseStableIPv6(const std::vector<IPv6Candidate>& candidates,
                             const std::vector<IfInet6Entry>* table);

} // namespace detail

} // namespace KE::Net
