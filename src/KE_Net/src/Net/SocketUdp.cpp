// Datagram sockets and numeric addresses.

#include "Diagnostics/Log.h"
#include "Net/SocketInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

namespace KE::Net {

namespace {

constexpr const char* kDash = "\xE2\x80\x94";
constexpr int kUdpBufferBytes = 1048576;

int newUdpSocket(int family)
{
    if (!socketSystemInit())
        return -1;
    return ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool bindTo(int socket, const void* address, socklen_t length)
{
    return ::bind(socket, static_cast<const sockaddr*>(address), length) == 0;
}

bool bindIPv4Default(int socket, uint16_t port)
{
    const sockaddr_in address = detail::ipv4BindAddress(port);
    return bindTo(socket, &address, sizeof address);
}

// Numeric-only parse through the resolver, so IPv6 scopes ("fe80::1%2") work.
bool parseNumeric(const std::string& text, int family, sockaddr_storage& out, socklen_t& length)
{
    if (text.empty() || !socketSystemInit())
        return false;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* results = nullptr;
    if (::getaddrinfo(text.c_str(), nullptr, &hints, &results) != 0 || !results) {
        if (results)
            ::freeaddrinfo(results);
        return false;
    }
    std::memset(&out, 0, sizeof out);
    std::memcpy(&out, results->ai_addr, results->ai_addrlen);
    length = results->ai_addrlen;
    ::freeaddrinfo(results);
    return true;
}

// In loopback-only mode a socket the system has not bound yet is bound to the
// loopback address of the destination's family first, so that a send does not
// bind it to every interface.
void bindLoopbackBeforeSend(int socket, int family)
{
    if (!socketLoopbackOnly() || socketBoundPort(socket) != 0)
        return;
    if (family == AF_INET6) {
        const sockaddr_in6 address = detail::ipv6Loopback(0);
        bindTo(socket, &address, sizeof address);
    } else {
        const sockaddr_in address = detail::ipv4Loopback(0);
        bindTo(socket, &address, sizeof address);
    }
}

SocketStatus sendToAddress(int socket, const void* bytes, size_t length, const sockaddr_storage& to,
                           socklen_t toLength, size_t& sent)
{
    bindLoopbackBeforeSend(socket, to.ss_family);
    const ssize_t n =
        ::sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), toLength);
    if (n < 0)
        return detail::statusFromErrno(errno);
    sent = static_cast<size_t>(n);
    return SocketStatus::Ok;
}

} // namespace

namespace detail {

SocketAddress fromSockaddr(const sockaddr* address)
{
    SocketAddress out;
    if (!address)
        return out;
    if (address->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(address);
        out.family = 4;
        std::memcpy(out.bytes.data(), &a->sin_addr, 4);
        out.port = ntohs(a->sin_port);
    } else if (address->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(address);
        out.family = 6;
        std::memcpy(out.bytes.data(), &a->sin6_addr, 16);
        out.port = ntohs(a->sin6_port);
        out.scopeId = a->sin6_scope_id;
    }
    return out;
}

socklen_t toSockaddr(const SocketAddress& address, sockaddr_storage& storage)
{
    std::memset(&storage, 0, sizeof storage);
    if (address.family == 4) {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(address.port);
        std::memcpy(&a->sin_addr, address.bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    if (address.family == 6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(address.port);
        std::memcpy(&a->sin6_addr, address.bytes.data(), 16);
        a->sin6_scope_id = address.scopeId;
        return sizeof(sockaddr_in6);
    }
    return 0;
}

} // namespace detail

int socketCreateUdp()
{
    return newUdpSocket(AF_INET);
}

int socketCreateUdp6()
{
    return newUdpSocket(AF_INET6);
}

int socketCreateUdpDualStack(uint16_t port)
{
    if (!socketLoopbackOnly()) {
        const int s = newUdpSocket(AF_INET6);
        if (s < 0) {
            KE_LOG(Net, Warning, "No IPv6 stack available %s UDP socket is IPv4 only", kDash);
        } else if (!detail::clearV6Only(s)) {
            KE_LOG(Net, Warning,
                   "This system will not let one UDP socket serve both IP families (IPV6_V6ONLY could not be "
                   "cleared) %s binding IPv4 only.",
                   kDash);
            ::close(s);
        } else {
            const sockaddr_in6 address = detail::ipv6Any(port);
            if (bindTo(s, &address, sizeof address)) {
                socketSetBufferSizes(s, kUdpBufferBytes, kUdpBufferBytes);
                KE_LOG(Net, Info,
                       "UDP socket is dual-stack (one IPv6 socket serving both families) on port %u",
                       static_cast<unsigned>(socketBoundPort(s)));
                return s;
            }
            KE_LOG(Net, Warning, "IPv6 UDP bind on port %u failed (%s) %s falling back to IPv4 only",
                   static_cast<unsigned>(port), socketErrorText().c_str(), kDash);
            ::close(s);
        }
    }
    const int s = socketCreateUdp();
    if (s < 0) {
        KE_LOG(Net, Error, "Could not create an IPv4 UDP socket");
        return -1;
    }
    if (!bindIPv4Default(s, port)) {
        KE_LOG(Net, Error, "Could not bind UDP port %u %s %s", static_cast<unsigned>(port), kDash,
               socketErrorText().c_str());
        ::close(s);
        return -1;
    }
    socketSetBufferSizes(s, kUdpBufferBytes, kUdpBufferBytes);
    return s;
}

int socketCreateUdpFor(bool ipv6)
{
    const int s = ipv6 ? socketCreateUdp6() : socketCreateUdp();
    if (s < 0)
        return -1;
    bool bound = false;
    if (ipv6) {
        const sockaddr_in6 address = socketLoopbackOnly() ? detail::ipv6Loopback(0) : detail::ipv6Any(0);
        bound = bindTo(s, &address, sizeof address);
    } else {
        bound = bindIPv4Default(s, 0);
    }
    if (!bound) {
        KE_LOG(Net, Error, "Could not bind an ephemeral UDP port %s %s", kDash, socketErrorText().c_str());
        ::close(s);
        return -1;
    }
    socketSetBufferSizes(s, kUdpBufferBytes, kUdpBufferBytes);
    return s;
}

bool socketBindUdp(int socket, uint16_t port)
{
    return socket >= 0 && bindIPv4Default(socket, port);
}

bool socketBindUdpTo(int socket, const std::string& ipv4, uint16_t port)
{
    if (socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1)
        return false;
    return bindTo(socket, &address, sizeof address);
}

bool socketBindUdp6To(int socket, const std::string& ipv6, uint16_t port)
{
    if (socket < 0)
        return false;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (!parseNumeric(ipv6, AF_INET6, storage, length))
        return false;
    reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
    return bindTo(socket, &storage, length);
}

bool socketBindUdpShared(int socket, uint16_t port)
{
    if (socket < 0 || !socketSetReuseAddr(socket, true))
        return false;
    int on = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        return false;
    return bindIPv4Default(socket, port);
}

bool socketSetBufferSizes(int socket, int receiveBytes, int sendBytes)
{
    if (socket < 0)
        return false;
    const bool receiveOk =
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes) == 0;
    const bool sendOk = ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes) == 0;
    return receiveOk && sendOk;
}

bool socketSetBroadcast(int socket, bool on)
{
    if (socket < 0)
        return false;
    const int value = on ? 1 : 0;
    return ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

bool socketJoinMulticastGroup(int socket, const std::string& group, const std::string& interfaceAddress)
{
    if (socket < 0)
        return false;
    ip_mreq request{};
    if (::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1)
        return false;
    if (interfaceAddress.empty())
        request.imr_interface.s_addr = htonl(INADDR_ANY);
    else if (::inet_pton(AF_INET, interfaceAddress.c_str(), &request.imr_interface) != 1)
        return false;
    return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

bool socketSetMulticastInterface(int socket, const std::string& interfaceAddress)
{
    if (socket < 0)
        return false;
    in_addr address{};
    if (::inet_pton(AF_INET, interfaceAddress.c_str(), &address) != 1)
        return false;
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0;
}

bool socketSetMulticastTtl(int socket, int ttl)
{
    if (socket < 0)
        return false;
    const unsigned char value = static_cast<unsigned char>(ttl);
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) == 0;
}

SocketStatus socketSendTo(int socket, const void* bytes, size_t length, const std::string& host,
                          uint16_t port, size_t& sent)
{
    sent = 0;
    if (socket < 0)
        return SocketStatus::Failed;
    sockaddr_storage to{};
    socklen_t toLength = 0;
    if (!parseNumeric(host, AF_UNSPEC, to, toLength))
        return SocketStatus::Failed;
    if (to.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&to)->sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6*>(&to)->sin6_port = htons(port);
    return sendToAddress(socket, bytes, length, to, toLength, sent);
}

SocketStatus socketSendTo(int socket, const void* bytes, size_t length, const SocketAddress& address,
                          size_t& sent)
{
    sent = 0;
    if (socket < 0)
        return SocketStatus::Failed;
    sockaddr_storage to{};
    const socklen_t toLength = detail::toSockaddr(address, to);
    if (toLength == 0)
        return SocketStatus::Failed;
    return sendToAddress(socket, bytes, length, to, toLength, sent);
}

SocketStatus socketRecvFrom(int socket, void* buffer, size_t size, size_t& received, SocketAddress& from)
{
    received = 0;
    from = SocketAddress{};
    if (socket < 0)
        return SocketStatus::Failed;
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    const ssize_t n = ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&storage), &length);
    if (n < 0)
        return detail::statusFromErrno(errno);
    received = static_cast<size_t>(n);
    from = detail::fromSockaddr(reinterpret_cast<const sockaddr*>(&storage));
    return SocketStatus::Ok;
}

SocketStatus socketRecvFrom(int socket, void* buffer, size_t size, size_t& received, std::string& host,
                            uint16_t& port)
{
    host.clear();
    port = 0;
    SocketAddress from;
    const SocketStatus status = socketRecvFrom(socket, buffer, size, received, from);
    if (status == SocketStatus::Ok) {
        host = socketAddressText(from);
        port = from.port;
    }
    return status;
}

bool socketParseAddress(const std::string& text, uint16_t port, SocketAddress& out)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (!parseNumeric(text, AF_UNSPEC, storage, length))
        return false;
    out = detail::fromSockaddr(reinterpret_cast<const sockaddr*>(&storage));
    out.port = port;
    return out.family != 0;
}

std::string socketAddressText(const SocketAddress& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.family == 4)
        return ::inet_ntop(AF_INET, address.bytes.data(), text, sizeof text) ? text : "";
    if (address.family == 6)
        return ::inet_ntop(AF_INET6, address.bytes.data(), text, sizeof text) ? text : "";
    return {};
}

bool socketResolveUdpAddress(const std::string& host, uint16_t port, std::string& outText, bool& outIsIPv6)
{
    outText.clear();
    outIsIPv6 = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    if (!socketSystemInit() || host.empty() ||
        ::getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || !results) {
        if (results)
            ::freeaddrinfo(results);
        KE_LOG(Net, Error, "Could not resolve %s for UDP", host.c_str());
        return false;
    }
    for (const addrinfo* a = results; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        const SocketAddress address = detail::fromSockaddr(a->ai_addr);
        outText = socketAddressText(address);
        outIsIPv6 = address.family == 6;
        if (outIsIPv6 && address.scopeId != 0)
            outText += "%" + std::to_string(address.scopeId);
        break;
    }
    ::freeaddrinfo(results);
    if (outText.empty()) {
        KE_LOG(Net, Error, "Could not resolve %s for UDP", host.c_str());
        return false;
    }
    return true;
}

} // namespace KE::Net
