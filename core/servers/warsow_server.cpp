/*
 * Swaps the request, the expected reply header and, for TV servers, the player line format, while
 * the inherited parsing does the rest.
 */
#include "core/servers/warsow_server.h"

#include "core/servers/line_scanner.h"
#include "core/servers/strip_colours.h"

namespace tarnwick {

namespace {
constexpr std::string_view kInfoRequest{"\xFF\xFF\xFF\xFFgetinfo", 11};
constexpr std::string_view kInfoHeader{"\xFF\xFF\xFF\xFFinfoResponse", 16};
} // namespace

std::string WarsowServer::GetStatusRequest() const {
    return std::string(kInfoRequest);
}

bool WarsowServer::IsStatusResponse(std::string_view datagram) const {
    return datagram.starts_with(kInfoHeader);
}

// A TV server's line: ping, "name", an unused number, "score".
void WarsowServer::ParsePlayerLine(std::string_view line, InfoMap& player) {
    // IsTV reads "game" from the info map, so that key must be stored before the player lines are
    // parsed.
    if (!IsTV()) {
        Quake3Server::ParsePlayerLine(line, player);
        return;
    }
    int playerPing = 0;
    int unused = 0;
    std::string name;
    std::string score;
    LineScanner scan(line);
    if (scan.Int(playerPing)) {
        scan.Blanks();
        // UntilQuote stops on the closing quote, so it must be taken before the next number. An
        // empty name fails here and leaves the score empty.
        if (scan.Literal('"') && scan.UntilQuote(name, kMaxNameLength) && scan.Literal('"')) {
            if (scan.Int(unused)) {
                scan.Blanks();
                if (scan.Literal('"')) {
                    scan.UntilQuote(score, kMaxNameLength);
                }
            }
        }
    }
    player.SetAt("name", StripColours(name, ColourRule::Quake3));
    player.SetAt("score", score);
    player.SetInt("ping", playerPing);
}

} // namespace tarnwick
