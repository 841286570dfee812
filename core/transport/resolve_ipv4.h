#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// The first IPv4 address of a host name or address text, in dotted form ("%d.%d.%d.%d"), or
// nothing when it has none. A name may need the system's resolver, and so the network.
std::optional<std::string> ResolveIPv4(const std::string& host);

} // namespace tarnwick
