// Player names from the wire against typed text and buddy patterns: folding, the index search
// and the three kinds of match. The first line is the typed text, the other lines names.
#include "core/players/buddy_list.h"
#include "core/players/folded_name.h"
#include "core/players/player_index.h"
#include "core/servers/quake3_server.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view typed = input.substr(0, end);
    const std::string_view names = end == std::string_view::npos ? "" : input.substr(end + 1);

    // The names as a status reply's player lines, so the record holds them as a refresh would.
    tarnwick::Quake3Server server("127.0.0.1", 1);
    std::string reply = "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\x\n";
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t next = std::min(names.find('\n', at), names.size());
        reply += "1 2 \"" + std::string(names.substr(at, next - at)) + "\"\n";
        at = next + 1;
    }
    server.FinishQueryWithReply(reply, 30, -1);

    tarnwick::PlayerIndex index;
    index.AddServer(tarnwick::GAME_QUAKE3, server);
    for (const tarnwick::PlayerHit& hit : index.Find(typed)) {
        if (hit.server != &server || hit.player >= server.players.size()) {
            std::abort();
        }
        // Whatever the index found holds the typed text once both are folded.
        // (The index reads a 0 byte as 1.)
        std::string name = tarnwick::FoldName(server.players[hit.player].Get("name", ""));
        std::string needle = tarnwick::FoldTypedName(typed);
        std::replace(name.begin(), name.end(), '\0', '\1');
        std::replace(needle.begin(), needle.end(), '\0', '\1');
        if (name.find(needle) == std::string::npos) {
            std::abort();
        }
    }
    const tarnwick::BuddyMatcher matcher({{std::string(typed), tarnwick::BuddyMatch::Exact},
                                          {std::string(typed), tarnwick::BuddyMatch::Contains},
                                          {std::string(typed), tarnwick::BuddyMatch::Wildcard}});
    for (const tarnwick::InfoMap& player : server.players) {
        const std::vector<std::size_t> met = matcher.MatchAll(player.Get("name", ""));
        // A whole-name match is also a contained one.
        if (!met.empty() && met.front() == 0 && (met.size() < 2 || met[1] != 1)) {
            std::abort();
        }
    }
    return 0;
}
