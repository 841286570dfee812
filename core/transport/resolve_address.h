#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// The address of a host name or address text in its usual text form: the first IPv4 address
// ("%d.%d.%d.%d") when it has one, else the first IPv6 address ("2001:db8::7"); nothing when
// it has neither. A name may need the system's resolver, and so the network.
std::optional<std::string> ResolveAddress(const std::string& host);

} // namespace tarnwick
