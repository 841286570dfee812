// Quick join: the best shown server selected with its reasons in the status bar, the next best
// on each press that follows soon, and Connect ready for it.
#include "tests/window/window_support.h"
#include "ui/views/server_list_view.h"

namespace tarnwick::ui::test {
namespace {

std::vector<TestPlayer> Humans(int count) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < count; ++i) {
        players.push_back({"player" + std::to_string(i), 3, 40});
    }
    return players;
}

class QuickJoin : public WindowTest {
protected:
    std::string PickedName() {
        const std::vector<GameServer*> selected = List()->SelectedServers();
        return selected.size() == 1 ? selected.front()->GetName() : std::string("(none)");
    }
};

TEST_F(QuickJoin, SelectsTheBestThenTheNextBest) {
    // Every kind of server is shown by default, so that only the rank leaves some out.
    Open();
    const auto info = [](const char* name, const char* maximum, const char* needPass = "0") {
        return std::vector<std::pair<std::string, std::string>>{
            {"sv_hostname", name}, {"sv_maxclients", maximum}, {"g_needpass", needPass}};
    };
    AddServer(27960, info("empty", "16"), {}, 5);
    AddServer(27961, info("far", "16"), Humans(3), 60);
    AddServer(27962, info("full", "2"), Humans(2), 10);
    AddServer(27963, info("locked", "16", "1"), Humans(5), 10);
    AddServer(27964, info("<b>near</b>", "16"), Humans(3), 20);
    ShowServers();
    ASSERT_EQ(List()->Model()->RowCount(), 5);
    QAction* quickJoin = Frame().Action(CommandId::QuickJoin);
    ASSERT_TRUE(quickJoin->isEnabled());

    struct Press {
        const char* picked;
        const char* status;
    };
    const Press presses[] = {
        {"<b>near</b>", "best: <b>near</b> - 20 ms, 3 humans, 13 free slots"},
        {"far", "next best (2 of 3): far - 60 ms, 3 humans, 13 free slots"},
        {"empty", "next best (3 of 3): empty - 5 ms, 0 humans, 16 free slots"},
        {"<b>near</b>", "best: <b>near</b> - 20 ms, 3 humans, 13 free slots"},
    };
    for (const Press& press : presses) {
        quickJoin->trigger();
        QApplication::processEvents();
        EXPECT_EQ(PickedName(), press.picked);
        EXPECT_EQ(StatusText(0), QString::fromUtf8(press.status));
    }
    EXPECT_TRUE(Frame().Action(CommandId::Connect)->isEnabled()) << "Connect joins the pick";

    // Nothing joinable shown: the status bar says why and nothing is selected anew.
    for (const auto& server : Master().Servers()) {
        server->ping = GameServer::kNoReply;
    }
    List()->clearSelection();
    quickJoin->trigger();
    QApplication::processEvents();
    EXPECT_EQ(PickedName(), "(none)");
    EXPECT_TRUE(StatusText(0).startsWith("No server shown can be joined now")) << StatusText(0).toStdString();
}

} // namespace
} // namespace tarnwick::ui::test
