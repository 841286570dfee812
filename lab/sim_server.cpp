/*
 * Builds simulated game servers from a game, a seed and an index, and adjusts servers that already
 * exist. GenerateServer seeds a Prng for that one server, passes it to the generator of the game
 * and then fills in the common fields; GenerateFleet calls it for each index and afterwards
 * overwrites the behaviour of a shuffled selection. WithHumans works on a copy and relies on
 * AddLongNamePlayer for new players. Draws from one Prng depend on their order, so an added or
 * moved draw changes what follows it.
 */
#include "lab/sim_server.h"

#include "lab/generators.h"
#include "lab/prng.h"
#include "lab/rcon_console.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace tarnwick::lab {
namespace {

// Mixed into the seeds so that two games with the same seed and index draw from different streams.
// Changing a tag changes the servers generated for that game.
constexpr std::uint64_t GameTag(LabGame game) {
    switch (game) {
    case LabGame::Quake3:
        return 0x51335F5345525645ULL;
    case LabGame::ET:
        return 0x45545F5345525645ULL;
    case LabGame::Warsow:
        return 0x5753575F53455256ULL;
    case LabGame::Doom3:
        return 0x44335F5345525645ULL;
    case LabGame::Prey:
        return 0x5052455953525645ULL;
    case LabGame::Quake4:
        return 0x51345F5345525645ULL;
    case LabGame::ETQW:
        return 0x4554515753525645ULL;
    }
    // Reached for a value that no case names, where the function would otherwise end without a
    // result.
    return 0;
}

} // namespace

// Searches in wire order, so the first pair wins when a key occurs twice. A key sent with an empty
// value gives an empty string, not nullopt.
std::optional<std::string> SimServer::Info(std::string_view key) const {
    for (const auto& [k, v] : info) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

int SimServer::BotCount() const {
    return static_cast<int>(
        std::count_if(players.begin(), players.end(), [](const SimPlayer& p) { return p.bot; }));
}

// With 10 players, 3 of them bots, and 16 slots this gives "7+3 / 16"; with no bots among them,
// "10 / 16". A Warsow TV server fails the family test and takes one of these two forms as well.
std::string SimServer::PlayersText() const {
    if (tv && IsDoom3Family(game)) {
        return std::to_string(viewers) + " / " + std::to_string(maxViewers);
    }
    const int bots = BotCount();
    if (bots > 0) {
        return std::to_string(HumanCount()) + "+" + std::to_string(bots) + " / " +
               std::to_string(maxClients);
    }
    return std::to_string(players.size()) + " / " + std::to_string(maxClients);
}

SimServer GenerateServer(LabGame game, std::uint64_t seed, int index) {
    const auto idx = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
    // Index 0 gives 1, index 1 gives 3, and -1 wraps to 2^64 - 1, so no two indices pass the same
    // value to Mix64.
    Prng prng(Mix64(Mix64(seed) ^ GameTag(game)) ^ Mix64(idx * 2 + 1));
    SimServer server;
    switch (game) {
    case LabGame::Quake3:
        server = detail::GenerateQuake3(prng);
        break;
    case LabGame::ET:
        server = detail::GenerateEt(prng);
        break;
    case LabGame::Warsow:
        server = detail::GenerateWarsow(prng);
        break;
    case LabGame::Doom3:
        server = detail::GenerateDoom3(prng);
        break;
    case LabGame::Prey:
        server = detail::GeneratePrey(prng);
        break;
    case LabGame::Quake4:
        server = detail::GenerateQuake4(prng);
        break;
    case LabGame::ETQW:
        server = detail::GenerateEtqw(prng);
        break;
    }
    // These fields must be set after the switch, because its assignment replaces the whole object.
    // AddLongNamePlayer below reads game, so it has to come later still.
    server.game = game;
    server.variant = static_cast<int>(prng.Below(1000));
    server.rconPassword = DrawRconPassword(game, seed, index);
    // Matches 42, 142, 242 and so on. The remainder of a negative index is never positive, so none
    // of those match.
    if (index % 100 == 42) {
        AddLongNamePlayer(server);
    }
    return server;
}

SimServer WithHumans(const SimServer& server, int humans) {
    SimServer shown = server;
    // The clamp to 0 matters: with a negative target the loop would go on after the last human had
    // left, and there would be nothing to erase.
    while (shown.HumanCount() > std::max(humans, 0)) {
        const auto last = std::find_if(shown.players.rbegin(), shown.players.rend(),
                                       [](const SimPlayer& p) { return !p.bot; });
        // The base of a reverse iterator lies one element past the one it refers to, so stepping
        // on first makes base() point at the human that was found.
        shown.players.erase(std::next(last).base());
    }
    static constexpr int kMark = 12; // AddLongNamePlayer's name cut this short: a new one
    // Bots hold slots too: with 8 slots, 5 bots and no humans, asking for 6 humans adds 3. The
    // free slot also makes AddLongNamePlayer append instead of replacing someone, so each pass
    // adds one human.
    for (int joined = 1;
         shown.HumanCount() < humans && static_cast<int>(shown.players.size()) < shown.maxClients;
         ++joined) {
        AddLongNamePlayer(shown, kMark);
        // The new player need not be the last one, since Doom 3 family players are sorted by
        // client number. The exact length tells it apart from a 200 character name with the same
        // beginning.
        for (SimPlayer& player : shown.players) {
            if (static_cast<int>(player.wireName.size()) == kMark &&
                player.wireName.starts_with("Extremely_")) {
                player.wireName = player.plainName = "Joiner " + std::to_string(joined);
            }
        }
    }
    return shown;
}

void AddLongNamePlayer(SimServer& server, int length) {
    std::string name;
    static constexpr std::string_view kPattern = "Extremely_Long_Player_Name_";
    // The pattern has 27 characters, so a length of 200 takes 8 copies, 216 characters, which are
    // then cut back. A negative length skips the loop and gives an empty name.
    while (static_cast<int>(name.size()) < length) {
        name += kPattern;
    }
    name.resize(static_cast<std::size_t>(std::max(length, 0)));

    // A Warsow TV viewer: channel 1, score text "7".
    const bool viewer = server.game == LabGame::Warsow && server.tv;
    SimPlayer player;
    player.wireName = name;
    player.plainName = name;
    player.score = viewer ? 1 : 7;
    player.ping = 48;
    player.tvScore = viewer ? std::string(1, '7') : "";
    player.rate = 25000;
    const bool records = IsDoom3Family(server.game);
    if (records) {
        // The lowest client number no one holds; the records go out in client number order.
        std::vector<bool> taken(32, false);
        for (const SimPlayer& p : server.players) {
            taken[static_cast<std::size_t>(p.clientNum & 31)] = true;
        }
        player.clientNum =
            static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
    }
    // The test for an empty list covers a server with maxClients 0, where there is no player to
    // replace.
    if (static_cast<int>(server.players.size()) < server.maxClients || server.players.empty()) {
        server.players.push_back(std::move(player));
    } else {
        const auto human = std::find_if(server.players.begin(), server.players.end(),
                                        [](const SimPlayer& p) { return !p.bot; });
        SimPlayer& replaced = *(human != server.players.end() ? human : server.players.begin());
        // Must be read before the assignment below overwrites it. Taking over the number keeps the
        // client numbers as they were.
        player.clientNum = replaced.clientNum;
        replaced = std::move(player);
    }
    if (records) {
        // With 0, 1 and 3 taken, the new player gets 2 but was appended after 3; the sort moves it
        // into place.
        std::stable_sort(
            server.players.begin(), server.players.end(),
            [](const SimPlayer& a, const SimPlayer& b) { return a.clientNum < b.clientNum; });
    }
    // Keep the counts some servers send in their info consistent with the lines.
    for (auto& [key, value] : server.info) {
        // Only keys already present are updated; a server that sends neither count gets no new
        // pair.
        if (key == "clients") {
            value = std::to_string(server.players.size());
        } else if (key == "bots") {
            value = std::to_string(server.BotCount());
        }
    }
}

std::vector<SimServer> GenerateFleet(LabGame game, const FleetOptions& options) {
    const auto valid = [](int percent) { return percent >= 0 && percent <= 100; };
    if (options.count < 0 || !valid(options.silentPercent) || !valid(options.brokenPercent) ||
        options.silentPercent + options.brokenPercent > 100) {
        throw std::invalid_argument(
            "fleet shares must lie within 0..100 and add up to at most 100");
    }
    std::vector<SimServer> fleet;
    fleet.reserve(static_cast<std::size_t>(options.count));
    for (int i = 0; i < options.count; ++i) {
        fleet.push_back(GenerateServer(game, options.seed, i));
    }

    // Rounded shares of whole servers, placed at indices drawn by a shuffle of the seed.
    const auto share = [&](int percent) { return (options.count * percent + 50) / 100; };
    // Adding 50 rounds to the nearest whole server: 25 percent of 10 gives 300 / 100 = 3.
    const int silent = share(options.silentPercent);
    // Both shares can round up together: 50 and 50 percent of 5 servers give 3 each, so the broken
    // ones are capped at 2.
    const int broken = std::min(share(options.brokenPercent), options.count - silent);
    std::vector<int> order(static_cast<std::size_t>(options.count));
    std::iota(order.begin(), order.end(), 0);
    // This stream is separate from those of the servers, and the shares play no part in it.
    // Raising silentPercent therefore keeps the servers that were already silent and adds the next
    // ones in order.
    Prng prng(Mix64(options.seed ^ 0xF1EE7F1EE7ULL) ^ GameTag(game));
    for (std::size_t i = order.size(); i > 1; --i) {
        std::swap(order[i - 1], order[static_cast<std::size_t>(prng.Below(i))]);
    }
    static constexpr Behaviour kBroken[] = {Behaviour::Slow, Behaviour::WrongHeader,
                                            Behaviour::Truncated, Behaviour::Empty,
                                            Behaviour::Oversized};
    for (int k = 0; k < silent + broken; ++k) {
        SimServer& server = fleet[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
        if (k < silent) {
            server.behaviour = Behaviour::Silent;
        } else {
            // Counting from the first broken server, the kinds take turns: 7 broken servers give
            // two Slow, two WrongHeader and one of each other kind.
            server.behaviour = kBroken[(k - silent) % 5];
            if (server.behaviour == Behaviour::Slow) {
                server.delayMs = options.slowDelayMs;
            }
        }
    }
    return fleet;
}

} // namespace tarnwick::lab
