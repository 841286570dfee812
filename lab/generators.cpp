/*
 * Turns draws into the player lists and shared pairs of a simulated server. A generator sets
 * maxClients, asks ChooseHumanCount for a number and hands it to AddPlayers, which makes scored
 * players, or to AddRecords, which makes numbered records with optional rates and clans. Both
 * append to server.players, look there for names in use and mix the list at the end.
 * MaybeShuffleInfo belongs after the last pair has been put.
 */
#include "lab/generators.h"

#include <algorithm>
#include <array>

namespace tarnwick::lab::detail {
namespace {

// Compares the plain form, so two wire names that read the same count as one name.
bool Taken(const SimServer& server, const std::string& plainName) {
    return std::any_of(server.players.begin(), server.players.end(),
                       [&](const SimPlayer& p) { return p.plainName == plainName; });
}

} // namespace

// Of 100 draws, 35 give an empty server, 10 a full one, 40 up to half and 15 anything from 1 to
// maxClients. With 16 places, a kind of 60 gives 1 to 8.
int ChooseHumanCount(Prng& prng, int maxClients) {
    const auto kind = prng.Below(100);
    if (kind < 35 || maxClients <= 0) {
        return 0;
    }
    if (kind < 45) {
        return maxClients;
    }
    if (kind < 85) {
        // With one place the half rounds down to 0, and max keeps the range from becoming 1 to 0.
        return prng.Between(1, std::max(1, maxClients / 2));
    }
    return prng.Between(1, maxClients);
}

SimText MakeUniquePlayerName(Prng& prng, const SimServer& server) {
    SimText name = MakePlayerName(prng);
    // Gives up after four redraws and returns the last name even if it is taken, so callers may
    // still see a duplicate.
    for (int attempt = 0; attempt < 4 && Taken(server, name.plain); ++attempt) {
        name = MakePlayerName(prng);
    }
    return name;
}

void AddPlayers(SimServer& server, Prng& prng, int humans, const BotPlan& bots, int minScore,
                int maxScore) {
    const int room = server.maxClients - humans;
    int botCount = 0;
    // At least one free place is required, as the range below starts at 1. With 20 places and 15
    // humans, room is 5 and one to five bots join.
    if (room > 0 && !bots.names.empty() && prng.Percent(bots.percentOfServers)) {
        botCount = prng.Between(1, std::min(room, 8));
    }
    for (int i = 0; i < humans; ++i) {
        const SimText name = MakeUniquePlayerName(prng, server);
        SimPlayer player;
        player.wireName = name.wire;
        player.plainName = name.plain;
        player.score = prng.Between(minScore, maxScore);
        player.ping = MakeHumanPing(prng);
        server.players.push_back(std::move(player));
    }
    for (int i = 0; i < botCount; ++i) {
        SimText name = MakeBotName(prng, bots.names, bots.prefix);
        for (int attempt = 0; attempt < 4 && Taken(server, name.plain); ++attempt) {
            name = MakeBotName(prng, bots.names, bots.prefix);
        }
        SimPlayer player;
        player.wireName = name.wire;
        player.plainName = name.plain;
        player.score = prng.Between(minScore, maxScore);
        player.ping = 0;
        player.bot = true;
        server.players.push_back(std::move(player));
    }
    // Lines come in client slot order, where bots and humans mix.
    for (std::size_t i = server.players.size(); i > 1; --i) {
        std::swap(server.players[i - 1], server.players[static_cast<std::size_t>(prng.Below(i))]);
    }
}

void MaybeShuffleInfo(SimServer& server, Prng& prng, int percent) {
    if (!prng.Percent(percent)) {
        return;
    }
    auto& info = server.info;
    for (std::size_t i = info.size(); i > 1; --i) {
        std::swap(info[i - 1], info[static_cast<std::size_t>(prng.Below(i))]);
    }
}

void AddRecords(SimServer& server, Prng& prng, int humans, const RecordPlan& plan) {
    // Client numbers stay below 32, so larger servers are cut to that and humans beyond it are
    // dropped.
    const int slots = std::min(server.maxClients, 32);
    humans = std::min(humans, slots);
    int botCount = 0;
    if (slots > humans && !plan.botNames.empty() && prng.Percent(plan.botPercent)) {
        botCount = prng.Between(1, std::min(slots - humans, 8));
    }
    const bool zeroPingHost = humans > 0 && prng.Percent(plan.zeroPingPercent);
    std::vector<SimPlayer> records;
    for (int i = 0; i < humans + botCount; ++i) {
        const bool bot = i >= humans;
        SimText name;
        if (bot) {
            name = MakeBotName(prng, plan.botNames, "");
        } else {
            name = MakeDoom3PlayerName(prng);
        }
        // A human name in use is redrawn up to four times; bot names are not, so they can repeat.
        for (int attempt = 0; attempt < 4 && !bot && Taken(server, name.plain); ++attempt) {
            name = MakeDoom3PlayerName(prng);
        }
        SimPlayer player;
        player.wireName = name.wire;
        player.plainName = name.plain;
        player.bot = bot;
        player.ping = bot ? 0 : MakeHumanPing(prng);
        if (plan.rates) {
            constexpr std::array<int, 4> kRates{16000, 25000, 10000, 8000};
            player.rate = prng.Pick<int>(kRates);
        }
        if (plan.clans && prng.Percent(bot ? 20 : 55)) {
            const SimText clan = MakeDoom3Clan(prng);
            player.wireClan = clan.wire;
            player.plainClan = clan.plain;
        }
        server.players.push_back(player);
    }
    // Must run before the mixing below, while humans still come first, and relies on the list
    // being empty on entry.
    if (zeroPingHost) {
        server.players.front().ping = 0;
    }
    // Mix bots among humans, then give out client numbers in order: each slot is taken with
    // the chance that leaves just enough slots for the rest.
    for (std::size_t i = server.players.size(); i > 1; --i) {
        std::swap(server.players[i - 1], server.players[static_cast<std::size_t>(prng.Below(i))]);
    }
    int needed = static_cast<int>(server.players.size());
    std::size_t next = 0;
    for (int slot = 0; slot < slots && needed > 0; ++slot) {
        // With 4 slots and 2 records, slot 0 is taken with chance 2 in 4. Once the slots left
        // equal the records left, the test is certain to pass, so no record goes without a number.
        if (static_cast<int>(prng.Below(static_cast<std::uint64_t>(slots - slot))) < needed) {
            server.players[next++].clientNum = slot;
            --needed;
        }
    }
}

// The top bit of the lower half marks a German build and is masked out of the number: 0x00028055
// gives "2.85 DE".
std::string RawVersion(int word) {
    const int major = (word >> 16) & 0x7FFF;
    const int minor = word & 0x7FFF;
    return std::to_string(major) + "." + std::to_string(minor) +
           ((word & 0x8000) != 0 ? " DE" : "");
}

// Returns the mod a reader should report, which for a missing or empty pair is defaultMod.
std::string PutFsGame(SimServer& server, Prng& prng, std::span<const std::string_view> mods,
                      std::span<const int> weights, std::string_view defaultMod) {
    // "" stands for no fs_game pair at all, "-" for a pair with an empty value.
    const std::string_view mod = PickWeighted<std::string_view>(prng, mods, weights);
    if (mod.empty()) {
        return std::string(defaultMod);
    }
    if (mod == "-") {
        Put(server, "fs_game", "");
        return std::string(defaultMod);
    }
    Put(server, "fs_game", std::string(mod));
    return std::string(mod);
}

} // namespace tarnwick::lab::detail
