#include "ui/dialogs/typed_address.h"

#include "core/servers/info_map.h"
#include "core/transport/address_text.h"

#include <optional>

namespace tarnwick::ui {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

void ReadPort(std::string_view text, TypedAddress& typed) {
    // Saturated, so a long run of digits is out of range rather than wrapped round.
    const int port = ParseLeadingInt(text);
    typed.portOutOfRange = port < 0 || port > 65535;
    typed.port = typed.portOutOfRange ? 0 : port;
}

} // namespace

TypedAddress ReadTypedAddress(std::string_view text) {
    TypedAddress typed;
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.starts_with('[') || IsIPv6Address(trimmed)) {
        // An IPv6 address, in brackets when a port follows. Brackets around anything else are
        // handed on whole, and the look-up refuses them.
        const std::optional<HostPortText> split = SplitHostPort(trimmed);
        typed.host = std::string(split ? split->host : trimmed);
        if (split && split->port) {
            ReadPort(*split->port, typed);
        }
        return typed;
    }
    const std::size_t colon = text.find(':');
    typed.host = std::string(TrimBlanks(text.substr(0, colon)));
    if (colon != std::string_view::npos) {
        ReadPort(text.substr(colon + 1), typed);
    }
    return typed;
}

} // namespace tarnwick::ui
