/*
 * Converts a master endpoint to its field text and back. The game decides the form: GAME_ETQW uses
 * only the url, other games only host and port, and reading leaves the unused members empty or
 * zero.
 */
#include "ui/dialogs/master_address.h"

#include "core/document/import_text.h"
#include "core/transport/address_text.h"
#include "ui/text/display_text.h"

#include <QUrl>

namespace tarnwick::ui {

QString MasterAddressText(GameId game, const MasterEndpoint& endpoint) {
    if (game == GAME_ETQW) {
        return ToDisplayText(endpoint.url);
    }
    return ToDisplayText(JoinHostPort(endpoint.host, endpoint.port));
}

std::optional<MasterEndpoint> ReadMasterAddress(GameId game, const QString& text) {
    const QString typed = text.trimmed();
    if (game == GAME_ETQW) {
        const QUrl url(typed, QUrl::StrictMode);
        const bool web =
            url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        if (!url.isValid() || !web || url.host().isEmpty() || typed.contains(QLatin1Char(' '))) {
            return std::nullopt;
        }
        return MasterEndpoint{{}, 0, FromDisplayText(typed)};
    }
    const std::string bytes = FromDisplayText(typed);
    const std::optional<HostPortText> split = SplitHostPort(bytes);
    // A missing port is fine, but a given one must be well formed, because the number conversion
    // below relies on it. IPv6 addresses pass as well as host names.
    if (!split || !(IsWellFormedHost(split->host) || IsIPv6Address(split->host)) ||
        (split->port && !IsWellFormedPort(*split->port))) {
        return std::nullopt;
    }
    // Starts with the game's built-in port, which stays unless the text names one.
    MasterEndpoint endpoint{CanonicalHost(split->host), DefaultMasterEndpoint(game).port, {}};
    if (split->port) {
        endpoint.port = static_cast<std::uint16_t>(std::stoi(std::string(*split->port)));
    }
    return endpoint;
}

} // namespace tarnwick::ui
