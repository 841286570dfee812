/*
 * Builds one-line texts from a server's record; the details line reuses the address text, and the
 * server's strings pass through ToDisplayText before they are joined.
 */
#include "ui/window/server_texts.h"

#include "core/servers/game_server.h"
#include "ui/text/display_text.h"

namespace tarnwick::ui {

QString ServerAddressText(const GameServer& server) {
    return ToDisplayText(server.GetAddressKey());
}

QString ServerDetailsText(const GameServer& server) {
    // Built piece by piece: a server text holding "%1" must not be filled in.
    const bool tv = server.info.GetInt("si_tv", "0") != 0;
    // With chained arg() calls, a server named "%2" would have its name replaced by the mod. The
    // parentheses around the tv choice are needed because + binds tighter than ?:.
    return QStringLiteral("IP: ") + ServerAddressText(server) + QStringLiteral(" | Ping: ") +
           QString::number(server.ping) + QStringLiteral(" | Name: ") +
           ToDisplayText(server.GetName()) + QStringLiteral(" | Mod: ") +
           ToDisplayText(server.GetMod()) + QStringLiteral(" | GameType: ") +
           ToDisplayText(server.GetGameType()) + QStringLiteral(" | Map: ") +
           ToDisplayText(server.GetMap()) + QStringLiteral(" | ") +
           (tv ? QStringLiteral("Viewers") : QStringLiteral("Players")) + QStringLiteral(": ") +
           ToDisplayText(server.info.Get("players", ""));
}

} // namespace tarnwick::ui
