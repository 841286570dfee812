/*
 * Turns a game's probe and a list of address words into the endpoints that a local network search
 * sends to. SplitLanAddresses makes the words from the setting, and LanTargetsFor resolves them
 * or, when there are none, asks the system for its interfaces. Addresses are built without regard
 * to a port, then AtPort makes a copy for each port and AddOnce drops repeats. No state is kept
 * between calls.
 */
#include "core/lan/lan_targets.h"

#include "core/transport/address_text.h"

#include <algorithm>
#include <charconv>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace tarnwick {

namespace {

// Linear search, so the first occurrence keeps its place and the order of sending follows the
// order of discovery.
void AddOnce(std::vector<SocketAddress>& addresses, const SocketAddress& address) {
    const bool known =
        std::any_of(addresses.begin(), addresses.end(),
                    [&](const SocketAddress& other) { return SameEndpoint(other, address); });
    if (!known) {
        addresses.push_back(address);
    }
}

// The address at a port: an IPv4 or IPv6 socket address with its port set.
SocketAddress AtPort(const SocketAddress& address, std::uint16_t port) {
    if (std::optional<sockaddr_in> ipv4 = address.IPv4()) {
        ipv4->sin_port = htons(port);
        return SocketAddress(reinterpret_cast<const sockaddr*>(&*ipv4), sizeof *ipv4);
    }
    std::optional<sockaddr_in6> ipv6 = address.IPv6();
    ipv6->sin6_port = htons(port);
    return SocketAddress(reinterpret_cast<const sockaddr*>(&*ipv6), sizeof *ipv6);
}

// Every interface's broadcast address and, for IPv6, the all-nodes group on each interface.
std::vector<SocketAddress> InterfaceAddresses(bool ipv6) {
    std::vector<SocketAddress> found;
    ifaddrs* list = nullptr;
    // A failed query gives an empty list, so an unnamed search then has no targets.
    if (::getifaddrs(&list) != 0) {
        return found;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // An entry may come without an address, so the null test must precede the reads of
        // sa_family below.
        if (entry->ifa_addr == nullptr || (flags & IFF_UP) == 0 || (flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        // The flag is tested before the pointer is used because some systems keep a point-to-point
        // peer's address in the same field.
        if (entry->ifa_addr->sa_family == AF_INET && (flags & IFF_BROADCAST) != 0 &&
            entry->ifa_broadaddr != nullptr && entry->ifa_broadaddr->sa_family == AF_INET) {
            AddOnce(found, SocketAddress(entry->ifa_broadaddr, sizeof(sockaddr_in)));
        } else if (ipv6 && entry->ifa_addr->sa_family == AF_INET6 && (flags & IFF_MULTICAST) != 0) {
            const unsigned index = ::if_nametoindex(entry->ifa_name);
            if (index == 0) {
                continue;
            }
            // The group is link-local, ff02::1, and is the same on every link, so the scope id has
            // to say which interface it leaves by.
            sockaddr_in6 group{};
            group.sin6_family = AF_INET6;
            group.sin6_addr.s6_addr[0] = 0xFF;
            group.sin6_addr.s6_addr[1] = 0x02;
            group.sin6_addr.s6_addr[15] = 0x01;
            group.sin6_scope_id = index;
            // An interface has an entry for each of its addresses, so its group can come up more
            // than once.
            AddOnce(found, SocketAddress(reinterpret_cast<const sockaddr*>(&group), sizeof group));
        }
    }
    ::freeifaddrs(list);
    return found;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number from 1 to 65535: "80x" stops before the end, "70000" is out
    // of range, and a sign or blank fails in from_chars.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::vector<std::string> SplitLanAddresses(std::string_view setting) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : setting) {
        // A separator ends a word only if one was begun, so "a, b" gives two words and the blank
        // after the comma adds none.
        if (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has unspecified content, so it is cleared before the next
                // word.
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    // The last word has no separator after it.
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

LanTargets LanTargetsFor(const LanProbe& probe, const std::vector<std::string>& named) {
    LanTargets targets;
    if (probe.request.empty()) {
        return targets;
    }
    if (named.empty()) {
        for (const SocketAddress& address : InterfaceAddresses(probe.ipv6)) {
            for (const std::uint16_t port : probe.ports) {
                AddOnce(targets.addresses, AtPort(address, port));
            }
        }
        return targets;
    }
    for (const std::string& word : named) {
        const std::optional<HostPortText> split = SplitHostPort(word);
        std::optional<std::uint16_t> port;
        // A port that is present but invalid leaves port empty, which the next step tells apart
        // from no port at all.
        if (split && split->port) {
            port = ParsePort(*split->port);
        }
        // Port 0 is a placeholder that AtPort replaces below.
        const std::optional<SocketAddress> address =
            split && (!split->port || port)
                ? SocketAddress::FromNumericHost(std::string(split->host), 0)
                : std::nullopt;
        // A bad word is kept for the caller and does not stop the others.
        if (!address) {
            targets.rejected.push_back(word);
            continue;
        }
        if (port) {
            AddOnce(targets.addresses, AtPort(*address, *port));
            continue;
        }
        for (const std::uint16_t usual : probe.ports) {
            AddOnce(targets.addresses, AtPort(*address, usual));
        }
    }
    return targets;
}

} // namespace tarnwick
