/*
 * Normalises, joins and splits the texts of server addresses. ReadIPv6 alone decides what counts
 * as an IPv6 address for IsIPv6Address, CanonicalHost and SplitHostPort, whereas JoinHostPort only
 * looks for a colon. SplitHostPort returns views into the caller's text, which must outlive them.
 */
#include "core/transport/address_text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace tarnwick {

namespace {

// A NUL inside the host is refused because inet_pton would stop there and accept the "::1" at the
// start of a longer text.
std::optional<in6_addr> ReadIPv6(std::string_view host) {
    // inet_pton wants a terminated string; the longest IPv6 text is 45 characters.
    if (host.empty() || host.size() >= INET6_ADDRSTRLEN ||
        host.find(':') == std::string_view::npos || host.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string text(host);
    in6_addr address{};
    if (::inet_pton(AF_INET6, text.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return address;
}

} // namespace

bool IsIPv6Address(std::string_view host) {
    return ReadIPv6(host).has_value();
}

std::string CanonicalHost(std::string_view host) {
    const std::optional<in6_addr> address = ReadIPv6(host);
    char text[INET6_ADDRSTRLEN] = {};
    if (!address || ::inet_ntop(AF_INET6, &*address, text, sizeof text) == nullptr) {
        return std::string(host);
    }
    return text;
}

std::string JoinHostPort(std::string_view host, std::uint16_t port) {
    std::string joined;
    // The 8 covers two brackets, the colon and a port of up to five digits.
    joined.reserve(host.size() + 8);
    if (host.find(':') != std::string_view::npos) {
        joined.push_back('[');
        joined.append(host);
        joined.push_back(']');
    } else {
        joined.append(host);
    }
    joined.push_back(':');
    joined.append(std::to_string(port));
    return joined;
}

std::optional<HostPortText> SplitHostPort(std::string_view text) {
    if (text.starts_with('[')) {
        // For "[::1]:80" close is 4, so the host is substr(1, 3), "::1", and the rest is ":80".
        // "[]" gives an empty host, which ReadIPv6 refuses.
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || !IsIPv6Address(text.substr(1, close - 1))) {
            return std::nullopt;
        }
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty()) {
            return HostPortText{text.substr(1, close - 1), std::nullopt};
        }
        if (!rest.starts_with(':')) {
            return std::nullopt;
        }
        return HostPortText{text.substr(1, close - 1), rest.substr(1)};
    }
    if (text.find(']') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto colons = std::count(text.begin(), text.end(), ':');
    if (colons > 1) {
        // Without brackets, a text of several colons is an IPv6 address or nothing.
        if (!IsIPv6Address(text)) {
            return std::nullopt;
        }
        return HostPortText{text, std::nullopt};
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return HostPortText{text, std::nullopt};
    }
    // "host:" gives an empty port text rather than none, and ":80" an empty host; neither is
    // refused here.
    return HostPortText{text.substr(0, colon), text.substr(colon + 1)};
}

} // namespace tarnwick
