#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The lines of an imported text that name a server well: "host:port", with blanks and control
// bytes around it allowed, a host of up to 253 letters, digits, ".", "-" and "_", and a port of
// 1 to 65535 in decimal digits. They come back joined with "\n"; every other line is left out, so
// an import never adds a record at port 0, at a wrapped port or under a text that names no host.
std::string WellFormedAddressLines(std::string_view text);

} // namespace tarnwick
