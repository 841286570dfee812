// The live list against the lab: rows change in place as servers answer, before the refresh
// ends, with the sort and the selection holding; the status bar counts with Cancel, and Escape
// in the list cancels too; the commands that change the list wait; closing the window stops the
// refresh; the Settings dialog's box chooses the live list.
#include "core/settings/settings_layout.h"
#include "tests/window/window_support.h"
#include "ui/host/progress_dialog.h"
#include "ui/host/qt_ui_host.h"
#include "ui/window/commands.h"
#include "ui/window/live_refresh_bar.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

using lab::Behaviour;
using tarnwick::test::Quake3Lab;

// Runs refreshes in a real main window against simulated servers on loopback and checks the list
// while answers are still coming in. The settings are written before the window opens, the records
// are added next, and then a command starts the refresh and returns while it is still running.
// From there the tests run the event loop until a number of servers is done or the refresh has
// ended, and compare rows, status bar and commands with what the simulated servers hold. The tests
// that go through several ways of stopping reuse one settings file and data folder, so each pass
// closes the window and deletes both files.
class LiveList : public WindowTest {
protected:
    // The caller's own settings are written after the live flag and before Open, so the window
    // starts with them. The records made here hold only an address, so any name seen later came
    // from an answer.
    void OpenWithRecords(const Quake3Lab& lab,
                         const std::function<void(SettingsStore&)>& write = {}) {
        Configure([&](SettingsStore& store) {
            WriteFlag(store, kLiveRefresh, true);
            // The callback may be left out, and calling an empty std::function throws.
            if (write) {
                write(store);
            }
        });
        Open();
        for (std::size_t i = 0; i < lab.servers.size(); ++i) {
            Master().CreateServer("127.0.0.1", lab.PortOf(i));
        }
        ShowServers();
    }
    // All the simulated servers share one address, so the port alone tells them apart.
    GameServer* RecordOf(const Quake3Lab& lab, std::size_t index) {
        return Master().FindServer("127.0.0.1", lab.PortOf(index));
    }
    // This and the button below are looked up on every call, so no pointer outlives a window that
    // a test closes and opens again.
    QLabel* Progress() { return PartOf<QLabel>(Frame(), LiveRefreshBar::kStatusName); }
    QPushButton* CancelButton() {
        return PartOf<QPushButton>(Frame(), LiveRefreshBar::kCancelName);
    }
    bool Enabled(CommandId id) { return Frame().Action(id)->isEnabled(); }
    // The commands that change the list, the game choices among them.
    std::vector<CommandId> ListCommands() {
        // Callers expect all of these disabled during a refresh and enabled when idle, so only
        // commands that an idle window enables belong here. Refresh selected needs a selected row,
        // so callers select one before they expect the whole set enabled.
        std::vector<CommandId> ids{CommandId::CheckForNewServers, CommandId::DeleteOldServers,
                                   CommandId::RefreshAllServers,  CommandId::RefreshVisible,
                                   CommandId::RefreshSelected,    CommandId::AddServer,
                                   CommandId::ImportServers,      CommandId::ConfigureGames};
        for (const CommandInfo& info : AllCommands()) {
            if (GameOfCommand(info.id) == GAME_QUAKE3) {
                ids.push_back(info.id);
            }
        }
        return ids;
    }
};

TEST_F(LiveList, RowsChangeInPlaceAsServersAnswerAndTheSortAndSelectionHold) {
    Quake3Lab lab(std::vector<Behaviour>{Behaviour::Normal, Behaviour::Normal, Behaviour::Slow,
                                         Behaviour::Slow, Behaviour::Silent});
    // A delay of 1.5 seconds on servers 2 and 3 leaves time to look at the list when 0 and 1 have
    // answered and the rest have not.
    lab.farm.SetDelay(2, 1500);
    lab.farm.SetDelay(3, 1500);
    OpenWithRecords(lab);
    QAbstractItemModelTester tester(List()->Model());
    ASSERT_EQ(List()->Model()->RowCount(), 5);
    // A slow server is selected: the quick ones' rows move above it as they answer.
    GameServer* chosen = RecordOf(lab, 2);
    // The row is searched for by record, as the order of five servers without a ping is not
    // assumed.
    for (int row = 0; row < 5; ++row) {
        if (List()->ServerAt(row) == chosen) {
            SelectRows({row});
            // Selection and current index are separate in Qt; both are set because both are
            // checked after the rows have moved.
            List()->setCurrentIndex(List()->Model()->index(row, 0));
        }
    }
    ASSERT_EQ(List()->SelectedServers(), std::vector<GameServer*>{chosen});
    const std::vector<CommandId> listCommands = ListCommands();
    for (const CommandId id : listCommands) {
        EXPECT_TRUE(Enabled(id)) << static_cast<int>(id);
    }

    Frame().Action(CommandId::RefreshVisible)->trigger();
    ASSERT_TRUE(Document().IsLiveRefreshing()) << "the command returns at once";
    EXPECT_EQ(program_->Host().RunningProgress(), nullptr) << "no progress window";
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_TRUE(CancelButton()->isVisible());
    // Read right after the trigger, before the test runs the event loop, so nothing is counted
    // yet.
    EXPECT_EQ(Progress()->text(), "Queried 0 of 5 servers");
    for (const CommandId id : listCommands) {
        EXPECT_FALSE(Enabled(id)) << static_cast<int>(id);
    }
    // These work on the selected server without changing which servers are listed, so they stay
    // available.
    for (const CommandId id : {CommandId::Connect, CommandId::ViewDetails, CommandId::CopyDetails,
                               CommandId::CopyIP, CommandId::AddToFavourites}) {
        EXPECT_TRUE(Enabled(id)) << static_cast<int>(id);
    }

    // The quick servers show while the slow ones are still out.
    const auto named = [&](std::size_t index) {
        for (int row = 0; row < List()->Model()->RowCount(); ++row) {
            if (List()->ServerAt(row) == RecordOf(lab, index)) {
                return List()->Model()->Cell(row, Column("Name")) ==
                       lab.servers[index].plainHostname;
            }
        }
        return false;
    };
    // The macro runs the event loop between tries, which is what lets the answers reach the list.
    QTRY_VERIFY_WITH_TIMEOUT(named(0) && named(1), 5000);
    EXPECT_TRUE(Document().IsLiveRefreshing()) << "rows came before the end";
    EXPECT_FALSE(named(2));
    EXPECT_EQ(Progress()->text(), "Queried 2 of 5 servers");
    // They moved to the top under the ping sort.
    EXPECT_TRUE(List()->ServerAt(0) == RecordOf(lab, 0) || List()->ServerAt(0) == RecordOf(lab, 1));
    EXPECT_EQ(List()->SelectedServers(), std::vector<GameServer*>{chosen});
    // The current row must follow its server as well, or the keyboard would carry on from a
    // different one.
    EXPECT_EQ(List()->ServerAt(List()->currentIndex().row()), chosen);
    // The list stays usable: the person sorts by name meanwhile.
    List()->Model()->sort(Column("Name"), Qt::AscendingOrder);
    EXPECT_EQ(List()->SelectedServers(), std::vector<GameServer*>{chosen});
    // Back to ping order, which the checks after the end rely on.
    List()->Model()->sort(Column("Ping"), Qt::AscendingOrder);

    // The time allowed covers the two delayed answers and the wait for the server that never
    // replies.
    QTRY_VERIFY_WITH_TIMEOUT(!Document().IsLiveRefreshing(), 10000);
    QApplication::processEvents();
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_FALSE(CancelButton()->isVisible());
    // Server 4 is left out because it never answers and so never gets a name.
    for (const std::size_t index : {0U, 1U, 2U, 3U}) {
        EXPECT_TRUE(named(index)) << index;
    }
    EXPECT_EQ(List()->SelectedServers(), std::vector<GameServer*>{chosen});
    // Sorted by ping, smallest first; the silent server last.
    int previous = -1;
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        const int ping = std::stoi(List()->Model()->Cell(row, Column("Ping")));
        EXPECT_GE(ping, previous);
        previous = ping;
    }
    EXPECT_EQ(List()->ServerAt(4), RecordOf(lab, 4));
    for (const CommandId id : listCommands) {
        EXPECT_TRUE(Enabled(id)) << static_cast<int>(id);
    }
    // The panes show the selected server's new data, and the counts are recounted.
    EXPECT_GT(InfoPane()->Model()->RowCount(), 3);
    EXPECT_EQ(PlayersPane()->Model()->RowCount(), static_cast<int>(lab.servers[2].players.size()));
    // Only the four servers that answered count; the silent one told nobody its players.
    int humans = 0;
    int bots = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        humans += lab.servers[i].HumanCount();
        bots += lab.servers[i].BotCount();
    }
    // The bots are added only when there are some: 7 humans and 2 bots read "Players: 7+2", 7
    // humans alone "Players: 7".
    EXPECT_EQ(StatusText(2), bots > 0 ? QStringLiteral("Players: %1+%2").arg(humans).arg(bots)
                                      : QStringLiteral("Players: %1").arg(humans));
}

TEST_F(LiveList, CancelAndEscapeStopItAndTheServersNotYetDoneKeepTheirData) {
    // The lambdas look up the button and the list when they are called, so they reach the window
    // that the current pass opened.
    const struct {
        const char* way;
        std::function<void()> cancel;
    } cases[] = {
        {"Cancel button", [this] { QTest::mouseClick(CancelButton(), Qt::LeftButton); }},
        {"Escape in the list", [this] { QTest::keyClick(List(), Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // Forty answers held back by 100 ms each, with fast refresh off and a query count of 1,
        // keep the run long enough to be stopped. One after another they would take about four
        // seconds.
        Quake3Lab lab(std::vector<Behaviour>(40, Behaviour::Slow));
        for (std::size_t i = 0; i < 40; ++i) {
            lab.farm.SetDelay(i, 100);
        }
        OpenWithRecords(lab, [](SettingsStore& store) {
            WriteFlag(store, kFastRefresh, false);
            WriteSetting(store, kQueryServerCount, 1);
        });
        Frame().Action(CommandId::RefreshVisible)->trigger();
        // At least two servers must be done before the cancel, so that finished and untouched
        // records can be told apart.
        QTRY_VERIFY_WITH_TIMEOUT(Document().LiveQueried() >= 2, 10000);
        c.cancel();
        // The button goes grey at once though the refresh may still be winding down, which is why
        // its end is waited for next.
        EXPECT_FALSE(CancelButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Document().IsLiveRefreshing(), 10000);
        QApplication::processEvents();
        int queried = 0;
        for (int row = 0; row < List()->Model()->RowCount(); ++row) {
            const GameServer* server = List()->ServerAt(row);
            const bool done = server->LastOutcome() != QueryOutcome::NotQueried;
            queried += done ? 1 : 0;
            // Checks both directions: a server that was queried shows a real ping, and one that
            // was not still shows 9999.
            EXPECT_EQ(List()->Model()->Cell(row, Column("Ping")) == "9999", !done) << row;
            if (!done) {
                EXPECT_EQ(List()->Model()->Cell(row, Column("Name")), "") << row;
            }
        }
        // Two were done before the cancel, and more may finish while it takes effect, so only the
        // bounds are fixed.
        EXPECT_GE(queried, 2);
        EXPECT_LT(queried, 40);
        EXPECT_TRUE(Enabled(CommandId::RefreshVisible));
        // Close before deleting, since closing writes the list file; otherwise the next pass would
        // start with these forty records.
        Close();
        std::filesystem::remove(SettingsFile());
        std::filesystem::remove(DataFolder() / "Q3Servers.xml");
    }
}

TEST_F(LiveList, ClosingTheWindowStopsTheRefreshAndSavesWhatFinished) {
    Quake3Lab lab(std::vector<Behaviour>(40, Behaviour::Slow));
    for (std::size_t i = 0; i < 40; ++i) {
        lab.farm.SetDelay(i, 100);
    }
    OpenWithRecords(lab, [](SettingsStore& store) {
        WriteFlag(store, kFastRefresh, false);
        WriteSetting(store, kQueryServerCount, 1);
    });
    Frame().Action(CommandId::RefreshVisible)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Document().LiveQueried() >= 2, 10000);
    EXPECT_TRUE(Frame().close());
    // No events are run after close() returns, so the refresh must already have ended inside it.
    EXPECT_FALSE(Document().IsLiveRefreshing());
    int answered = 0;
    for (const auto& server : Master().Servers()) {
        // Counted from the records in memory while the program is still there, to be compared with
        // the saved file.
        answered += server->LastOutcome() == QueryOutcome::Answered ? 1 : 0;
    }
    EXPECT_GE(answered, 2);
    EXPECT_LT(answered, 40);
    // The program is gone before the file is read, so the count below comes from disk alone.
    program_.reset();
    // The list file holds the servers that answered before the close.
    tarnwick::test::ListMaster reread;
    LoadList(reread, DataFolder(), nullptr, nullptr);
    int named = 0;
    for (const auto& server : reread.Servers()) {
        named += server->GetName().empty() ? 0 : 1;
    }
    // The records started without names, so a name in the file marks a server whose answer was
    // saved.
    EXPECT_EQ(named, answered);
}

// Refresh all asks the master without the progress window too: the status bar says so with
// Cancel, the list stays usable and the commands that change it wait; then the new servers show
// and everything is refreshed live.
TEST_F(LiveList, RefreshAllAsksTheMasterWithoutTheProgressWindow) {
    Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
    Configure([&](SettingsStore& store) {
        WriteFlag(store, kLiveRefresh, true);
        // Sends the master queries to the lab's own port, so the test does not depend on a real
        // master server.
        tarnwick::test::PointMastersAt(store, lab.MasterPort());
    });
    Open();
    // Only server 0 is listed at first; the other two can come only from the master's answer.
    GameServer* listed = Master().CreateServer("127.0.0.1", lab.PortOf(0));
    ShowServers();
    QAbstractItemModelTester tester(List()->Model());
    SelectRows({0});
    bool shown = false;
    // Serves as the connection's context: it is declared after the flag and so destroyed before
    // it, which ends the connection while the flag still exists.
    const QObject scope;
    QObject::connect(&program_->Host(), &QtUiHost::ProgressShown, &scope,
                     [&](CProgressDlg*) { shown = true; });

    Frame().Action(CommandId::RefreshAllServers)->trigger();
    ASSERT_TRUE(Document().IsContactingMaster()) << "the command returns at once";
    EXPECT_EQ(Progress()->text(), "Contacting master server...");
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_TRUE(CancelButton()->isVisible());
    EXPECT_TRUE(CancelButton()->isEnabled());
    for (const CommandId id : ListCommands()) {
        EXPECT_FALSE(Enabled(id)) << static_cast<int>(id);
    }
    for (const CommandId id : {CommandId::Connect, CommandId::ViewDetails, CommandId::CopyIP}) {
        EXPECT_TRUE(Enabled(id)) << static_cast<int>(id);
    }
    // The person sorts meanwhile; the selection holds.
    List()->Model()->sort(Column("Name"), Qt::AscendingOrder);
    EXPECT_EQ(List()->SelectedServers(), std::vector<GameServer*>{listed});

    // One wait spans both phases, so IsLiveRefreshing has to stay true from asking the master
    // until the last server is done.
    QTRY_VERIFY_WITH_TIMEOUT(!Document().IsLiveRefreshing(), 10000);
    QApplication::processEvents();
    EXPECT_FALSE(shown) << "no progress window";
    EXPECT_FALSE(Progress()->isVisible());
    // The master names server 0 again, and it must join its existing record: one listed and two
    // new make three.
    ASSERT_EQ(Master().Servers().size(), 3U);
    for (const auto& server : Master().Servers()) {
        EXPECT_EQ(server->LastOutcome(), QueryOutcome::Answered) << server->GetAddressKey();
    }
    // The rows the filter admits (the lab draws some servers the default show options hide).
    ASSERT_EQ(List()->Model()->RowCount(), static_cast<int>(Document().GetVisibleServers().size()));
    ASSERT_GT(List()->Model()->RowCount(), 0);
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        EXPECT_FALSE(List()->Model()->Cell(row, Column("Name")).empty()) << row;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Server 0 was listed already and is named by the master as well, yet it is asked once
        // like the others.
        EXPECT_EQ(lab.farm.RequestCount(i), 1) << i;
    }
    // The fill at the end cleared the selection; Refresh selected wants one.
    SelectRows({0});
    for (const CommandId id : ListCommands()) {
        EXPECT_TRUE(Enabled(id)) << static_cast<int>(id);
    }
}

// Cancel, Escape or the close while the master is asked: what it lists joins the list
// unqueried, and no refresh follows.
TEST_F(LiveList, CancelOrCloseWhileTheMasterIsAskedQueriesNothing) {
    const struct {
        const char* way;
        std::function<void()> stop;
    } cases[] = {
        {"Cancel button", [this] { QTest::mouseClick(CancelButton(), Qt::LeftButton); }},
        {"Escape in the list", [this] { QTest::keyClick(List(), Qt::Key_Escape); }},
        {"the close", [this] { EXPECT_TRUE(Frame().close()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // The servers would answer at once if asked, so records left unqueried show that the stop
        // worked and not that replies were slow.
        Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
        Configure([&](SettingsStore& store) {
            WriteFlag(store, kLiveRefresh, true);
            tarnwick::test::PointMastersAt(store, lab.MasterPort());
        });
        Open();
        Frame().Action(CommandId::CheckForNewServers)->trigger();
        ASSERT_TRUE(Document().IsContactingMaster());
        c.stop();
        // Closing hides the window, so the button and the rows are checked only for the two ways
        // that leave it open. For the close there is no wait: the refresh must be over when
        // close() returns.
        if (Frame().isVisible()) {
            EXPECT_FALSE(CancelButton()->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!Document().IsLiveRefreshing(), 10000);
            QApplication::processEvents();
            EXPECT_EQ(List()->Model()->RowCount(), 3);
            EXPECT_TRUE(Enabled(CommandId::CheckForNewServers));
        }
        EXPECT_FALSE(Document().IsLiveRefreshing());
        ASSERT_EQ(Master().Servers().size(), 3U);
        for (const auto& server : Master().Servers()) {
            EXPECT_EQ(server->LastOutcome(), QueryOutcome::NotQueried);
        }
        // Counted at the servers' end, which rules out a query that was sent and whose answer was
        // then dropped.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(lab.farm.RequestCount(i), 0) << i;
        }
        Close();
        std::filesystem::remove(SettingsFile());
        std::filesystem::remove(DataFolder() / "Q3Servers.xml");
    }
}

TEST_F(LiveList, TheSettingsBoxChoosesTheLiveList) {
    Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
    OpenWithRecords(lab);
    EXPECT_TRUE(SettingTicked(QStringLiteral("Show servers as they answer")));
    WithDialog<CSettingsDlg>(
        [&] { Frame().Action(CommandId::Settings)->trigger(); },
        [&](CSettingsDlg& dialog) {
            BoxTitled(dialog, QStringLiteral("Show servers as they answer"))->setChecked(false);
            dialog.accept();
        });
    // The document takes the new choice as soon as the dialog is accepted, without a restart.
    EXPECT_FALSE(Document().GetQuerySettings().liveRefresh);
    // Now the progress window runs the refresh, and it has ended when the command returns.
    bool shown = false;
    const QObject scope;
    // Connected before the command, because the progress window comes and goes within the
    // trigger() call and could not be seen afterwards.
    QObject::connect(&program_->Host(), &QtUiHost::ProgressShown, &scope,
                     [&](CProgressDlg*) { shown = true; });
    Frame().Action(CommandId::RefreshVisible)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Document().IsLiveRefreshing());
    // The window is closed first, and a second store then reads the file, so the check covers what
    // was written to disk.
    Close();
    QtSettingsStore store(SettingsFile(), nullptr);
    EXPECT_FALSE(ReadFlag(store, kLiveRefresh));
}

} // namespace
} // namespace tarnwick::ui::test
