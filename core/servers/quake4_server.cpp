/*
 * Adapts the Doom 3 parsing to Quake 4 by naming its protocol versions and reading one more string
 * for each player.
 */
#include "core/servers/quake4_server.h"

#include "core/servers/strip_colours.h"

#include <array>

namespace tarnwick {

namespace {

// German builds set the top bit of the minor version, which reads as " DE".
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kVersions{{
    {"2.62", "Q4 1.0"},
    {"2.63", "Q4 1.0 (German)"},
    {"2.66", "Q4 Demo"},
    {"2.67", "Q4 1.1 Beta"},
    {"2.68", "Q4 1.1"},
    {"2.69", "Q4 1.2"},
    {"2.71", "Q4 1.3"},
    {"2.76", "Q4 1.4 Beta"},
    {"2.77", "Q4 1.4.1"},
    {"2.85", "Q4 1.4.2"},
    {"2.77 DE", "Q4 1.4.1 (German)"},
    {"2.71 DE", "Q4 1.3 (German)"},
    {"2.85 DE", "Q4 1.4.2 (German)"},
    {"2.86", "Q4 1.4.2 Demo"},
}};

} // namespace

void Quake4Server::TranslateInfo(std::string_view key, std::string& value) const {
    if (key == "protocol") {
        value = TranslateVersion(value, kVersions);
    }
}

// The base parser reads its part first and returns where it stopped, which is where the clan
// starts. String then moves that position past the clan's NUL, so the returned value is where
// reading goes on.
std::size_t Quake4Server::ParsePlayer(const ReplyReader& reply, std::size_t at, InfoMap& player) {
    std::size_t clan = Doom3Server::ParsePlayer(reply, at, player);
    // The reply ended before a clan, so the player gets no "clan" key at all.
    if (clan >= reply.Size()) {
        return clan;
    }
    player.SetAt("clan", StripColours(reply.String(clan), ColourRule::Doom3));
    return clan;
}

} // namespace tarnwick
