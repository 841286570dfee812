#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::cli {

struct Address {
    std::string host;
    std::uint16_t port = 0;
};

// "host:port" or "[IPv6 address]:port" with a non-empty host without blanks and a port from 1
// to 65535. An IPv6 host comes back in its usual text form, without brackets.
std::optional<Address> ParseAddress(std::string_view text);

} // namespace tarnwick::cli
