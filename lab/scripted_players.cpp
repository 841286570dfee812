/*
 * Fills a simulated server's player list from a test's script, adjusting bots and pings to what
 * the server's game can send.
 */
#include "lab/scripted_players.h"

#include <algorithm>

namespace tarnwick::lab {

void SetScriptedPlayers(SimServer& server, std::span<const ScriptedPlayer> players) {
    server.players.clear();
    const bool records = IsDoom3Family(server.game);
    const bool botFlag = server.game == LabGame::ETQW;
    // A negative maxClients counts as no slots; cast directly, it would become a huge count.
    const std::size_t room = static_cast<std::size_t>(std::max(server.maxClients, 0));
    for (const ScriptedPlayer& scripted : players.first(std::min(players.size(), room))) {
        SimPlayer player;
        player.wireName = scripted.name.wire;
        player.plainName = scripted.name.plain;
        player.score = scripted.score;
        player.bot = scripted.bot && (botFlag || !records);
        // Everyone but a Quake 3 family bot pings at least 1, so a scripted 0 becomes 1.
        player.ping = scripted.bot && !records ? 0 : std::max(scripted.ping, 1);
        if (records) {
            player.clientNum = static_cast<int>(server.players.size());
            player.rate = 25000;
        }
        server.players.push_back(std::move(player));
    }
}

} // namespace tarnwick::lab
