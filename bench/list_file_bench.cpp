// SaveList and LoadList of a list of 10,000 servers, each with 25 settings and 8 players, as a
// real file in a temporary folder, without a password store. Targets: each under 1 s, peak
// memory under 300 MB (peak_rss_mb is the whole process's peak so far: run one benchmark alone
// with --benchmark_filter to see its own).
// LoadNested2MB: a hostile file of 2 MB whose servers are nested inside one another, each with
// a setting and a player. Target: well under a second, memory a small multiple of the file.
#include "core/listfile/list_file.h"
#include "core/masters/quake3_master.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kServers = 10000;
constexpr int kSettings = 25; // with the record's own ping, nationality and server pairs
constexpr int kPlayers = 8;

double PeakRssMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

std::unique_ptr<tarnwick::Quake3Master> FullList() {
    auto master = std::make_unique<tarnwick::Quake3Master>("master.example.org", 27950, nullptr);
    for (int i = 0; i < kServers; ++i) {
        const std::string host = "10." + std::to_string(i / 65536) + "." +
                                 std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        tarnwick::GameServer* server = master->CreateServer(host, 27960);
        server->ping = 20 + i % 200;
        server->info.SetInt("ping", server->ping);
        server->info.SetAt("sv_hostname", "^1Server ^7number " + std::to_string(i) + " & co <EU>");
        server->info.SetAt("mapname", "q3dm" + std::to_string(i % 19));
        for (int s = server->info.GetCount(); s < kSettings; ++s) {
            server->info.SetAt("setting_" + std::to_string(s), "value " + std::to_string(i * s));
        }
        for (int p = 0; p < kPlayers; ++p) {
            tarnwick::InfoMap player;
            // Appended piece by piece: GCC 12 at -O3 warns on a prepend (-Wrestrict).
            std::string name = "^";
            name += std::to_string(p);
            name += "Player\xe9";
            name += std::to_string(p);
            player.SetAt("name", name);
            player.SetInt("score", p * 3);
            player.SetInt("ping", 30 + p);
            server->players.push_back(std::move(player));
        }
        if (i % 50 == 0) {
            server->favourites.SetFlag("Clan", 1);
        }
    }
    return master;
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwickXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void SaveList10000(benchmark::State& state) {
    const Folder folder;
    const auto master = FullList();
    for (auto _ : state) {
        if (!tarnwick::SaveList(*master, folder.path, nullptr)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["file_mb"] =
        static_cast<double>(std::filesystem::file_size(folder.path / "Q3Servers.xml")) / 1e6;
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(SaveList10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadList10000(benchmark::State& state) {
    const Folder folder;
    tarnwick::SaveList(*FullList(), folder.path, nullptr);
    for (auto _ : state) {
        auto master =
            std::make_unique<tarnwick::Quake3Master>("master.example.org", 27950, nullptr);
        if (!tarnwick::LoadList(*master, folder.path, nullptr, nullptr) ||
            master->Servers().size() != kServers) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming(); // the list is freed outside the measured time
        master.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(LoadList10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 2 MB of servers, each opened inside the one before and all closed at the end.
std::string NestedServers() {
    constexpr std::size_t kBytes = 2'000'000;
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<masterserver>";
    std::size_t servers = 0;
    const std::string closing = "</server>";
    while (text.size() + servers * closing.size() < kBytes) {
        text += "<server host=\"10." + std::to_string(servers / 65536) + "." +
                std::to_string(servers / 256 % 256) + "." + std::to_string(servers % 256) +
                "\" port=\"27960\"><serverinfo><data key=\"ping\" value=\"50\"/></serverinfo>"
                "<players><player name=\"p\" score=\"1\"/></players>";
        ++servers;
    }
    for (std::size_t i = 0; i < servers; ++i) {
        text += closing;
    }
    return text + "</masterserver>\r\n";
}

void LoadNested2MB(benchmark::State& state) {
    const Folder folder;
    const std::string text = NestedServers();
    {
        std::FILE* file = std::fopen((folder.path / "Q3Servers.xml").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    std::size_t servers = 0;
    for (auto _ : state) {
        auto master =
            std::make_unique<tarnwick::Quake3Master>("master.example.org", 27950, nullptr);
        if (!tarnwick::LoadList(*master, folder.path, nullptr, nullptr)) {
            state.SkipWithError("load failed");
            break;
        }
        servers = master->Servers().size();
        state.PauseTiming();
        master.reset();
        state.ResumeTiming();
    }
    state.counters["file_mb"] = static_cast<double>(text.size()) / 1e6;
    state.counters["servers"] = static_cast<double>(servers);
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(LoadNested2MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
