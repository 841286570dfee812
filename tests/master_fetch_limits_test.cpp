// The bounds of a master fetch, against the lab's masters on loopback: a master that keeps
// sending is cut at the fetch's number of new records or at its total time, keeping what came;
// a quick finish ends a fetch soon after a datagram that may be the last one.
#include "core/masters/create_master.h"
#include "lab/doom3_master_service.h"
#include "lab/http_list_server.h"
#include "lab/master_listing.h"
#include "lab/quake3_master_service.h"
#include "lab/server_farm.h"

#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <set>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using lab::LabGame;
using lab::MasterBehaviour;
using lab::MasterStyle;

// Servers for a master to list: 10.200.x.y, away from the made-up servers of a flood.
std::vector<lab::ListedServer> Listing(std::size_t count) {
    std::vector<lab::ListedServer> servers(count);
    for (std::size_t i = 0; i < count; ++i) {
        servers[i].address = {10, 200, static_cast<std::uint8_t>(i >> 8),
                              static_cast<std::uint8_t>(i)};
        servers[i].port = 27960;
        servers[i].protocol = 68;
        servers[i].players = 1;
        servers[i].maxClients = 8;
    }
    return servers;
}

// A Quake 3 master in either style, or a Doom 3 master, with its listing and behaviour.
struct MasterKind {
    const char* what;
    GameId game;
    MasterStyle style;
};
constexpr MasterKind kKinds[] = {
    {"quake3 eot", GAME_QUAKE3, MasterStyle::EotEof},
    {"quake3 dpmaster", GAME_QUAKE3, MasterStyle::Dpmaster},
    {"doom3", GAME_DOOM3, MasterStyle::EotEof},
};

std::size_t AddLabMaster(lab::ServerFarm& farm, const MasterKind& kind,
                         std::vector<lab::ListedServer> listed, MasterBehaviour behaviour) {
    if (kind.game == GAME_DOOM3) {
        return farm.AddService(std::make_unique<lab::Doom3MasterService>(
            LabGame::Doom3, std::move(listed), behaviour));
    }
    return farm.AddService(std::make_unique<lab::Quake3MasterService>(
        LabGame::Quake3, std::move(listed), kind.style, behaviour));
}

// Runs one fetch; returns how long it took.
std::chrono::milliseconds TimedFetch(MasterServer& master) {
    const auto start = std::chrono::steady_clock::now();
    master.QueryMaster(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// A lab master of the kind on the farm, and the game's core master asking it within limits.
struct Fetched {
    std::unique_ptr<MasterServer> master;
    std::chrono::milliseconds took;
};
Fetched FetchFromLab(lab::ServerFarm& farm, const MasterKind& kind, std::size_t listed,
                     MasterBehaviour behaviour, const MasterFetchLimits& limits,
                     int timeoutSeconds = 0) {
    const std::size_t index = AddLabMaster(farm, kind, Listing(listed), behaviour);
    auto master = CreateMaster(kind.game, nullptr, nullptr,
                               MasterEndpoint{"127.0.0.1", farm.PortOf(index), {}});
    if (timeoutSeconds > 0) {
        master->SetTimeout(timeoutSeconds);
    }
    master->SetFetchLimits(limits);
    const auto took = TimedFetch(*master);
    return {std::move(master), took};
}

// A flood is cut at whichever bound it meets first, keeping what came: its number of new
// records (the listed servers first, then the flood's), or its total time.
TEST(MasterFetchLimits, AFloodIsCutAtEitherBoundKeepingWhatCame) {
    const struct {
        const char* bound;
        MasterFetchLimits limits;
        bool byRecords;
    } bounds[] = {
        {"1000 new records", {.total = 60s, .maxNewRecords = 1000, .quickFinish = {}}, true},
        {"1.5 s", {.total = 1500ms, .maxNewRecords = 100000, .quickFinish = 1s}, false},
    };
    lab::ServerFarm farm;
    farm.Start();
    for (const auto& b : bounds) {
        for (const MasterKind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.what) + ", " + b.bound);
            const auto [master, took] =
                FetchFromLab(farm, kind, 300, MasterBehaviour::Flood, b.limits);
            const MasterFetchReport& report = master->LastFetch();
            std::cout << "  " << kind.what << ", cut at " << b.bound << ": " << report.newRecords
                      << " new records in " << took.count() << " ms\n";
            EXPECT_EQ(report.outcome, MasterFetchOutcome::Answered);
            EXPECT_EQ(report.recordLimitReached, b.byRecords);
            EXPECT_EQ(report.timeLimitReached, !b.byRecords);
            EXPECT_EQ(master->NewServers().size(), report.newRecords);
            EXPECT_EQ(master->Servers().size(), report.newRecords);
            ASSERT_FALSE(master->NewServers().empty());
            EXPECT_EQ(master->NewServers()[0]->GetHost(), "10.200.0.0");
            EXPECT_EQ(master->NewServers().back()->GetHost().substr(0, 5), "10.0.");
            if (b.byRecords) {
                EXPECT_EQ(report.newRecords, 1000u);
                EXPECT_LT(took, 30s) << "ended at once, not at its time bound";
            } else {
                // A datagram every 40 ms: far more than the listing came.
                EXPECT_GT(report.newRecords, 2000u);
                EXPECT_GE(took, 1500ms);
                EXPECT_LT(took, 20s) << "far before the flood's two minutes";
            }
        }
    }
}

// An ETQW list counts its records too, and its transfer keeps to the total time.
TEST(MasterFetchLimits, TheEtqwListKeepsToBothBounds) {
    std::string lines;
    for (int i = 0; i < 50; ++i) {
        lines += "10.1.0." + std::to_string(i) + ":27733\r\n";
    }
    lab::HttpListServer list(lines);
    const auto master =
        CreateMaster(GAME_ETQW, nullptr, nullptr, MasterEndpoint{{}, 0, list.ListUrl()});
    master->SetFetchLimits({.total = 60s, .maxNewRecords = 10, .quickFinish = {}});
    EXPECT_TRUE(master->QueryMaster(0));
    EXPECT_EQ(master->NewServers().size(), 10u);
    EXPECT_EQ(master->NewServers()[9]->GetAddressKey(), "10.1.0.9:27733");
    EXPECT_TRUE(master->LastFetch().recordLimitReached);
    EXPECT_EQ(master->LastFetch().outcome, MasterFetchOutcome::Answered);

    master->SetFetchLimits({.total = 1s, .maxNewRecords = 100000, .quickFinish = {}});
    list.SetMode(lab::HttpListServer::Mode::Silent);
    const auto took = TimedFetch(*master);
    std::cout << "  a silent list server: given up after " << took.count() << " ms\n";
    EXPECT_EQ(master->LastFetch().outcome, MasterFetchOutcome::HttpFailure);
    EXPECT_TRUE(master->LastFetch().timeLimitReached);
    EXPECT_FALSE(master->LastFetch().httpMessage.empty());
    EXPECT_EQ(master->Servers().size(), 10u);
    EXPECT_LT(took, 20s);
}

// The dpmaster style never sends EOF, and the Doom 3 family has no end marker: with a quick
// finish the fetch ends about a second after the last datagram instead of the whole time-out
// (here made 30 s so that the difference cannot be missed).
TEST(MasterFetchLimits, AQuickFinishEndsSoonAfterTheLastDatagram) {
    lab::ServerFarm farm;
    farm.Start();
    for (const MasterKind& kind : {kKinds[1], kKinds[2]}) {
        SCOPED_TRACE(kind.what);
        const auto [master, took] =
            FetchFromLab(farm, kind, 500, MasterBehaviour::Normal,
                         {.total = 60s, .maxNewRecords = 100000, .quickFinish = 1s}, 30);
        std::cout << "  " << kind.what << ": 500 servers, ended after " << took.count() << " ms\n";
        EXPECT_EQ(master->NewServers().size(), 500u);
        EXPECT_EQ(master->LastFetch().outcome, MasterFetchOutcome::Answered);
        EXPECT_FALSE(master->LastFetch().timeLimitReached);
        EXPECT_FALSE(master->LastFetch().recordLimitReached);
        EXPECT_LT(took, 15s);
    }
}

} // namespace
} // namespace tarnwick
