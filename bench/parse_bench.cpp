// Parse speed of a full status reply: the work a refresh does per answering server.
#include "core/servers/etqw_server.h"
#include "core/servers/quake3_server.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// A realistic reply of 10,000 bytes: a long info string and 64 players.
std::string LargeStatusReply() {
    std::string info = "\\sv_hostname\\^1Big ^7Server ^3of ^5Many ^7Players\\mapname\\q3dm17"
                       "\\g_gametype\\4\\gamename\\cpma\\game\\cpma\\sv_maxclients\\64"
                       "\\protocol\\68\\g_needpass\\0";
    std::string players;
    for (int i = 0; i < 64; ++i) {
        // Each line is a score, a ping and a quoted name; player 9 gives 27 29
        // "^9Player^7Number9^2xx". Every eighth player, from the first, has ping 0.
        players += std::to_string(i * 3) + " " + std::to_string(i % 8 == 0 ? 0 : 20 + i) + " \"^" +
                   std::to_string(i % 10) + "Player^7Number" + std::to_string(i) + "^2xx\"\n";
    }
    const std::string header = "\xFF\xFF\xFF\xFFstatusResponse\n";
    // Adds settings until the reply, with its newline, has at least 9,950 bytes. A setting takes
    // at most 42, so the total ends between 9,950 and 9,991.
    for (int i = 0; header.size() + info.size() + 1 + players.size() < 9950; ++i) {
        info += "\\server_setting_" + std::to_string(i) + "\\value ^" + std::to_string(i % 10) +
                "number " + std::to_string(i * 7919);
    }
    info += "\\sv_motd\\";
    // Must follow the line above, whose 9 bytes are counted in info.size(). That leaves 0 to 41
    // bytes of padding to reach exactly 10,000; the 1 is the newline before the players.
    info.append(10000 - header.size() - info.size() - 1 - players.size(), 'm');
    return header + info + "\n" + players;
}

// What a query does with a reply once it has arrived.
void ParseRepeatedly(benchmark::State& state, tarnwick::GameServer& server,
                     const std::string& reply) {
    for (auto _ : state) {
        // The same server object is used in every round, so BeginQuery comes before each parse, as
        // it would in a refresh.
        server.BeginQuery();
        server.ping = 30;
        server.ParseResponse(reply);
        // Keeps the compiler from dropping the parse because its result is unused.
        benchmark::DoNotOptimize(server.players.data());
    }
    state.counters["bytes"] = static_cast<double>(reply.size());
    state.counters["players"] = static_cast<double>(server.GetPlayerCount());
}

void ParseStatusReply(benchmark::State& state) {
    tarnwick::Quake3Server server("127.0.0.1", 27960);
    ParseRepeatedly(state, server, LargeStatusReply());
}
BENCHMARK(ParseStatusReply)->Unit(benchmark::kMicrosecond);

// Appends the low 16 bits of value, low byte first: 300 becomes 2C 01.
void Append16(std::string& bytes, int value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// An ETQW 1.5 reply of 10,000 bytes: info pairs, 32 players with clans and bot flags, and the
// ranked and TV tail.
std::string LargeEtqwReply() {
    std::string players;
    for (int i = 0; i < 32; ++i) {
        players.push_back(static_cast<char>(i));
        Append16(players, 30 + i);
        // Appended piece by piece: GCC 12 at -O3 warns on a prepend (-Wrestrict).
        players += '^';
        players += std::to_string(i % 10);
        players += "Soldier^7Number";
        players += std::to_string(i);
        // Added as a char on purpose: appending the literal "\0" would add nothing, since it reads
        // as an empty string.
        players += '\0';
        players.push_back('\0');
        players += "^1[GDF]" + std::to_string(i % 4) + '\0';
        players.push_back(static_cast<char>(i % 5 == 0 ? 1 : 0));
    }
    std::string tail(1, '\x20');
    tail += std::string(4, '\0') + '\1' + std::string(4, '\0') + '\0' + '\0';
    Append16(tail, 0);
    Append16(tail, 0);
    Append16(tail, 0);
    Append16(tail, 0);

    // The lengths are given because these literals are followed by, or contain, zero bytes. The
    // header comes to 31 bytes.
    std::string header = std::string("\xFF\xFFinfoResponse", 14) + std::string(9, '\0');
    header += std::string("\x15\0\x0A\0", 4) + std::string(4, '\0');
    std::string pairs;
    // Both key and value end in a zero byte, so si_maxplayers with 32 takes 13 + 1 + 2 + 1 = 17
    // bytes.
    const auto pair = [&pairs](const std::string& key, const std::string& value) {
        pairs += key + '\0' + value + '\0';
    };
    pair("si_name", "^3Big ^7ETQW ^1Server");
    pair("si_rules", "sdGameRulesCampaign");
    pair("si_map", "maps/valley.entities");
    pair("si_maxplayers", "32");
    for (int i = 0; header.size() + pairs.size() + 2 + players.size() + tail.size() < 9960; ++i) {
        pair("server_setting_" + std::to_string(i), "value ^" + std::to_string(i % 10) + "number");
    }
    // Fills up to 10,000 bytes, taking off the key, its two zero bytes and the two that close the
    // pairs. The loop stops at 9,965, which leaves 26 for the value. The sum is unsigned, so
    // longer settings must not use up that room.
    pair("si_motd", std::string(10000 - header.size() - pairs.size() - 2 - players.size() -
                                    tail.size() - std::string("si_motd").size() - 2,
                                'm'));
    return header + pairs + std::string(2, '\0') + players + tail;
}

void ParseEtqwReply(benchmark::State& state) {
    tarnwick::ETQWServer server("127.0.0.1", 27733);
    ParseRepeatedly(state, server, LargeEtqwReply());
}
BENCHMARK(ParseEtqwReply)->Unit(benchmark::kMicrosecond);

} // namespace
