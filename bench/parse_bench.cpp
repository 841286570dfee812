// Parse speed of a full status reply: the work a refresh does per answering server.
#include "servers/quake3_server.h"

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
        players += std::to_string(i * 3) + " " + std::to_string(i % 8 == 0 ? 0 : 20 + i) + " \"^" +
                   std::to_string(i % 10) + "Player^7Number" + std::to_string(i) + "^2xx\"\n";
    }
    const std::string header = "\xFF\xFF\xFF\xFFstatusResponse\n";
    for (int i = 0; header.size() + info.size() + 1 + players.size() < 9950; ++i) {
        info += "\\server_setting_" + std::to_string(i) + "\\value ^" + std::to_string(i % 10) +
                "number " + std::to_string(i * 7919);
    }
    info += "\\sv_motd\\";
    info.append(10000 - header.size() - info.size() - 1 - players.size(), 'm');
    return header + info + "\n" + players;
}

void ParseStatusReply(benchmark::State& state) {
    const std::string reply = LargeStatusReply();
    tarnwick::Quake3Server server("127.0.0.1", 27960);
    for (auto _ : state) {
        server.BeginQuery();
        server.ping = 30;
        server.ParseResponse(reply);
        benchmark::DoNotOptimize(server.players.data());
    }
    state.counters["bytes"] = static_cast<double>(reply.size());
    state.counters["players"] = static_cast<double>(server.GetPlayerCount());
}
BENCHMARK(ParseStatusReply)->Unit(benchmark::kMicrosecond);

} // namespace
