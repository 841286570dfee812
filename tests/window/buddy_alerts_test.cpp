// Buddy alerts in the window: a refresh that finds a buddy tells of them once, with Join; a
// buddy on a server the filter hides counts; staying quiet while they stay.
#include "core/players/buddy_list.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/scripted_lab.h"
#include "tests/window/window_support.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/players/buddies_dialog.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_list_view.h"

#include <QComboBox>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

class BuddyAlertsInTheWindow : public WindowTest {};

TEST_F(BuddyAlertsInTheWindow, ARefreshTellsOfEachArrivalOnce) {
    tarnwick::test::ScriptedLab lab(lab::LabGame::Quake3,
                                    {{"Fragfest", {tarnwick::test::Player("^1Zeph^7yr", "Zephyr")}},
                                     {"Other", {tarnwick::test::Player("Ann", "Ann")}}});
    Configure([](SettingsStore& store) {
        WriteBuddies(store, {{"zephyr", BuddyMatch::Exact}, {"a*", BuddyMatch::Wildcard}});
        store.WriteInt("Settings\\Filters", "Password", 0);
    });
    Open();
    Master().CreateServer("127.0.0.1", lab.farm.PortOf(0));
    // A passworded server the filter hides, with a buddy on it.
    AddServer(27999, {{"sv_hostname", "Hidden"}, {"g_needpass", "1"}}, {{"Anna", 1, 40}});
    ShowServers();
    ASSERT_EQ(List()->Model()->RowCount(), 1);

    QSignalSpy shown(Frame().Notifier(), &DesktopNotifier::Shown);
    Frame().Action(CommandId::RefreshVisible)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 2; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(List()->ServerAt(0)->players.at(0).Get("name", ""), "Zephyr");

    // They stay: nothing more.
    Frame().Action(CommandId::RefreshVisible)->trigger();
    QTest::qWait(500);
    EXPECT_EQ(shown.count(), 2);
}

// The Buddies dialog adds, edits and removes; "Add to buddies" on a player adds the name.
TEST_F(BuddyAlertsInTheWindow, TheBuddyListIsEditedInItsDialogAndFromThePlayersPane) {
    Configure([](SettingsStore& store) {
        WriteBuddies(store, {{"zephyr", BuddyMatch::Exact}, {"gone", BuddyMatch::Contains}});
    });
    Open();
    WithDialog<BuddiesDialog>(
        [&] { Frame().Action(CommandId::Buddies)->trigger(); },
        [](BuddiesDialog& dialog) {
            QTableWidget* table = dialog.Table();
            ASSERT_EQ(table->rowCount(), 2);
            table->item(0, 0)->setText(QStringLiteral("[FTW]*"));
            qobject_cast<QComboBox*>(table->cellWidget(0, 1))->setCurrentIndex(2);
            table->selectRow(1);
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("&Remove")) {
                    button->click();
                }
            }
            dialog.AddRow({"Ann", BuddyMatch::Contains});
            dialog.AddRow({"^1", BuddyMatch::Exact}); // left out
            dialog.accept();
        });
    const auto stored = [this] { return ReadBuddies(QtSettingsStore(SettingsFile(), nullptr)); };
    EXPECT_EQ(stored(), (std::vector<Buddy>{{"[FTW]*", BuddyMatch::Wildcard},
                                            {"Ann", BuddyMatch::Contains}}));

    GameServer* server = AddServer(27960, {{"sv_hostname", "X"}}, {{"^2Zo\xC3\xAB", 1, 40}});
    Document().SetSelectedServer(server);
    Document().UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
    CPlayerInfoView* players = PlayersPane();
    EXPECT_FALSE(players->IsBuddyRow(0));
    const QRect cell = players->visualRect(players->Model()->index(0, 0));
    WithPopupMenu([&] { emit players->customContextMenuRequested(cell.center()); },
                  [](QMenu& menu) {
                      ASSERT_EQ(menu.actions().size(), 1);
                      EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Add to &buddies"));
                      menu.actions()[0]->trigger();
                  });
    EXPECT_EQ(stored().back(), (Buddy{"Zo\xC3\xAB", BuddyMatch::Exact}));
    // The pane shows its buddies in bold.
    EXPECT_TRUE(players->IsBuddyRow(0));
    EXPECT_TRUE(
        players->Model()->data(players->Model()->index(0, 0), Qt::FontRole).value<QFont>().bold());
}

} // namespace
} // namespace tarnwick::ui::test
