// Buddy alerts in the window: a refresh that finds a buddy tells of them once, with Join; a
// buddy on a server the filter hides counts; staying quiet while they stay. The "Buddies"
// column, "<Servers with buddies>", and the background watch asking where buddies were seen.
#include "core/games/game_definition.h"
#include "core/history/play_history.h"
#include "core/players/buddy_alerts.h"
#include "core/players/buddy_list.h"
#include "core/watch/watch_list.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/scripted_lab.h"
#include "tests/window/window_support.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/players/buddies_dialog.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/window/server_watcher.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

// Adds nothing to the window fixture but a suite name for these tests.
class BuddyAlertsInTheWindow : public WindowTest {};

TEST_F(BuddyAlertsInTheWindow, ARefreshTellsOfEachArrivalOnce) {
    // Just the first of these servers is handed to the master below, so Ann on "Other" is not
    // among the arrivals expected.
    tarnwick::test::ScriptedLab lab(lab::LabGame::Quake3,
                                    {{"Fragfest", {tarnwick::test::Player("^1Zeph^7yr", "Zephyr")}},
                                     {"Other", {tarnwick::test::Player("Ann", "Ann")}}});
    // Written before Open, so the window starts with these buddies and this filter.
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

    // The spy must listen before the refresh starts, or an early notification would be missed.
    QSignalSpy shown(Frame().Notifier(), &DesktopNotifier::Shown);
    Frame().Action(CommandId::RefreshVisible)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 2; }, 10000));
    // qWaitFor returns as soon as there are two, Zephyr on Fragfest and Anna by "a*" on the hidden
    // server; the extra wait gives a surplus one time to show up.
    QTest::qWait(200);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(List()->ServerAt(0)->players.at(0).Get("name", ""), "Zephyr");

    // They stay: nothing more.
    Frame().Action(CommandId::RefreshVisible)->trigger();
    // There is no signal to wait for when nothing should happen, so a fixed time has to do.
    QTest::qWait(500);
    EXPECT_EQ(shown.count(), 2);
}

// The Buddies dialog adds, edits and removes; "Add to buddies" on a player adds the name.
TEST_F(BuddyAlertsInTheWindow, TheBuddyListIsEditedInItsDialogAndFromThePlayersPane) {
    Configure([](SettingsStore& store) {
        WriteBuddies(store, {{"zephyr", BuddyMatch::Exact}, {"gone", BuddyMatch::Contains}});
    });
    Open();
    // The first function opens the dialog and the second works in it, ending with accept, which
    // stores the list.
    WithDialog<BuddiesDialog>(
        [&] { Frame().Action(CommandId::Buddies)->trigger(); },
        [](BuddiesDialog& dialog) {
            QTableWidget* table = dialog.Table();
            ASSERT_EQ(table->rowCount(), 2);
            table->item(0, 0)->setText(QStringLiteral("[FTW]*"));
            // The kind of match sits in a combo box in the second column; its index 2 is read back
            // below as Wildcard.
            qobject_cast<QComboBox*>(table->cellWidget(0, 1))->setCurrentIndex(2);
            // The button acts on the selected row, so the row is selected before the button is
            // looked up by its caption and clicked.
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
    // Reads the settings file through a store of its own, so the checks see what was written and
    // not what the window holds in memory.
    const auto stored = [this] { return ReadBuddies(QtSettingsStore(SettingsFile(), nullptr)); };
    EXPECT_EQ(stored(), (std::vector<Buddy>{{"[FTW]*", BuddyMatch::Wildcard},
                                            {"Ann", BuddyMatch::Contains}}));

    GameServer* server = AddServer(27960, {{"sv_hostname", "X"}}, {{"^2Zo\xC3\xAB", 1, 40}});
    Document().SetSelectedServer(server);
    // The players pane follows the document, so the new selection has to be announced before the
    // pane is read.
    Document().UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
    CPlayerInfoView* players = PlayersPane();
    EXPECT_FALSE(players->IsBuddyRow(0));
    // The menu is asked for at a point, and the centre of this cell tells the pane which player is
    // meant.
    const QRect cell = players->visualRect(players->Model()->index(0, 0));
    WithPopupMenu([&] { emit players->customContextMenuRequested(cell.center()); },
                  [](QMenu& menu) {
                      ASSERT_EQ(menu.actions().size(), 1);
                      EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Add to &buddies"));
                      menu.actions()[0]->trigger();
                  });
    // The name goes to the end of the list as an exact match, without the colour code "^2" it is
    // worn with.
    EXPECT_EQ(stored().back(), (Buddy{"Zo\xC3\xAB", BuddyMatch::Exact}));
    // The pane shows its buddies in bold.
    EXPECT_TRUE(players->IsBuddyRow(0));
    EXPECT_TRUE(
        players->Model()->data(players->Model()->index(0, 0), Qt::FontRole).value<QFont>().bold());
}

// The "Buddies" column counts the buddies on each server (after the game's columns, never in
// its stored layout) and goes with an empty list; "<Servers with buddies>" lists the servers
// with buddies, one the filter hides too, and follows the list.
TEST_F(BuddyAlertsInTheWindow, TheBuddiesColumnAndTheServersWithBuddiesFollowTheList) {
    Configure([](SettingsStore& store) { store.WriteInt("Settings\\Filters", "Password", 0); });
    Open();
    // Watches the model through the whole test and aborts at the first inconsistency, such as a
    // column that comes or goes without the signals that announce it.
    QAbstractItemModelTester tester(List()->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    GameServer* clan =
        AddServer(27960, {{"sv_hostname", "Clan"}}, {{"^1Zeph^7yr"}, {"[FTW]^2Max"}, {"Bob"}});
    GameServer* other = AddServer(27961, {{"sv_hostname", "Other"}}, {{"Carl"}});
    GameServer* hidden =
        AddServer(27962, {{"sv_hostname", "Hidden"}, {"g_needpass", "1"}}, {{"Zephyr"}});
    ShowServers();
    ASSERT_EQ(List()->Model()->RowCount(), 2);
    EXPECT_EQ(Column("Buddies"), -1) << "no buddy list, no column";
    const int gameColumns = List()->Model()->columnCount();
    // Stored while there is no buddy, and copied on the next line, so the end of the test has a
    // layout to compare with.
    List()->StoreLayout();
    const std::vector<ColumnDefinition> layout = Document().GetCurrentGame()->GetColumns();

    // Replaces the whole list: the table is emptied before the new rows go in, so an empty vector
    // clears it.
    const auto setBuddies = [this](const std::vector<Buddy>& buddies) {
        WithDialog<BuddiesDialog>([this] { Frame().Action(CommandId::Buddies)->trigger(); },
                                  [&buddies](BuddiesDialog& dialog) {
                                      dialog.Table()->setRowCount(0);
                                      for (const Buddy& buddy : buddies) {
                                          dialog.AddRow(buddy);
                                      }
                                      dialog.accept();
                                  });
    };
    // Finds the row by its server on each call, because sorting and changes to the list move rows.
    // "no row" keeps a server that is not listed apart from one whose cell is empty.
    const auto buddiesOn = [this](const GameServer* server) {
        for (int row = 0; row < List()->Model()->RowCount(); ++row) {
            if (List()->ServerAt(row) == server) {
                return QString::fromStdString(List()->Model()->Cell(row, Column("Buddies")));
            }
        }
        return QStringLiteral("no row");
    };

    // Zephyr through his colour codes; Max meets two patterns and counts once.
    setBuddies({{"zephyr", BuddyMatch::Exact},
                {"[ftw]*", BuddyMatch::Wildcard},
                {"max", BuddyMatch::Contains}});
    // The game's columns were counted before this one came, so their count is the index of the
    // first place after them.
    ASSERT_EQ(Column("Buddies"), gameColumns);
    EXPECT_EQ(List()->BuddiesColumn(), gameColumns);
    EXPECT_EQ(List()->horizontalHeader()->visualIndex(gameColumns), gameColumns) << "shown last";
    EXPECT_EQ(buddiesOn(clan), "2");
    EXPECT_EQ(buddiesOn(other), "") << "none shows nothing";
    // Puts the count of 2 above the empty cell of the other server.
    List()->Model()->sort(Column("Buddies"), Qt::DescendingOrder);
    EXPECT_EQ(List()->ServerAt(0), clan);

    QComboBox* groups = FavouriteGroupSelector();
    ASSERT_EQ(groups->itemText(3), "<Servers with buddies>");
    groups->setCurrentIndex(3);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit groups->activated(3);
    // Still two rows, but not the same two: "Other" has no buddy and goes, while the server hidden
    // by the filter comes in.
    ASSERT_EQ(List()->Model()->RowCount(), 2);
    EXPECT_EQ(buddiesOn(clan), "2");
    EXPECT_EQ(buddiesOn(hidden), "1");
    SelectRows({0, 1});
    EXPECT_FALSE(Frame().Action(CommandId::RemoveFromFavourites)->isEnabled()) << "no group";

    // Bob plays on Clan alone, so Hidden leaves the list without the group being chosen again.
    setBuddies({{"bob", BuddyMatch::Exact}});
    ASSERT_EQ(List()->Model()->RowCount(), 1);
    EXPECT_EQ(buddiesOn(clan), "1");

    // No buddies: no column, no server with buddies.
    setBuddies({});
    EXPECT_EQ(Column("Buddies"), -1);
    EXPECT_EQ(List()->BuddiesColumn(), -1);
    EXPECT_EQ(List()->Model()->columnCount(), gameColumns);
    EXPECT_EQ(List()->Model()->RowCount(), 0);
    // Stores the layout once more after the column has come and gone; it must equal the copy made
    // before there was a buddy.
    List()->StoreLayout();
    EXPECT_EQ(Document().GetCurrentGame()->GetColumns(), layout);
}

// Between refreshes the background watch asks the listed servers where a buddy was last seen
// (here one the filter hides, so no row's refresh tells of it) and tells of an arrival there
// once; after the buddies left, it asks there no more.
TEST_F(BuddyAlertsInTheWindow, TheBackgroundWatchAsksWhereBuddiesWereSeen) {
    tarnwick::test::ScriptedLab lab(
        lab::LabGame::Quake3,
        {{"Fragfest",
          {tarnwick::test::Player("Ann", "Ann"), tarnwick::test::Player("^1Zeph^7yr", "Zephyr")},
          {{"g_needpass", "1"}}},
         {"Elsewhere", {tarnwick::test::Player("Zephyr", "Zephyr")}}});
    // The number counts players from the front of the script: 1 leaves Ann, and further down -1
    // brings back the whole script and 0 empties the server.
    lab.farm.SetHumans(0, 1); // Ann alone
    const std::string fragfest = lab.farm.AddressOf(0);
    Configure([&](SettingsStore& store) {
        store.WriteInt("Settings\\Filters", "Password", 0);
        // A long interval keeps the watcher's own timer out of the way, so the rounds counted here
        // are those the test starts.
        WriteSetting(store, kWatchInterval, 3600);
        WriteBuddies(store, {{"ann", BuddyMatch::Exact}, {"zephyr", BuddyMatch::Exact}});
        // A refresh a minute ago saw Ann there.
        BuddySighting seen;
        // With this sighting stored as present, finding Ann in the first round is no arrival.
        // Zephyr has no sighting here, so he will be one.
        seen.server = fragfest;
        seen.buddy = {"ann", BuddyMatch::Exact};
        seen.present = true;
        seen.toldAt = PlayTimeNow() - 60;
        WriteBuddySightings(store, std::vector<BuddySighting>(1, seen));
    });
    Open();
    const GameServer* listed =
        AddServer(lab.farm.PortOf(0), {{"sv_hostname", "Fragfest"}, {"g_needpass", "1"}});
    // Elsewhere is listed and has Zephyr on it, but no sighting is stored for it, which is why the
    // rounds must leave it alone.
    Master().CreateServer("127.0.0.1", lab.farm.PortOf(1));
    ShowServers();
    ASSERT_EQ(List()->Model()->RowCount(), 1) << "Fragfest is hidden";

    ServerWatcher& watcher = *Frame().Watches();
    QSignalSpy started(&watcher, &ServerWatcher::RoundStarted);
    std::vector<BuddyArrival> arrived;
    QObject::connect(&watcher, &ServerWatcher::BuddyArrived, &watcher,
                     [&arrived](const BuddyArrival& arrival) { arrived.push_back(arrival); });
    QSignalSpy shown(Frame().Notifier(), &DesktopNotifier::Shown);
    // Runs one round and waits for its end. The spy is made before the round starts, and its wait
    // counts signals that arrive from then on. -1 marks a round that did not end in time, a value
    // no check expects.
    const auto round = [&] {
        QSignalSpy ended(&watcher, &ServerWatcher::RoundEnded);
        watcher.RunRound();
        if (!ended.wait(10000)) {
            ADD_FAILURE() << "the round never ended";
            return -1;
        }
        return ended.takeFirst().at(0).toInt();
    };
    // Reads from the settings file which servers have a buddy sighting, so it shows what the
    // watcher has stored.
    const auto stored = [this] {
        return ServersWhereBuddiesWereSeen(QtSettingsStore(SettingsFile(), nullptr), GAME_QUAKE3);
    };

    EXPECT_EQ(round(), 1);
    EXPECT_EQ(lab.farm.RequestCount(0), 1);
    EXPECT_EQ(lab.farm.RequestCount(1), 0) << "no buddy was seen there";
    // The server was added without players, so the one counted now came from the lab's answer.
    EXPECT_EQ(listed->GetPlayerCount(), 1) << "the answer reached the list";
    EXPECT_TRUE(arrived.empty()) << "Ann stays";

    lab.farm.SetHumans(0, -1); // Zephyr comes
    EXPECT_EQ(round(), 1);
    // Stops the test here if nobody arrived, because the checks below read the first entry.
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].player, "Zephyr");
    EXPECT_EQ(arrived[0].server, fragfest);
    EXPECT_EQ(arrived[0].serverName, "Fragfest");
    EXPECT_EQ(arrived[0].buddy, (Buddy{"zephyr", BuddyMatch::Exact}));
    // The notification comes through the event loop after the round has ended, so it is awaited on
    // its own.
    ASSERT_TRUE(shown.wait(10000)) << "the desktop is told";
    // Ann and Zephyr are both there by now, yet the server is named once.
    EXPECT_EQ(stored(), std::vector<std::string>{fragfest}) << "kept for the terminal";

    EXPECT_EQ(round(), 1);
    EXPECT_EQ(arrived.size(), 1u) << "Zephyr stays";

    lab.farm.SetHumans(0, 0); // both leave
    // The sightings still stand when this round begins, so the server is asked once more; its
    // empty answer is what clears them.
    EXPECT_EQ(round(), 1);
    EXPECT_TRUE(stored().empty());
    const int asked = lab.farm.RequestCount(0);
    // Drops the rounds recorded so far, so anything in the spy afterwards comes from the next
    // call.
    started.clear();
    // Called directly and not through round(): with nowhere to ask, no round starts, and waiting
    // for its end would time out as a failure.
    watcher.RunRound();
    QTest::qWait(300);
    EXPECT_TRUE(started.isEmpty()) << "nowhere left to ask";
    EXPECT_EQ(lab.farm.RequestCount(0), asked);
    EXPECT_EQ(arrived.size(), 1u);
    EXPECT_EQ(shown.size(), 1) << "one notification in all";
}

} // namespace
} // namespace tarnwick::ui::test
