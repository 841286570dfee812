#include "masters/create_master.h"
#include "masters/etqw_master.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(CreateMaster, EachGameGetsItsClassAndDefaultEndpoint) {
    const struct {
        GameId game;
        const char* listFile;
        const char* host;
        std::uint16_t port;
    } cases[] = {
        {GAME_QUAKE4, "Q4Servers.xml", "idnet.ua-corp.com", 27650},
        {GAME_DOOM3, "D3Servers.xml", "idnet.ua-corp.com", 27650},
        {GAME_PREY, "PreyServers.xml", "idnet.ua-corp.com", 27650},
        {GAME_QUAKE3, "Q3Servers.xml", "master.ioquake3.org", 27950},
        {GAME_ETQW, "ETQWServers.xml", "127.0.0.1", 27655},
        {GAME_ET, "ETServers.xml", "etmaster.idsoftware.com", 27950},
        {GAME_WARSOW, "WSWServers.xml", "dpmaster.deathmask.net", 27950},
    };
    for (const auto& c : cases) {
        const auto master = CreateMaster(c.game, nullptr, nullptr);
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->GetListFileName(), c.listFile);
        EXPECT_EQ(master->GetHost(), c.host) << c.listFile;
        EXPECT_EQ(master->GetPort(), c.port) << c.listFile;
    }
    const auto etqw = CreateMaster(GAME_ETQW, nullptr, nullptr);
    EXPECT_EQ(dynamic_cast<const ETQWMaster&>(*etqw).GetListUrl(),
              "http://etqw-ipgetter.demonware.net/ipgetter/");
}

TEST(CreateMaster, EndpointOverride) {
    const auto quake3 =
        CreateMaster(GAME_QUAKE3, nullptr, nullptr, MasterEndpoint{"127.0.0.5", 40000, {}});
    EXPECT_EQ(quake3->GetHost(), "127.0.0.5");
    EXPECT_EQ(quake3->GetPort(), 40000);
    const auto etqw = CreateMaster(GAME_ETQW, nullptr, nullptr,
                                   MasterEndpoint{{}, 0, "http://127.0.0.1:8080/ipgetter/"});
    EXPECT_EQ(dynamic_cast<const ETQWMaster&>(*etqw).GetListUrl(),
              "http://127.0.0.1:8080/ipgetter/");
    EXPECT_EQ(etqw->GetPort(), 27655);
}

} // namespace
} // namespace tarnwick
