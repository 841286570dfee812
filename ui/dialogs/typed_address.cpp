#include "ui/dialogs/typed_address.h"

#include "core/servers/info_map.h"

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

} // namespace

TypedAddress ReadTypedAddress(std::string_view text) {
    TypedAddress typed;
    const std::size_t colon = text.find(':');
    typed.host = std::string(TrimBlanks(text.substr(0, colon)));
    if (colon != std::string_view::npos) {
        // Saturated, so a long run of digits is out of range rather than wrapped round.
        const int port = ParseLeadingInt(text.substr(colon + 1));
        typed.portOutOfRange = port < 0 || port > 65535;
        typed.port = typed.portOutOfRange ? 0 : port;
    }
    return typed;
}

} // namespace tarnwick::ui
