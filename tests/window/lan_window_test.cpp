// Find LAN servers in the window: the search runs while the window works, the servers that
// answer join the list in the group "lan" and are queried, and the status bar says how many.
// The addresses searched are the lab's on loopback, named in "Settings/LanAddresses"; the
// broadcast itself is tried in a network namespace by lan_namespace_test.sh.

#include "core/lan/lan_settings.h"
#include "lab/server_farm.h"
#include "tests/window/window_support.h"

namespace tarnwick::ui::test {
namespace {

class LanWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            farm_.Add(lab::GenerateServer(lab::LabGame::Quake3, 12, i));
        }
        farm_.Start();
        farm_.SetBehaviour(2, lab::Behaviour::Silent);
    }

    void OpenSearching(const std::vector<std::size_t>& servers) {
        std::string addresses;
        for (const std::size_t i : servers) {
            addresses += farm_.AddressOf(i) + ", ";
        }
        Configure([&](SettingsStore& store) {
            store.WriteString(kSettingsSection, kLanAddressesValue, addresses);
        });
        Open();
    }

    // Triggers Find LAN servers and waits (painting) until the status bar tells the outcome.
    QString FindLanServers() {
        QAction* find = Frame().Action(CommandId::FindLanServers);
        EXPECT_TRUE(find->isEnabled());
        find->trigger();
        EXPECT_EQ(StatusText(0), QStringLiteral("Searching the local network for Quake 3 "
                                                "servers..."));
        EXPECT_FALSE(find->isEnabled()) << "one search at a time";
        for (int wait = 0; wait < 1000 && !find->isEnabled(); ++wait) {
            QTest::qWait(10);
        }
        EXPECT_TRUE(find->isEnabled());
        return StatusText(0);
    }

    lab::ServerFarm farm_;
};

TEST_F(LanWindow, TheServersFoundJoinTheGroupLanAndAreQueried) {
    OpenSearching({0, 1, 2});
    // Server 1 is listed already, in a group of its own: it stays one record.
    GameServer* listed = AddServer(farm_.PortOf(1), {{"sv_hostname", "Old name"}});
    listed->favourites.SetFlag("clan", 1);
    ShowServers();

    EXPECT_EQ(FindLanServers(), QStringLiteral("Found 2 LAN servers."));
    ASSERT_EQ(Master().Servers().size(), 2U);
    for (const std::size_t i : {0U, 1U}) {
        const GameServer* server = Master().FindServer("127.0.0.1", farm_.PortOf(i));
        ASSERT_NE(server, nullptr);
        EXPECT_TRUE(server->IsInFavouriteGroup("lan"));
        EXPECT_LT(server->ping, GameServer::kNoReply) << "queried as a refresh queries";
        EXPECT_EQ(server->GetName(), farm_.ServerAt(i)->plainHostname);
    }
    EXPECT_TRUE(listed->IsInFavouriteGroup("clan"));
    EXPECT_GE(FavouriteGroupSelector()->findText(QStringLiteral("lan")), 0);
    EXPECT_EQ(List()->Model()->RowCount(), 2);
}

TEST_F(LanWindow, NoAnswerLeavesTheListAsItWasAndSaysSo) {
    OpenSearching({2});
    EXPECT_EQ(FindLanServers(), QString::fromLatin1(CMainFrame::kNoLanServers.data()));
    EXPECT_TRUE(Master().Servers().empty());
    EXPECT_LT(FavouriteGroupSelector()->findText(QStringLiteral("lan")), 0);
}

} // namespace
} // namespace tarnwick::ui::test
