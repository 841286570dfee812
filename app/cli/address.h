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

// "host:port" with a non-empty host without blanks and a port from 1 to 65535.
std::optional<Address> ParseAddress(std::string_view text);

} // namespace tarnwick::cli
