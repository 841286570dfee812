// The Find player window: search as you type through colour codes, Enter choosing the server in
// the main window (the filter moved to "All" when it hides the server), Join, and the window
// following the records.
#include "tests/window/window_support.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/players/find_player_window.h"
#include "ui/views/server_list_view.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

class FindPlayer : public WindowTest {
protected:
    FindPlayerWindow& OpenWindow() {
        Frame().Action(CommandId::FindPlayer)->trigger();
        FindPlayerWindow* window = Frame().FindPlayer();
        EXPECT_NE(window, nullptr);
        tester_ = std::make_unique<QAbstractItemModelTester>(
            window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *window;
    }
    static std::vector<std::string> Names(FindPlayerWindow& window) {
        std::vector<std::string> names;
        for (int row = 0; row < window.Model()->RowCount(); ++row) {
            names.push_back(window.Model()->Cell(row, 0) + " @ " + window.Model()->Cell(row, 3));
        }
        return names;
    }
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(FindPlayer, ListsPlayersAsYouTypeAndChoosesTheirServer) {
    Open();
    GameServer* fragfest = AddServer(27960, {{"sv_hostname", "Fragfest"}, {"mapname", "q3dm17"}},
                                     {{"^1Ze^7phyr", 12, 40}, {"Sarge", 3, 0}});
    AddServer(27961, {{"sv_hostname", "Other"}, {"mapname", "q3dm6"}},
              {{"ZEPHYRUS", 1, 50}, {"Ann", 2, 60}});
    ShowServers();

    FindPlayerWindow& window = OpenWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(Frame().Action(CommandId::FindPlayer)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    EXPECT_EQ(window.Model()->RowCount(), 0);

    QTest::keyClicks(window.SearchField(), QStringLiteral("zeph"));
    EXPECT_EQ(Names(window), (std::vector<std::string>{"Zephyr @ Fragfest", "ZEPHYRUS @ Other"}));
    // Score, ping, the server's map, players and ping.
    EXPECT_EQ(window.Model()->Cell(0, 1), "12");
    EXPECT_EQ(window.Model()->Cell(0, 2), "40");
    EXPECT_EQ(window.Model()->Cell(0, 4), "q3dm17");
    EXPECT_EQ(window.Model()->Cell(0, 5), "1+1 / 0");
    QTest::keyClicks(window.SearchField(), QStringLiteral("YR^3U"));
    EXPECT_EQ(Names(window), (std::vector<std::string>{"ZEPHYRUS @ Other"}));
    window.SearchField()->setText(QStringLiteral("sarge"));
    EXPECT_EQ(Names(window), (std::vector<std::string>{"Sarge (bot) @ Fragfest"}));

    // The tree hides Fragfest: Enter moves it to "All" and selects the server.
    InfoMap conditions;
    conditions.SetAt("mapname", "q3dm6");
    Document().SetFilterConditions(conditions);
    ShowServers();
    ASSERT_FALSE(List()->SelectServer(*fragfest));
    QTest::keyClick(window.SearchField(), Qt::Key_Return);
    EXPECT_EQ(Document().GetFilterConditions().GetCount(), 0);
    EXPECT_EQ(Document().GetSelectedServer(), fragfest);
    EXPECT_EQ(List()->SelectedServers(), std::vector<GameServer*>{fragfest});

    // A server the show options hide is named as such.
    Document().ToggleShowFlag(ShowFlag::BotsOnly);
    window.SearchField()->setText(QStringLiteral("an"));
    AddServer(27962, {{"sv_hostname", "Bots"}}, {{"Anubot", 1, 0}});
    ShowServers();
    EXPECT_EQ(Names(window), (std::vector<std::string>{"Ann @ Other", "Anubot (bot) @ Bots"}));
    window.List()->selectRow(1);
    window.List()->setCurrentIndex(window.Model()->index(1, 0));
    emit window.List()->activated(window.Model()->index(1, 0));
    EXPECT_EQ(TakeOpenMessage(), "The show options of the View menu hide this server.");

    // Join selects the server and connects: Quake 3 has no program here, which is said.
    ModalAnswers answers;
    window.List()->setCurrentIndex(window.Model()->index(0, 0));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("&Join")) {
            button->click();
        }
    }
    EXPECT_EQ(Document().GetSelectedServer()->GetName(), "Other");
    EXPECT_EQ(answers.messages.size(), 1u);
}

TEST_F(FindPlayer, FollowsTheRecordsAndChoosesAcrossGames) {
    Open();
    FindPlayerWindow& window = OpenWindow();
    window.SearchField()->setText(QString::fromUtf8("zo\xC3\xAB"));
    EXPECT_EQ(window.Model()->RowCount(), 0);
    // Latin-1 bytes from the wire, found by their UTF-8 spelling in any case.
    AddServer(27960, {{"sv_hostname", "Nordic"}}, {{"ZO\xCB", 1, 30}});
    ShowServers();
    EXPECT_EQ(Names(window), (std::vector<std::string>{"ZO\xCB @ Nordic"}));
    window.AllGamesBox()->setChecked(true);
    EXPECT_EQ(window.Model()->Cell(0, 7), "Quake 3");
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
    // Opening it again keeps the text and searches afresh.
    EXPECT_EQ(&OpenWindow(), &window);
    EXPECT_EQ(window.Model()->RowCount(), 1);
}

} // namespace
} // namespace tarnwick::ui::test
