// Addresses of this machine: interfaces, the internet-facing source address,
// a stable global IPv6 address and the default gateways from the kernel's
// routing tables under /proc.

#include "Diagnostics/Log.h"
#include "Net/SocketInternal.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sstream>
#include <unistd.h>

namespace KE::Net {

namespace {

constexpr const char* kDash = "\xE2\x80\x94";

// Route flags as the kernel prints them (RTF_UP, RTF_GATEWAY).
constexpr uint32_t kRouteUp = 0x0001;
constexpr uint32_t kRouteGateway = 0x0002;

// Address flags of /proc/net/if_inet6 (IFA_F_TEMPORARY, IFA_F_DADFAILED,
// IFA_F_DEPRECATED, IFA_F_TENTATIVE).
constexpr uint32_t kUnstableAddressFlags = 0x01 | 0x08 | 0x20 | 0x40;

bool readProcFile(const char* path, std::string& out)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}

bool parseHexU32(const std::string& text, uint32_t& out)
{
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    out = value;
    return true;
}

// 32 hexadecimal digits, as /proc prints an IPv6 address.
bool parseHexIPv6(const std::string& text, std::array<uint8_t, 16>& out)
{
    if (text.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i) {
        uint32_t byte = 0;
        if (!parseHexU32(text.substr(i * 2, 2), byte))
            return false;
        out[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field)
        fields.push_back(field);
    return fields;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool allZero(const std::array<uint8_t, 16>& bytes)
{
    for (uint8_t b : bytes)
        if (b != 0)
            return false;
    return true;
}

std::string ipv6Text(const std::array<uint8_t, 16>& bytes)
{
    char text[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text) ? text : "";
}

bool isGlobalUnicast(const uint8_t* bytes)
{
    return (bytes[0] & 0xE0) == 0x20;
}

// The source address the system would use towards `probe` (a datagram connect
// sends nothing); empty when there is no route.
std::string routeSourceAddress(int family, const char* probe, std::string& error)
{
    SocketAddress target;
    if (!probe || !socketParseAddress(probe, 53, target) || (family == AF_INET) != (target.family == 4)) {
        error = "the probe address is not an address of this family";
        return {};
    }
    const int s = family == AF_INET ? socketCreateUdp() : socketCreateUdp6();
    if (s < 0) {
        error = socketErrorText();
        return {};
    }
    sockaddr_storage to{};
    const socklen_t toLength = detail::toSockaddr(target, to);
    std::string result;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), toLength) != 0) {
        error = socketErrorText();
    } else {
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            result = socketAddressText(detail::fromSockaddr(reinterpret_cast<const sockaddr*>(&local)));
    }
    ::close(s);
    return result;
}

} // namespace

namespace detail {

std::string parseDefaultGatewayIPv4(const std::string& procNetRoute)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT;
    // addresses are the kernel's 32-bit values in this machine's byte order.
    for (const std::string& line : splitLines(procNetRoute)) {
        const std::vector<std::string> f = splitFields(line);
        if (f.size() < 8)
            continue;
        uint32_t destination = 0, gateway = 0, flags = 0, mask = 0;
        if (!parseHexU32(f[1], destination) || !parseHexU32(f[2], gateway) || !parseHexU32(f[3], flags) ||
            !parseHexU32(f[7], mask))
            continue; // the header line, or a damaged one
        if ((flags & kRouteUp) == 0 || (flags & kRouteGateway) == 0)
            continue;
        if (destination != 0 || mask != 0 || gateway == 0)
            continue;
        in_addr address{};
        address.s_addr = gateway;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text))
            return text;
    }
    return {};
}

std::string parseDefaultGatewayIPv6(const std::string& procIpv6Route)
{
    // dest destlen src srclen nexthop metric refcnt use flags device
    for (const std::string& line : splitLines(procIpv6Route)) {
        const std::vector<std::string> f = splitFields(line);
        if (f.size() < 10)
            continue;
        std::array<uint8_t, 16> destination{}, gateway{};
        uint32_t prefix = 0, flags = 0;
        if (!parseHexIPv6(f[0], destination) || !parseHexU32(f[1], prefix) || !parseHexIPv6(f[4], gateway) ||
            !parseHexU32(f[8], flags))
            continue;
        if ((flags & kRouteUp) == 0 || (flags & kRouteGateway) == 0)
            continue;
        if (!allZero(destination) || prefix != 0 || allZero(gateway))
            continue;
        const bool linkLocal = gateway[0] == 0xFE && (gateway[1] & 0xC0) == 0x80;
        if (!linkLocal)
            return ipv6Text(gateway);
        // Some stacks carry the interface index inside a link-local address.
        const uint32_t embedded = (static_cast<uint32_t>(gateway[2]) << 8) | gateway[3];
        std::string scope = f[9];
        if (embedded != 0) {
            gateway[2] = 0;
            gateway[3] = 0;
            char name[IF_NAMESIZE] = {};
            scope = ::if_indextoname(embedded, name) ? std::string(name) : std::to_string(embedded);
        }
        return ipv6Text(gateway) + "%" + scope;
    }
    return {};
}

std::vector<IfInet6Entry> parseIfInet6(const std::string& procIfInet6)
{
    // address index prefix-length scope flags name
    std::vector<IfInet6Entry> entries;
    for (const std::string& line : splitLines(procIfInet6)) {
        const std::vector<std::string> f = splitFields(line);
        if (f.size() < 6)
            continue;
        IfInet6Entry entry;
        if (!parseHexIPv6(f[0], entry.bytes) || !parseHexU32(f[1], entry.index) ||
            !parseHexU32(f[4], entry.flags))
            continue;
        entry.name = f[5];
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ipv6AddressUnstable(uint32_t ifaFlags)
{
    return (ifaFlags & kUnstableAddressFlags) != 0;
}

std::string chooseStableIPv6(const std::vector<IPv6Candidate>& candidates,
                             const std::vector<IfInet6Entry>* table)
{
    for (const IPv6Candidate& candidate : candidates) {
        if (!table)
            return ipv6Text(candidate.bytes);
        const IfInet6Entry* row = nullptr;
        for (const IfInet6Entry& entry : *table)
            if (entry.bytes == candidate.bytes && entry.name == candidate.interfaceName) {
                row = &entry;
                break;
            }
        if (!row || !ipv6AddressUnstable(row->flags))
            return ipv6Text(candidate.bytes);
    }
    return {};
}

} // namespace detail

std::string socketLocalAddress(const char* probe)
{
    std::string error;
    const std::string address = routeSourceAddress(AF_INET, probe, error);
    if (address.empty() && !error.empty()) {
        KE_LOG(Net, Warning, "Cannot determine the local address: no route to the internet (%s)",
               error.c_str());
        return {};
    }
    KE_LOG(Net, Debug, "Local address on the internet-facing interface: %s",
           address.empty() ? "<unknown>" : address.c_str());
    return address;
}

std::vector<std::string> socketLocalAddresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_UP) == 0)
            continue;
        if (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6)
            continue;
        const std::string text = socketAddressText(detail::fromSockaddr(a->ifa_addr));
        if (!text.empty())
            out.push_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

bool socketOwnsAddress(const std::string& text)
{
    if (text.empty())
        return false;
    uint8_t wanted[16] = {};
    int family = AF_INET6;
    if (::inet_pton(AF_INET6, text.c_str(), wanted) != 1) {
        family = AF_INET;
        if (::inet_pton(AF_INET, text.c_str(), wanted) != 1)
            return false;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool owned = false;
    for (const ifaddrs* a = list; a && !owned; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_UP) == 0 || a->ifa_addr->sa_family != family)
            continue;
        if (family == AF_INET6)
            owned =
                std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, wanted, 16) == 0;
        else
            owned = std::memcmp(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, wanted, 4) == 0;
    }
    ::freeifaddrs(list);
    return owned;
}

std::string socketGlobalIPv6Address(const char* probe)
{
    std::vector<detail::IPv6Candidate> candidates;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6)
                continue;
            if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0)
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&address->sin6_addr);
            if (!isGlobalUnicast(bytes))
                continue;
            detail::IPv6Candidate candidate;
            std::memcpy(candidate.bytes.data(), bytes, 16);
            candidate.interfaceName = a->ifa_name ? a->ifa_name : "";
            candidates.push_back(std::move(candidate));
        }
        ::freeifaddrs(list);
    }
    if (!candidates.empty()) {
        std::string table;
        std::vector<detail::IfInet6Entry> entries;
        const bool haveFlags = readProcFile("/proc/net/if_inet6", table);
        if (haveFlags)
            entries = detail::parseIfInet6(table);
        const std::string stable = detail::chooseStableIPv6(candidates, haveFlags ? &entries : nullptr);
        if (!stable.empty()) {
            KE_LOG(Net, Debug, "Global IPv6 address (stable): %s", stable.c_str());
            return stable;
        }
    }
    std::string error;
    const std::string routed = routeSourceAddress(AF_INET6, probe, error);
    uint8_t bytes[16] = {};
    if (!routed.empty() && ::inet_pton(AF_INET6, routed.c_str(), bytes) == 1 && isGlobalUnicast(bytes)) {
        KE_LOG(Net, Debug, "Global IPv6 address (no stable one found, using %s)", routed.c_str());
        return routed;
    }
    return {};
}

std::string socketDefaultGateway()
{
    std::string table;
    const std::string gateway =
        readProcFile("/proc/net/route", table) ? detail::parseDefaultGatewayIPv4(table) : "";
    if (gateway.empty()) {
        KE_LOG(Net, Warning, "No default gateway in the routing table");
        return {};
    }
    KE_LOG(Net, Debug, "Default gateway: %s", gateway.c_str());
    return gateway;
}

std::string socketDefaultGatewayIPv6()
{
    std::string table;
    return readProcFile("/proc/net/ipv6_route", table) ? detail::parseDefaultGatewayIPv6(table) : "";
}

bool socketLocalNetworkBlocked()
{
    const std::string gateway = socketDefaultGateway();
    if (gateway.empty())
        return false;
    const int s = socketCreateUdp();
    const uint8_t zero = 0;
    size_t sent = 0;
    const SocketStatus status = socketSendTo(s, &zero, 1, gateway, 9, sent);
    socketClose(s);
    if (status == SocketStatus::Ok)
        return false;
    KE_LOG(
        Net, Warning,
        "Cannot send to the default gateway %s although it is the default route %s local network access is "
        "being blocked for this process, not by the network",
        gateway.c_str(), kDash);
    return true;
}

} // namespace KE::Net
