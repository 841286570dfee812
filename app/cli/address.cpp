#include "app/cli/address.h"

#include <algorithm>
#include <charconv>

namespace tarnwick::cli {

std::optional<Address> ParseAddress(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    const std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    const auto unfit = [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == ':' || c == 0x7F;
    };
    if (std::any_of(host.begin(), host.end(), unfit)) {
        return std::nullopt;
    }
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    unsigned value = 0;
    std::from_chars(port.data(), port.data() + port.size(), value);
    if (value == 0 || value > 65535) {
        return std::nullopt;
    }
    return Address{std::string(host), static_cast<std::uint16_t>(value)};
}

} // namespace tarnwick::cli
