#pragma once
// Helpers shared by the socket layer's source files.

#include "Net/Socket.h"

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace KE::Net::detail {

// The IPv4 any address, or 127.0.0.1 in loopback-only mode.
sockaddr_in ipv4BindAddress(uint16_t port);
sockaddr_in ipv4Loopback(uint16_t port);
sockaddr_in6 ipv6Any(uint16_t port);
sockaddr_in6 ipv6Loopback(uint16_t port);

// Clears IPV6_V6ONLY and reads it back; false when it stays set or cannot be read.
bool clearV6Only(int socket);

// Status of a failed send/recv/accept from errno.
SocketStatus statusFromErrno(int error);

// Converts a system socket address to a SocketAddress; family 0 for others.
SocketAddress fromSockaddr(const sockaddr* address);
// Fills `storage` from a SocketAddress; returns the length or 0 for a bad family.
socklen_t toSockaddr(const SocketAddress& address, sockaddr_storage& storage);

} // namespace KE::Net::detail
