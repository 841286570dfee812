#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Whether the host text is an IPv6 address ("2001:db8::7", no brackets, no zone).
bool IsIPv6Address(std::string_view host);

// The usual text form of an IPv6 address (lower case, the longest run of zeros shortened), so
// that two spellings of one address make one record; any other host comes back unchanged.
std::string CanonicalHost(std::string_view host);

// "host:port", with the host in brackets when it is an IPv6 address: "[2001:db8::7]:27960".
std::string JoinHostPort(std::string_view host, std::uint16_t port);

// A server address as typed, imported or given on the command line, split into its host and
// port text: "host", "host:port", "[2001:db8::7]", "[2001:db8::7]:27960" or a bare IPv6
// address (which cannot carry a port). Nothing for brackets around anything but an IPv6
// address, unbalanced brackets, or text behind "]" other than ":port". The port text is not
// checked here.
struct HostPortText {
    std::string_view host;
    std::optional<std::string_view> port; // the text after the port's ":" when there is one
};
std::optional<HostPortText> SplitHostPort(std::string_view text);

} // namespace tarnwick
