#include "ui/dialogs/master_address.h"

#include "core/document/import_text.h"
#include "ui/text/display_text.h"

#include <QUrl>

namespace tarnwick::ui {

QString MasterAddressText(GameId game, const MasterEndpoint& endpoint) {
    if (game == GAME_ETQW) {
        return ToDisplayText(endpoint.url);
    }
    return ToDisplayText(endpoint.host) + QLatin1Char(':') + QString::number(endpoint.port);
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
    const qsizetype colon = typed.indexOf(QLatin1Char(':'));
    const std::string host = FromDisplayText(typed.left(colon));
    const std::string port = colon < 0 ? std::string() : FromDisplayText(typed.mid(colon + 1));
    if (!IsWellFormedHost(host) || (colon >= 0 && !IsWellFormedPort(port))) {
        return std::nullopt;
    }
    MasterEndpoint endpoint{host, DefaultMasterEndpoint(game).port, {}};
    if (colon >= 0) {
        endpoint.port = static_cast<std::uint16_t>(std::stoi(port));
    }
    return endpoint;
}

} // namespace tarnwick::ui
