/*
 * Turns a host and port text into an Address, returning nothing at the first check that fails.
 */
#include "app/cli/address.h"

#include "core/transport/address_text.h"

#include <algorithm>
#include <charconv>

namespace tarnwick::cli {

std::optional<Address> ParseAddress(std::string_view text) {
    const std::optional<HostPortText> split = SplitHostPort(text);
    if (!split || split->host.empty() || !split->port) {
        return std::nullopt;
    }
    const std::string_view host = split->host;
    const std::string_view port = *split->port;
    // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
    const auto unfit = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; };
    if (std::any_of(host.begin(), host.end(), unfit)) {
        return std::nullopt;
    }
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // At most five digits reach this point, so the value is 99999 at most and the conversion
    // cannot fail.
    unsigned value = 0;
    std::from_chars(port.data(), port.data() + port.size(), value);
    if (value == 0 || value > 65535) {
        return std::nullopt;
    }
    return Address{CanonicalHost(host), static_cast<std::uint16_t>(value)};
}

} // namespace tarnwick::cli
