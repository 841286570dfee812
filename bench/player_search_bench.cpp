// Finding a player while typing: 20,000 stored servers with 10 players each, names as the lab
// makes them (colour codes, clan tags, Latin-1 bytes). Prints the time to index the records
// and the median time per keystroke of each typed name, and the time to count a buddy list's
// buddies on every server (what each fill of the list does while the list has buddies).
#include "core/players/buddy_list.h"
#include "core/players/player_index.h"
#include "core/servers/quake3_server.h"
#include "lab/prng.h"
#include "lab/sim_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; of 15
// values it returns the eighth smallest, and of an even number the upper of the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Builds each record by passing a made-up status reply to the server's own reply handling. The
// fixed seed gives the same names in every run, so timings can be compared.
std::vector<std::unique_ptr<tarnwick::Quake3Server>> MakeRecords(int servers, int players) {
    tarnwick::lab::Prng prng(21);
    std::vector<std::unique_ptr<tarnwick::Quake3Server>> records;
    records.reserve(static_cast<std::size_t>(servers));
    for (int i = 0; i < servers; ++i) {
        std::string reply = "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\Server " +
                            std::to_string(i) + "\\sv_maxclients\\16\\mapname\\q3dm17\n";
        for (int p = 0; p < players; ++p) {
            std::string name = tarnwick::lab::MakePlayerName(prng).wire;
            // The name is put in double quotes in the reply, so a quote inside it would end it
            // early.
            std::replace(name.begin(), name.end(), '"', '\'');
            reply += std::to_string(p) + " " + std::to_string(20 + p) + " \"" + name + "\"\n";
        }
        // Dividing by 250 keeps both octets in range and the addresses distinct: record 19,999 is
        // 10.0.79.249.
        auto record = std::make_unique<tarnwick::Quake3Server>(
            "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), 27960);
        record->FinishQueryWithReply(reply, 40, -1);
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

// Measures three things over the same records: building the index, searching it and counting
// buddies. Each is repeated 15 times and reported as a median. The target is only printed; missing
// it does not change the exit code.
int main() {
    constexpr int kServers = 20000;
    constexpr int kPlayers = 10;
    constexpr int kRounds = 15;
    const auto records = MakeRecords(kServers, kPlayers);

    std::vector<double> builds;
    tarnwick::PlayerIndex index;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point start = Clock::now();
        // Clearing is part of the measured rebuild. Without it the names would pile up over the
        // rounds; as it is, the index left by the last round holds one set, which the searches
        // below use.
        index.Clear();
        for (const auto& record : records) {
            index.AddServer(tarnwick::GAME_QUAKE3, *record);
        }
        builds.push_back(Milliseconds(Clock::now() - start));
    }
    std::printf("player search over %d servers x %d players (%zu names); target: under 50 ms "
                "per keystroke\n",
                kServers, kPlayers, index.Size());
    std::printf("  index build (once after each refresh): median %.2f ms\n", Median(builds));

    // Each name typed one character at a time: every prefix is a keystroke's search.
    for (const std::string typed : {"zephyr", "a", "^1Sarg", "j\xC3\xB6rg", "[ftw]kill"}) {
        std::vector<double> keystrokes;
        std::size_t found = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t length = 1; length <= typed.size(); ++length) {
                const Clock::time_point start = Clock::now();
                // Lengths go up, so found ends as the number of hits for the whole name.
                found = index.Find(std::string_view(typed).substr(0, length)).size();
                keystrokes.push_back(Milliseconds(Clock::now() - start));
            }
        }
        std::printf("  typing \"%s\": median %.3f ms per keystroke, worst %.3f ms, %zu found at "
                    "the end\n",
                    typed.c_str(), Median(keystrokes),
                    *std::max_element(keystrokes.begin(), keystrokes.end()), found);
    }

    // A mix of all three kinds of match used here: three exact, four contains and three wildcard.
    const std::vector<tarnwick::Buddy> buddies = {
        {"zephyr", tarnwick::BuddyMatch::Exact},    {"sarge", tarnwick::BuddyMatch::Contains},
        {"[ftw]*", tarnwick::BuddyMatch::Wildcard}, {"j\xC3\xB6rg", tarnwick::BuddyMatch::Contains},
        {"*kill*", tarnwick::BuddyMatch::Wildcard}, {"anarki", tarnwick::BuddyMatch::Exact},
        {"doom", tarnwick::BuddyMatch::Contains},   {"x?x", tarnwick::BuddyMatch::Wildcard},
        {"visor", tarnwick::BuddyMatch::Exact},     {"klesk", tarnwick::BuddyMatch::Contains},
    };
    // Made once outside the clock, so the figure covers counting alone and not the preparation of
    // the buddy list.
    const tarnwick::BuddyMatcher matcher(buddies);
    std::vector<double> counts;
    int withBuddies = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point start = Clock::now();
        // Set back each round, so the printed number is that of one pass and not the sum of 15.
        withBuddies = 0;
        for (const auto& record : records) {
            // Adds 1 for a server with at least one buddy, however many it has, so the total
            // counts servers, not players.
            withBuddies += tarnwick::CountBuddies(*record, matcher) > 0 ? 1 : 0;
        }
        counts.push_back(Milliseconds(Clock::now() - start));
    }
    std::printf("  %zu buddies counted on every server (each fill of the list): median %.2f ms, "
                "%d servers with buddies\n",
                buddies.size(), Median(counts), withBuddies);
    return 0;
}
