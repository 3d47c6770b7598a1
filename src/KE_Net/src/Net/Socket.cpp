#include "Diagnostics/Log.h"
#include "Net/SocketInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace KE::Net {

namespace {

constexpr const char* kDash = "\xE2\x80\x94";

int newSocket(int family, int type)
{
    if (!socketSystemInit())
        return -1;
    return ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool setIntOption(int socket, int level, int name, int value)
{
    if (socket < 0)
        return false;
    return ::setsockopt(socket, level, name, &value, sizeof value) == 0;
}

// A TCP socket of the family with TCP_NODELAY on; -1 on failure.
int newTcpSocket(int family)
{
    const int s = newSocket(family, SOCK_STREAM);
    if (s < 0)
        return -1;
    if (!socketSetNoDelay(s, true)) {
        ::close(s);
        return -1;
    }
    return s;
}

bool bindAndListen(int socket, const sockaddr* address, socklen_t length, int backlog)
{
    return ::bind(socket, address, length) == 0 && ::listen(socket, backlog) == 0;
}

SocketStatus connectStatus(int result)
{
    if (result == 0)
        return SocketStatus::Ok;
    if (errno == EINPROGRESS || errno == EALREADY || errno == EAGAIN || errno == EINTR)
        return SocketStatus::WouldBlock;
    return SocketStatus::Failed;
}

} // namespace

namespace detail {

std::string errText(int code)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return std::string(text ? text : "Unknown error") + " (" + std::to_string(code) + ")";
}

SocketStatus statusFromErrno(int error)
{
    return (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) ? SocketStatus::WouldBlock
                                                                       : SocketStatus::Failed;
}

SocketStatus pendingConnectStatus(int error)
{
    if (error == 0 || error == EISCONN)
        return SocketStatus::Ok;
    KE_LOG(Net, Warning, "Pending connect failed: %s", errText(error).c_str());
    return SocketStatus::Failed;
}

sockaddr_in ipv4Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

sockaddr_in ipv4BindAddress(uint16_t port)
{
    sockaddr_in a = ipv4Loopback(port);
    if (!socketLoopbackOnly())
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    return a;
}

sockaddr_in6 ipv6Any(uint16_t port)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    a.sin6_addr = in6addr_any;
    return a;
}

sockaddr_in6 ipv6Loopback(uint16_t port)
{
    sockaddr_in6 a = ipv6Any(port);
    a.sin6_addr = in6addr_loopback;
    return a;
}

bool clearV6Only(int socket)
{
    int off = 0;
    if (::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)
        return false;
    int value = 1;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &value, &length) != 0)
        return false;
    return value == 0;
}

} // namespace detail

bool socketSystemInit()
{
    // Nothing to set up here: send uses MSG_NOSIGNAL, so a closed peer never
    // raises SIGPIPE. The once-only shape is kept for callers that rely on it.
    static const bool usable = true;
    return usable;
}

bool socketLoopbackOnly()
{
    static const bool on = [] {
        const char* value = std::getenv("KE_NET_LOOPBACK_ONLY");
        const bool enabled = value && std::strcmp(value, "1") == 0;
        if (enabled)
            KE_LOG(Net, Info,
                   "KE_NET_LOOPBACK_ONLY=1: sockets bind the loopback address instead of every interface %s "
                   "nothing here is reachable from the network",
                   kDash);
        return enabled;
    }();
    return on;
}

std::string socketErrorText()
{
    return detail::errText(errno);
}

int socketCreateTcp()
{
    return newTcpSocket(AF_INET);
}

bool socketSetNonBlocking(int socket, bool on)
{
    if (socket < 0)
        return false;
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || ::fcntl(socket, F_SETFL, wanted) == 0;
}

bool socketSetNoDelay(int socket, bool on)
{
    return setIntOption(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

bool socketSetReuseAddr(int socket, bool on)
{
    return setIntOption(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

void socketClose(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

bool socketBindListen(int socket, uint16_t port, int backlog)
{
    if (socket < 0 || !socketSetReuseAddr(socket, true))
        return false;
    const sockaddr_in address = detail::ipv4BindAddress(port);
    return bindAndListen(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address, backlog);
}

uint16_t socketBoundPort(int socket)
{
    if (socket < 0)
        return 0;
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    if (storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return 0;
}

SocketStatus socketAccept(int listener, int& outSocket)
{
    outSocket = -1;
    if (listener < 0)
        return SocketStatus::Failed;
    const int s = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0)
        return detail::statusFromErrno(errno);
    if (!socketSetNoDelay(s, true)) {
        ::close(s);
        return SocketStatus::Failed;
    }
    outSocket = s;
    return SocketStatus::Ok;
}

SocketStatus socketConnect(int socket, const std::string& host, uint16_t port)
{
    if (socket < 0 || !socketSystemInit())
        return SocketStatus::Failed;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &results);
    if (rc != 0 || !results) {
        KE_LOG(Net, Error, "Cannot resolve %s:%u %s %s", host.c_str(), static_cast<unsigned>(port), kDash,
               rc != 0 ? ::gai_strerror(rc) : "no address");
        if (results)
            ::freeaddrinfo(results);
        return SocketStatus::Failed;
    }
    const SocketStatus status = connectStatus(::connect(socket, results->ai_addr, results->ai_addrlen));
    ::freeaddrinfo(results);
    return status;
}

SocketStatus socketCreateTcpConnecting(const std::string& host, uint16_t port, int& outSocket,
                                       int firstCandidate, int* candidateCount)
{
    outSocket = -1;
    if (candidateCount)
        *candidateCount = 0;
    if (!socketSystemInit())
        return SocketStatus::Failed;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || !results) {
        if (results)
            ::freeaddrinfo(results);
        return SocketStatus::Failed;
    }
    int count = 0;
    for (const addrinfo* a = results; a; a = a->ai_next)
        ++count;
    if (candidateCount)
        *candidateCount = count;

    int index = 0;
    for (const addrinfo* a = results; a; a = a->ai_next, ++index) {
        if (index < firstCandidate)
            continue;
        const int s = newTcpSocket(a->ai_family);
        if (s < 0)
            continue;
        const int rc = ::connect(s, a->ai_addr, a->ai_addrlen);
        const int error = errno;
        if (rc == 0 || error == EAGAIN || error == EINPROGRESS || error == EALREADY) {
            ::freeaddrinfo(results);
            outSocket = s;
            return rc == 0 ? SocketStatus::Ok : SocketStatus::WouldBlock;
        }
        KE_LOG(Net, Debug, "Connect candidate for %s (family %d) failed: %s", host.c_str(), a->ai_family,
               detail::errText(error).c_str());
        ::close(s);
    }
    ::freeaddrinfo(results);
    KE_LOG(Net, Error, "No address for %s:%u could be connected to", host.c_str(),
           static_cast<unsigned>(port));
    return SocketStatus::Failed;
}

SocketStatus socketConnectPoll(int socket)
{
    if (socket < 0)
        return SocketStatus::Failed;
    pollfd entry{};
    entry.fd = socket;
    entry.events = POLLOUT;
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0)
        return errno == EINTR ? SocketStatus::WouldBlock : SocketStatus::Failed;
    if (ready == 0 || (entry.revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
        return SocketStatus::WouldBlock;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return SocketStatus::Failed;
    return detail::pendingConnectStatus(error);
}

int socketCreateListenerDualStack(uint16_t port, int backlog)
{
    if (!socketLoopbackOnly()) {
        const int s = newSocket(AF_INET6, SOCK_STREAM);
        if (s < 0) {
            KE_LOG(Net, Warning, "No IPv6 stack available %s listening on IPv4 only", kDash);
        } else if (!detail::clearV6Only(s)) {
            KE_LOG(
                Net, Warning,
                "This system will not let one socket serve both IP families (IPV6_V6ONLY could not be "
                "cleared) %s listening on IPv4 only. A dual-stack listener here would have accepted no IPv4 "
                "peer at all, and their connections would have timed out with nothing to say why.",
                kDash);
            ::close(s);
        } else {
            const sockaddr_in6 address = detail::ipv6Any(port);
            if (socketSetNoDelay(s, true) && socketSetReuseAddr(s, true) &&
                bindAndListen(s, reinterpret_cast<const sockaddr*>(&address), sizeof address, backlog)) {
                KE_LOG(Net, Info, "Listener is dual-stack (one IPv6 socket serving both families) on port %u",
                       static_cast<unsigned>(socketBoundPort(s)));
                return s;
            }
            KE_LOG(Net, Warning, "IPv6 listener on port %u failed (%s) %s falling back to IPv4 only",
                   static_cast<unsigned>(port), socketErrorText().c_str(), kDash);
            ::close(s);
        }
    }
    const int s = socketCreateTcp();
    if (s < 0) {
        KE_LOG(Net, Error, "Could not create an IPv4 listening socket");
        return -1;
    }
    if (!socketBindListen(s, port, backlog)) {
        KE_LOG(Net, Error, "Could not bind/listen on port %u %s %s", static_cast<unsigned>(port), kDash,
               socketErrorText().c_str());
        ::close(s);
        return -1;
    }
    return s;
}

int socketCreateListenerLoopback(uint16_t port, int backlog)
{
    const int s = socketCreateTcp();
    if (s < 0) {
        KE_LOG(Net, Error, "Could not create a loopback listening socket");
        return -1;
    }
    const sockaddr_in address = detail::ipv4Loopback(port);
    if (!socketSetReuseAddr(s, true) ||
        !bindAndListen(s, reinterpret_cast<const sockaddr*>(&address), sizeof address, backlog)) {
        KE_LOG(Net, Error, "Could not bind/listen on 127.0.0.1:%u %s %s", static_cast<unsigned>(port), kDash,
               socketErrorText().c_str());
        ::close(s);
        return -1;
    }
    KE_LOG(Net, Info, "Listening on 127.0.0.1:%u (loopback only)", static_cast<unsigned>(socketBoundPort(s)));
    return s;
}

SocketStatus socketSend(int socket, const void* bytes, size_t length, size_t& sent)
{
    sent = 0;
    if (socket < 0)
        return SocketStatus::Failed;
    if (length == 0)
        return SocketStatus::Ok;
    const ssize_t n = ::send(socket, bytes, length, MSG_NOSIGNAL);
    if (n < 0)
        return detail::statusFromErrno(errno);
    sent = static_cast<size_t>(n);
    return SocketStatus::Ok;
}

SocketStatus socketSendParts(int socket, const ByteSpan* parts, size_t count, size_t& sent)
{
    sent = 0;
    if (socket < 0 || count > kMaxSocketParts)
        return SocketStatus::Failed;
    iovec vectors[kMaxSocketParts];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
        if (parts[i].size > 0)
            vectors[used++] = iovec{const_cast<uint8_t*>(parts[i].data), parts[i].size};
    if (used == 0)
        return SocketStatus::Ok;
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = used;
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n < 0)
        return detail::statusFromErrno(errno);
    sent = static_cast<size_t>(n);
    return SocketStatus::Ok;
}

SocketStatus socketRecv(int socket, void* buffer, size_t size, size_t& received)
{
    received = 0;
    if (socket < 0)
        return SocketStatus::Failed;
    if (size == 0)
        return SocketStatus::Ok;
    const ssize_t n = ::recv(socket, buffer, size, 0);
    if (n < 0)
        return detail::statusFromErrno(errno);
    if (n == 0)
        return SocketStatus::Closed;
    received = static_cast<size_t>(n);
    return SocketStatus::Ok;
}

SocketStatus socketRecvParts(int socket, const MutableByteSpan* parts, size_t count, size_t& received)
{
    received = 0;
    if (socket < 0 || count > kMaxSocketParts)
        return SocketStatus::Failed;
    iovec vectors[kMaxSocketParts];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
        if (parts[i].size > 0)
            vectors[used++] = iovec{parts[i].data, parts[i].size};
    if (used == 0)
        return SocketStatus::Ok;
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = used;
    const ssize_t n = ::recvmsg(socket, &message, 0);
    if (n < 0)
        return detail::statusFromErrno(errno);
    if (n == 0)
        return SocketStatus::Closed;
    received = static_cast<size_t>(n);
    return SocketStatus::Ok;
}

bool socketWaitReadable(int socket, int milliseconds)
{
    if (socket < 0)
        return false;
    pollfd entry{};
    entry.fd = socket;
    entry.events = POLLIN;
    const int ready = ::poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds);
    return ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

} // namespace KE::Net
