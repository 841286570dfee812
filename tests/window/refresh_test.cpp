// The window against the lab: Refresh selected and Refresh visible rewrite their rows and keep
// or recount the status bar; Refresh all servers, end to end, lists the lab's servers; the
// progress window shows the queries and cancels them.
#include "core/document/progress_job.h"
#include "core/games/create_games.h"
#include "tests/support/descriptor_room.h"
#include "tests/window/window_support.h"
#include "ui/dialogs/configure_games_dialog.h"
#include "ui/dialogs/game_config_page.h"
#include "ui/host/progress_dialog.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <set>
#include <sys/resource.h>

namespace tarnwick::ui::test {
namespace {

using lab::Behaviour;
using tarnwick::test::Quake3Lab;

// Runs the window against a lab of simulated servers on loopback and checks what reaches the rows,
// the panes, the status bar and the messages. A test sets up the lab first, because the ports
// written to the settings or the records come from it. OpenWithRecords then lists its servers
// unqueried, while other tests let the window fetch them from the lab's master. Rows move when
// pings arrive, so LabIndex leads from a row back to its lab server. Tests that ask a master wait
// until the document is no longer busy; the plain refreshes are read as soon as their trigger
// returns.
class Refresh : public WindowTest {
protected:
    // The lab's servers listed unqueried (ping 9999, no players).
    void OpenWithRecords(const Quake3Lab& lab) {
        // The window comes first, since the records are added to the master list of the running
        // program.
        Open();
        for (std::size_t i = 0; i < lab.servers.size(); ++i) {
            Master().CreateServer("127.0.0.1", lab.PortOf(i));
        }
        ShowServers();
    }
    // The lab's index of the server in a row.
    std::size_t LabIndex(const Quake3Lab& lab, int row) {
        const GameServer* server = List()->ServerAt(row);
        for (std::size_t i = 0; i < lab.servers.size(); ++i) {
            if (server->GetPort() == lab.PortOf(i)) {
                return i;
            }
        }
        // Records the failure without ending the test, because a function with a return value
        // cannot use a fatal assertion. The 0 that follows only gives the caller a usable index.
        ADD_FAILURE() << "row " << row << " is no lab server";
        return 0;
    }
};

TEST_F(Refresh, SelectedRowsAreRewrittenAndTheCountsStay) {
    Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
    OpenWithRecords(lab);
    ASSERT_EQ(List()->Model()->RowCount(), 3);
    EXPECT_EQ(StatusText(1), "Servers: 3");
    EXPECT_EQ(StatusText(2), "Players: 0");

    // The Rows flag widens the selection from the one cell to its whole row.
    List()->selectionModel()->select(List()->Model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Kept as a pointer, not a row number: the new ping can move the server to another place in
    // the sorted list.
    GameServer* chosen = List()->ServerAt(0);
    const std::size_t index = LabIndex(lab, 0);
    Frame().Action(CommandId::RefreshSelected)->trigger();

    int rewritten = -1;
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        const bool isChosen = List()->ServerAt(row) == chosen;
        const std::string ping = List()->Model()->Cell(row, Column("Ping"));
        // Compares two truth values, so it fails both when the chosen row still shows 9999 and
        // when another row was queried as well.
        EXPECT_EQ(ping == "9999", !isChosen) << row;
        if (isChosen) {
            rewritten = row;
        }
    }
    // Row -1 must not reach the Cell calls below.
    ASSERT_GE(rewritten, 0);
    EXPECT_EQ(List()->Model()->Cell(rewritten, Column("Name")), lab.servers[index].plainHostname);
    // Refresh selected leaves the counts alone, so this stays at 0 even if the server now has
    // players, which the pane below does show.
    EXPECT_EQ(StatusText(2), "Players: 0");
    // The panes show the refreshed server.
    EXPECT_GT(InfoPane()->Model()->RowCount(), 3);
    EXPECT_EQ(PlayersPane()->Model()->RowCount(),
              static_cast<int>(lab.servers[index].players.size()));
}

TEST_F(Refresh, VisibleRowsAreRewrittenAndTheCountsRecounted) {
    Quake3Lab lab(std::vector<Behaviour>(4, Behaviour::Normal));
    OpenWithRecords(lab);
    Frame().Action(CommandId::RefreshVisible)->trigger();
    int humans = 0;
    int bots = 0;
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        // Looked up for every row, as the order of the rows no longer follows the order of the
        // lab.
        const lab::SimServer& expected = lab.servers[LabIndex(lab, row)];
        EXPECT_EQ(List()->Model()->Cell(row, Column("Name")), expected.plainHostname);
        EXPECT_NE(List()->Model()->Cell(row, Column("Ping")), "9999");
        humans += expected.HumanCount();
        bots += expected.BotCount();
    }
    // Bots are added after a plus sign only when there are some: 5 humans and 2 bots give
    // "Players: 5+2", 5 humans alone "Players: 5".
    const QString players = bots > 0 ? QStringLiteral("Players: %1+%2").arg(humans).arg(bots)
                                     : QStringLiteral("Players: %1").arg(humans);
    EXPECT_EQ(StatusText(2), players);
    // Sorted by ping, smallest first.
    int previous = -1;
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        // Compared as numbers; as text, "100" would come before "20". Equal pings are allowed.
        const int ping = std::stoi(List()->Model()->Cell(row, Column("Ping")));
        EXPECT_GE(ping, previous);
        previous = ping;
    }
}

TEST_F(Refresh, AnEngineThatCannotRunIsShownAndTheWindowKeepsItsRowsAndGoesOn) {
    Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
    OpenWithRecords(lab);
    // A normal refresh first, so that there are real names to lose and request counts to compare
    // with.
    Frame().Action(CommandId::RefreshVisible)->trigger();
    std::vector<std::string> names;
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        names.push_back(List()->Model()->Cell(row, Column("Name")));
    }
    ASSERT_EQ(names.size(), 3u);
    const std::vector<int> asked = {lab.farm.RequestCount(0), lab.farm.RequestCount(1),
                                    lab.farm.RequestCount(2)};

    ModalAnswers answers;
    // What the failure will show, shown once with descriptors to spare, for the sanitizers' own.
    Frame().grab();
    program_->Host().ShowMessage("first", "", MessageKind::Error);
    answers.messages.clear();
    // Takes away the free file descriptors and returns the former limit, which is put back right
    // after the trigger. No check stands in between: a fatal one would leave the test and keep the
    // whole process short of descriptors.
    const rlimit limit = tarnwick::test::LeaveRoomFor(0);
    Frame().Action(CommandId::RefreshVisible)->trigger();
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_EQ(answers.messages.size(), 1u);
    // Compared only up to the bracket, because the reason inside it comes from the system.
    EXPECT_TRUE(answers.messages[0].startsWith(
        "Unable to query the servers: cannot wait for the servers' replies ("))
        << answers.messages[0].toStdString();
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        // Compared row by row, so the order has to survive the failure along with the names.
        EXPECT_EQ(List()->Model()->Cell(row, Column("Name")), names[static_cast<std::size_t>(row)]);
    }
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(lab.farm.RequestCount(i), asked[i]) << "nothing was sent";
    }

    // The next refresh runs as ever.
    EXPECT_TRUE(Frame().isVisible());
    Frame().Action(CommandId::RefreshVisible)->trigger();
    // Still the one message from before, so the second refresh reported nothing.
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(lab.farm.RequestCount(0), asked[0] + 1);
}

TEST_F(Refresh, AllServersEndToEndListsTheLabsServers) {
    std::vector<Behaviour> behaviours(30, Behaviour::Normal);
    behaviours[3] = Behaviour::Silent;
    behaviours[17] = Behaviour::Silent;
    Quake3Lab lab(behaviours, 21);
    // Written before the window opens, so that its first request already goes to the lab's master.
    Configure(
        [&](SettingsStore& store) { tarnwick::test::PointMastersAt(store, lab.MasterPort()); });
    Open();
    // Starts from an empty list, so every row seen later came from the master.
    ASSERT_EQ(List()->Model()->RowCount(), 0);

    std::vector<QString> shownTexts;
    // The status bar and the progress window as the window opens.
    std::vector<QString> statusTexts;
    std::vector<QString> openingTexts;
    bool progressClosed = false;
    // The context object of the connection. It is declared after the variables that the lambda
    // captures and so is destroyed before them, which ends the connection while they still exist.
    const QObject scope;
    QObject::connect(
        &program_->Host(), &QtUiHost::ProgressShown, &scope, [&](CProgressDlg* dialog) {
            statusTexts.push_back(StatusText(0));
            openingTexts.push_back(dialog->StatusLine()->text());
            // Runs at the next turn of the event loop, when the window is up, whereas openingTexts
            // holds the line at the moment of the signal. Tying it to the dialog drops the call if
            // the dialog is gone by then.
            QTimer::singleShot(0, dialog,
                               [&, dialog] { shownTexts.push_back(dialog->StatusLine()->text()); });
            QObject::connect(dialog, &CProgressDlg::StatusChanged, dialog, [&, dialog] {
                EXPECT_EQ(StatusText(0), dialog->StatusLine()->text());
            });
            QObject::connect(dialog, &QDialog::finished, [&] { progressClosed = true; });
        });
    // Started from the event loop that the wait below runs, so the test is already waiting when
    // the work begins.
    QTimer::singleShot(0, Frame().Action(CommandId::RefreshAllServers), &QAction::trigger);
    QTRY_VERIFY_WITH_TIMEOUT(progressClosed && program_->Host().RunningProgress() == nullptr,
                             20000);
    QTRY_VERIFY(!Document().IsBusy());
    // front() on an empty vector is undefined, so an absent progress window has to end the test
    // here.
    ASSERT_FALSE(shownTexts.empty());
    EXPECT_EQ(shownTexts.front(), "Contacting master server...");
    // The status bar says what runs while it runs, and "Ready" again afterwards.
    EXPECT_EQ(statusTexts, openingTexts);
    EXPECT_EQ(statusTexts.front(), "Contacting master server...");
    EXPECT_EQ(StatusText(0), "Ready");

    std::set<std::string> expected;
    for (const lab::SimServer& server : lab.servers) {
        // TV servers are hidden until "Show TV Servers"; silent ones are listed unanswered.
        if (!server.tv) {
            // A silent server never told its name, so its cell is empty. The two silent servers
            // give the same empty string, which the set holds once.
            expected.insert(server.behaviour == Behaviour::Silent ? "" : server.plainHostname);
        }
    }
    std::multiset<std::string> shown;
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        shown.insert(List()->Model()->Cell(row, Column("Name")));
        const lab::SimServer& server = lab.servers[LabIndex(lab, row)];
        EXPECT_EQ(List()->Model()->Cell(row, Column("Ping")) == "9999",
                  server.behaviour == Behaviour::Silent);
    }
    // The rows are reduced to a set as well, so repeated names do not matter here; the number of
    // rows is compared with the status bar separately.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), expected);
    EXPECT_EQ(StatusText(1), QStringLiteral("Servers: %1").arg(List()->Model()->RowCount()));
    // The master list also holds the TV servers that the view hides, so it must match the full
    // lab.
    EXPECT_EQ(Master().Servers().size(), lab.servers.size());
}

// A master whose built-in address is gone can be set in Configure Games, and the next refresh
// asks it.
TEST_F(Refresh, AMasterSetInConfigureGamesIsAskedAtOnce) {
    Quake3Lab lab(std::vector<Behaviour>(5, Behaviour::Normal));
    Open(); // every master on a port where nothing answers
    WithDialog<CConfigureGamesDlg>(
        [&] { Frame().Action(CommandId::ConfigureGames)->trigger(); },
        [&](CConfigureGamesDlg& dialog) {
            // The dialog is expected to open on the tab of the current game; the check below makes
            // sure of it before an address is typed into the page.
            CGameConfigPage* page =
                dialog.Pages()[static_cast<std::size_t>(dialog.Tabs()->currentIndex())];
            ASSERT_EQ(page->Game().GetGameId(), GAME_QUAKE3);
            page->MasterField()->setText(QStringLiteral("127.0.0.1:") +
                                         QString::number(lab.MasterPort()));
            dialog.accept();
        });
    Frame().Action(CommandId::RefreshAllServers)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Document().IsBusy(); }, 20000));
    EXPECT_EQ(Master().Servers().size(), lab.servers.size());
    // A second store on the same file shows that the address was written to disk, not just kept in
    // the running program.
    QtSettingsStore store(SettingsFile(), nullptr);
    EXPECT_EQ(ReadMasterEndpoint(store, GAME_QUAKE3).port, lab.MasterPort());
}

// A master that gives no list is named in one message and the stored servers are refreshed all
// the same; one that lists no server at all says so in the status bar.
TEST_F(Refresh, AFailedMasterIsNamedAndAnEmptyListShowsInTheStatusBar) {
    Quake3Lab lab({Behaviour::Normal});
    OpenWithRecords(lab); // its masters at port 9 of loopback, where nothing answers
    {
        ModalAnswers answers;
        Frame().Action(CommandId::RefreshAllServers)->trigger();
        QTRY_VERIFY(!Document().IsBusy());
        // Comparing the whole vector also proves that there was no second message.
        EXPECT_EQ(answers.messages,
                  std::vector<QString>{"The master server at 127.0.0.1:9 did not answer"});
    }
    EXPECT_EQ(List()->Model()->Cell(0, Column("Name")), lab.servers[0].plainHostname)
        << "the stored server was refreshed";
    Close();

    Quake3Lab empty({});
    // The first half stored settings with masters that do not answer. The file is removed while
    // the window is closed, so that the next start reads only what Configure writes.
    std::filesystem::remove(SettingsFile());
    Configure([&empty](SettingsStore& store) {
        tarnwick::test::PointMastersAt(store, empty.MasterPort());
    });
    Open();
    ModalAnswers answers;
    Frame().Action(CommandId::RefreshAllServers)->trigger();
    QTRY_VERIFY(!Document().IsBusy());
    // An empty list is an answer, not a failure, so it gets no message box, only the line in the
    // status bar.
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(StatusText(0), "The master server listed no servers");
}

TEST_F(Refresh, WithoutAListTheFirstStartFetchesOneUnderTheShownWindow) {
    std::vector<Behaviour> behaviours(6, Behaviour::Normal);
    // A silent server keeps the progress window up for a while.
    behaviours[2] = Behaviour::Silent;
    Quake3Lab lab(behaviours, 8);
    Configure(
        [&](SettingsStore& store) { tarnwick::test::PointMastersAt(store, lab.MasterPort()); });
    bool seen = false;
    bool overTheWindow = false;
    const ModalAnswers answers([&](QWidget* modal) {
        // Looks only at the first progress window. It is observed while the work runs, because it
        // is gone again when Open returns.
        if (auto* dialog = qobject_cast<CProgressDlg*>(modal); dialog != nullptr && !seen) {
            seen = true;
            overTheWindow = dialog->parentWidget() == &Frame() && Frame().isVisible();
        }
        return false;
    });
    Open(false);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(overTheWindow);
    // Checked without waiting, so the fetch has to be complete by the time Open returns.
    EXPECT_EQ(Master().Servers().size(), lab.servers.size());
}

TEST_F(Refresh, TheProgressWindowCountsAndItsCancelStopsTheWork) {
    // Silent servers keep the queries waiting for their three seconds.
    Quake3Lab lab(std::vector<Behaviour>(40, Behaviour::Silent));
    OpenWithRecords(lab);
    // The close box, the Cancel button and Escape each ask the work to stop.
    const struct {
        const char* way;
        std::function<void(CProgressDlg*)> cancel;
    } cases[] = {
        {"close box", [](CProgressDlg* dialog) { dialog->close(); }},
        {"Cancel button",
         [](CProgressDlg* dialog) { QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton); }},
        {"Escape", [](CProgressDlg* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        struct Seen {
            QString title;
            QString text;
            int maximum = 0;
            bool cancelShown = false;
            bool cancelled = false;
            bool cancelDisabled = false;
        } seen;
        // Made anew for each case, so the connection of the previous case ends with it and its
        // lambda does not run again.
        const QObject scope;
        QObject::connect(&program_->Host(), &QtUiHost::ProgressShown, &scope,
                         [&](CProgressDlg* dialog) {
                             // After 150 ms the window is up while the queries, which wait three
                             // seconds, are all still open. That is why the text can be expected
                             // to read 0 of 40.
                             QTimer::singleShot(150, dialog, [&, dialog] {
                                 seen.title = dialog->windowTitle();
                                 seen.text = dialog->StatusLine()->text();
                                 // The bar has a fixed range of 1000 steps whatever the number of
                                 // servers, so 40 servers still give 1000.
                                 seen.maximum = dialog->Bar()->maximum();
                                 seen.cancelShown = dialog->CancelButton()->isVisible();
                                 EXPECT_TRUE(dialog->isModal());
                                 c.cancel(dialog);
                                 // Read directly after the cancel call: the request has to be
                                 // noted at once, even though the work itself stops later.
                                 seen.cancelled = program_->Host().RunningJob()->IsCancelled();
                                 seen.cancelDisabled = !dialog->CancelButton()->isEnabled();
                                 // The window stays until the work has stopped.
                                 EXPECT_TRUE(dialog->isVisible());
                             });
                         });
        // Returns only when the work has stopped. The timer above fires during this call, so seen
        // is filled by the next line.
        Frame().Action(CommandId::RefreshVisible)->trigger();
        EXPECT_EQ(seen.title, "Please wait...");
        EXPECT_EQ(seen.text, "Queried 0 of 40 servers");
        EXPECT_EQ(seen.maximum, 1000);
        EXPECT_TRUE(seen.cancelShown);
        EXPECT_TRUE(seen.cancelled);
        EXPECT_TRUE(seen.cancelDisabled);
        // The host must have let go of the window, or the next case would start with the old one
        // still registered.
        EXPECT_EQ(program_->Host().RunningProgress(), nullptr);
    }
}

} // namespace
} // namespace tarnwick::ui::test
