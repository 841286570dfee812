#include "core/masters/create_master.h"
#include "core/masters/etqw_master.h"
#include "core/masters/quake3_master.h"
#include "lab/http_list_server.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace tarnwick {
namespace {

// Each game's master, pointed at a loopback peer, asks it with the game's own request and makes
// records of the game's own class from the answer; its list lives in the game's own file.
TEST(CreateMaster, EachGameAsksItsEndpointWithItsOwnRequest) {
    const std::string quake3Answer = std::string("\xFF\xFF\xFF\xFFgetserversResponse\\") +
                                     std::string("\x0A\x00\x00\x01\x6D\x38", 6) +
                                     std::string("\\EOF\0\0\0", 8);
    const std::string doom3Answer =
        std::string("\xFF\xFFservers\0", 10) + std::string("\x0A\x00\x00\x01\x12\x6C", 6);
    const std::string doom3Request =
        std::string("\xFF\xFFgetServers\0", 13) + std::string(12, '\0');
    std::string quake4Request = std::string("\xFF\xFFgetServers\0", 13) + std::string(9, '\0');
    quake4Request[16] = '\x80';
    const struct {
        GameId game;
        const char* listFile;
        std::string request;
        GameId records; // Prey servers are Doom 3 records
    } cases[] = {
        {GAME_QUAKE4, "Q4Servers.xml", quake4Request, GAME_QUAKE4},
        {GAME_DOOM3, "D3Servers.xml", doom3Request, GAME_DOOM3},
        {GAME_PREY, "PreyServers.xml", doom3Request, GAME_DOOM3},
        {GAME_QUAKE3, "Q3Servers.xml",
         std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29), GAME_QUAKE3},
        {GAME_ET, "ETServers.xml", std::string("\xFF\xFF\xFF\xFFgetservers 84 empty full\0", 29),
         GAME_ET},
        {GAME_WARSOW, "WSWServers.xml",
         std::string("\xFF\xFF\xFF\xFFgetservers Warsow 10 empty full\0", 36), GAME_WARSOW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listFile);
        const bool quake3Family = c.request[2] == '\xFF';
        test::UdpPeer peer(
            [&](const std::string&) { return quake3Family ? quake3Answer : doom3Answer; });
        const auto master =
            CreateMaster(c.game, nullptr, nullptr, MasterEndpoint{"127.0.0.1", peer.Port(), {}});
        // The Doom 3 family's answer has no end: no need to wait its 3 s on loopback.
        master->SetTimeout(0, 300000);
        EXPECT_EQ(master->GetListFileName(), c.listFile);
        EXPECT_TRUE(master->QueryMaster(0));
        // The Quake 3 family asks for IPv6 servers beside the plain request, which goes first.
        std::vector<std::string> requests{c.request};
        if (quake3Family) {
            requests.push_back(dynamic_cast<Quake3Master&>(*master).GetExtendedRequest());
        }
        EXPECT_EQ(peer.AllRequests(), requests);
        ASSERT_EQ(master->NewServers().size(), 1u);
        EXPECT_EQ(master->NewServers()[0]->GetAddressKey(),
                  quake3Family ? "10.0.0.1:27960" : "10.0.0.1:27666");
        EXPECT_EQ(master->NewServers()[0]->GetGameId(), c.records);
    }

    lab::HttpListServer list("10.0.0.1:27733\n");
    const auto etqw =
        CreateMaster(GAME_ETQW, nullptr, nullptr, MasterEndpoint{{}, 0, list.ListUrl()});
    EXPECT_EQ(etqw->GetListFileName(), "ETQWServers.xml");
    EXPECT_TRUE(etqw->QueryMaster(0));
    EXPECT_EQ(list.Requests(), 1);
    ASSERT_EQ(etqw->NewServers().size(), 1u);
    EXPECT_EQ(etqw->NewServers()[0]->GetGameId(), GAME_ETQW);
}

// A fetch copy is a master of the same class that asks the same place the same way (the Quake 3
// family's IPv6 choice and the time-out carried over) with an empty list, counting its master's
// addresses as listed; its master stays untouched until it takes what the copy found.
TEST(CreateMaster, AFetchCopyAsksAsItsMasterAndItsMasterTakesWhatItFound) {
    const std::string quake3Answer = std::string("\xFF\xFF\xFF\xFFgetserversResponse\\") +
                                     std::string("\x0A\x00\x00\x01\x6D\x38", 6) + "\\" +
                                     std::string("\x0A\x00\x00\x02\x6D\x38", 6) +
                                     std::string("\\EOF\0\0\0", 8);
    const std::string doom3Answer = std::string("\xFF\xFFservers\0", 10) +
                                    std::string("\x0A\x00\x00\x01\x12\x6C", 6) +
                                    std::string("\x0A\x00\x00\x02\x12\x6C", 6);
    lab::HttpListServer list("10.0.0.1:27733\n10.0.0.2:27733\n");
    const struct {
        GameId game;
        bool quake3Family;
        bool asksForIPv6;
        std::uint16_t port;
    } cases[] = {
        {GAME_QUAKE3, true, true, 27960}, {GAME_ET, true, false, 27960},
        {GAME_WARSOW, true, true, 27960}, {GAME_DOOM3, false, false, 27666},
        {GAME_PREY, false, false, 27666}, {GAME_QUAKE4, false, false, 27666},
        {GAME_ETQW, false, false, 27733},
    };
    for (const auto& c : cases) {
        test::UdpPeer peer(
            [&](const std::string&) { return c.quake3Family ? quake3Answer : doom3Answer; });
        const MasterEndpoint endpoint = c.game == GAME_ETQW
                                            ? MasterEndpoint{{}, 0, list.ListUrl()}
                                            : MasterEndpoint{"127.0.0.1", peer.Port(), {}};
        const auto master = CreateMaster(c.game, nullptr, nullptr, endpoint);
        SCOPED_TRACE(master->GetListFileName());
        master->SetTimeout(0, 300000);
        if (c.quake3Family) {
            dynamic_cast<Quake3Master&>(*master).SetAsksForIPv6(c.asksForIPv6);
        }
        GameServer* listed = master->CreateServer("10.0.0.1", c.port);

        const std::unique_ptr<MasterServer> copy = master->MakeFetchCopy();
        ASSERT_NE(copy, nullptr);
        const MasterServer& original = *master;
        const MasterServer& copied = *copy;
        EXPECT_TRUE(typeid(copied) == typeid(original)) << typeid(copied).name();
        EXPECT_EQ(copy->GetListFileName(), master->GetListFileName());
        EXPECT_EQ(copy->GetEndpoint().host, endpoint.host);
        EXPECT_EQ(copy->GetEndpoint().port, endpoint.port);
        EXPECT_EQ(copy->GetEndpoint().url, endpoint.url);
        EXPECT_EQ(copy->Timeout(), master->Timeout());
        EXPECT_TRUE(copy->Servers().empty());
        EXPECT_FALSE(copy->IsNewAddress("10.0.0.1", c.port)) << "its master lists it";

        EXPECT_TRUE(copy->QueryMaster(0));
        if (c.quake3Family) {
            EXPECT_EQ(peer.AllRequests().size(), c.asksForIPv6 ? 2u : 1u);
        }
        ASSERT_EQ(copy->NewServers().size(), 1u);
        EXPECT_EQ(copy->NewServers()[0]->GetHost(), "10.0.0.2");
        // Twice 2 where the same answer came to the IPv6 request too.
        const std::size_t listedByCopy = copy->LastFetch().listed;
        EXPECT_GE(listedByCopy, 2u);
        ASSERT_EQ(master->Servers().size(), 1u) << "untouched until it takes the fetch";
        EXPECT_EQ(master->LastFetch().outcome, MasterFetchOutcome::NotFetched);

        master->AdoptFetch(*copy);
        ASSERT_EQ(master->Servers().size(), 2u);
        EXPECT_EQ(master->Servers()[0].get(), listed);
        ASSERT_EQ(master->NewServers().size(), 1u);
        EXPECT_EQ(master->NewServers()[0], master->FindServer("10.0.0.2", c.port));
        EXPECT_EQ(master->LastFetch().outcome, MasterFetchOutcome::Answered);
        EXPECT_EQ(master->LastFetch().newRecords, 1u);
        EXPECT_EQ(master->LastFetch().listed, listedByCopy);
        EXPECT_TRUE(copy->Servers().empty());
    }
}

// Without an endpoint every game still has a master to ask: a host and port, or for ETQW an
// HTTP list URL.
TEST(CreateMaster, EveryGameHasADefaultMaster) {
    for (const GameId game :
         {GAME_QUAKE4, GAME_DOOM3, GAME_PREY, GAME_QUAKE3, GAME_ET, GAME_WARSOW}) {
        const auto master = CreateMaster(game, nullptr, nullptr);
        EXPECT_FALSE(master->GetHost().empty()) << master->GetListFileName();
        EXPECT_NE(master->GetPort(), 0) << master->GetListFileName();
    }
    const auto etqw = CreateMaster(GAME_ETQW, nullptr, nullptr);
    const std::string& url = dynamic_cast<const ETQWMaster&>(*etqw).GetListUrl();
    EXPECT_TRUE(url.starts_with("http://") && url.ends_with("/ipgetter/")) << url;
}

} // namespace
} // namespace tarnwick
