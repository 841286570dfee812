#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A host as a typed or imported address may name it: up to 253 letters, digits, ".", "-" and
// "_"; one of digits and dots alone is an IPv4 address, four numbers of 0 to 255.
bool IsWellFormedHost(std::string_view host);
// A port of 1 to 65535 in decimal digits (at most five).
bool IsWellFormedPort(std::string_view text);

// The lines of an imported text that name a server well: "host:port" or "[IPv6 address]:port",
// with blanks and control
// bytes around it allowed, a well-formed host and port. They come back joined with "\n"; every
// other line is left out, so an import never adds a record at port 0, at a wrapped port or under a
// text that names no host.
std::string WellFormedAddressLines(std::string_view text);

} // namespace tarnwick
