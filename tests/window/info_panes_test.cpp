// The server information and player panes: their columns, sort kinds and first order, what
// they show for the selected server, Copy, and what a change of game does to them.
#include "core/history/ping_history_file.h"
#include "tests/window/window_support.h"
#include "ui/views/filter_view.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/widgets/history_chart.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

// Drives the settings pane and the player pane of a real main window and reads back what they show
// through their models, labels and the clipboard. A test adds records, makes one the document's
// selected server and tells the views, then compares the panes' cells in display order. Saved ping
// history, an installed second game and its list file are written before the window opens. Layout
// checks first let pending events run, since the panes place their parts after the change that
// caused it.
class InfoPanes : public WindowTest {
protected:
    // Runs the base Open first, because the panes and their models must exist before a tester can
    // attach. In Fatal mode a model that breaks Qt's rules for rows and indexes aborts the run, so
    // tests that never look at model signals check them too.
    void Open() {
        WindowTest::Open();
        infoTester_ = std::make_unique<QAbstractItemModelTester>(
            Info()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        playerTester_ = std::make_unique<QAbstractItemModelTester>(
            Players()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    CServerInfoView* Info() { return InfoPane(); }
    CPlayerInfoView* Players() { return PlayersPane(); }
    // Reads the cells in the order the model shows them, so the result reflects the sort in force
    // and not the order in which data was added.
    std::vector<std::string> Column(SortedListModel* model, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < model->RowCount(); ++row) {
            cells.push_back(model->Cell(row, column));
        }
        return cells;
    }
    // Goes straight to the document, so the server needs no row in the list. Both steps are
    // needed: the first stores the selection, the second makes the views read it.
    void Select(GameServer* server) {
        Document().SetSelectedServer(server);
        Document().UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
    }

    // Created without a Qt parent, so the fixture owns both testers until it is destroyed or Open
    // replaces them.
    std::unique_ptr<QAbstractItemModelTester> infoTester_;
    std::unique_ptr<QAbstractItemModelTester> playerTester_;
};

TEST_F(InfoPanes, EmptyWithoutASelectedServer) {
    Open();
    EXPECT_EQ(Info()->Model()->RowCount(), 0);
    EXPECT_EQ(Players()->Model()->RowCount(), 0);
    EXPECT_EQ(Info()->Model()->headerData(0, Qt::Horizontal).toString(), "Key");
    EXPECT_EQ(Info()->Model()->headerData(1, Qt::Horizontal).toString(), "Value");
    // (200 - 32) / 2 of the stored left column's width; the values take the rest of the pane.
    EXPECT_EQ(Info()->columnWidth(0), 84);
    // The two columns together fill the viewport exactly, leaving neither a gap nor a need to
    // scroll sideways.
    EXPECT_EQ(Info()->columnWidth(0) + Info()->columnWidth(1), Info()->viewport()->width());
}

TEST_F(InfoPanes, TheKeyColumnIsAsWideAsItsKeys) {
    Open();
    // The long key sv_allowanonymous is there to push the column past its first width of 84; short
    // keys alone would not show that it grows.
    Select(AddServer(27960, {{"sv_hostname", "X"},
                             {"sv_allowanonymous", "0"},
                             {"g_needpass", "0"},
                             {"sv_floodprotect", "1"}}));
    SortedListModel* model = Info()->Model();
    ASSERT_GT(model->RowCount(), 3);
    QApplication::processEvents();
    // The size hint is the width the cell asks for, so a column at least that wide shows each key
    // uncut.
    for (int row = 0; row < model->RowCount(); ++row) {
        EXPECT_LE(Info()->sizeHintForIndex(model->index(row, 0)).width(), Info()->columnWidth(0))
            << model->Cell(row, 0);
    }
    EXPECT_GT(Info()->columnWidth(0), 84);
    // The values keep a part of the pane.
    EXPECT_LE(Info()->columnWidth(0), Info()->viewport()->width() * 2 / 3);
    EXPECT_EQ(Info()->columnWidth(0) + Info()->columnWidth(1), Info()->viewport()->width());
}

// Under the settings, a line of the server's last pings from its history; none without one.
TEST_F(InfoPanes, TheSparklineShowsTheLastPings) {
    // Forty entries a minute apart with pings rising from 20 to 59, but for entry 35, which
    // carries 9999 where 55 would stand. The key is address and port, so only the server on port
    // 27960 has a history.
    PingHistory history;
    for (int i = 0; i < 40; ++i) {
        history.Add("127.0.0.1:27960",
                    {1'797'375'600 + i * 60, i == 35 ? 9999 : 20 + i, 0, 1, 0, "q3dm17"});
    }
    // The file must be in the data folder before Open, and its path is derived from the name of
    // the Quake 3 list.
    ASSERT_TRUE(SavePingHistory(PingHistoryPath(DataFolder(), "Q3Servers.xml"), history));
    Open();
    GameServer* known = AddServer(27960, {{"sv_hostname", "known"}});
    GameServer* unknown = AddServer(27961, {{"sv_hostname", "unknown"}});
    Select(known);
    QApplication::processEvents();
    Sparkline* line = Info()->PingSparkline();
    ASSERT_TRUE(line->isVisible());
    ASSERT_EQ(line->Points().size(), Sparkline::kPoints);
    // Ping 30 belongs to entry 10 (20 + 10) and 59 to entry 39, so the line keeps the newest end
    // of the history, oldest first, and the first ten entries fall away.
    EXPECT_EQ(line->Points().front().ping, 30);
    EXPECT_EQ(line->Points().back().ping, 59);
    EXPECT_EQ(line->height(), CServerInfoView::kSparklineHeight);
    // QRect::bottom() is the last pixel row inside the rectangle, so one more is the first row
    // below the viewport.
    EXPECT_EQ(line->geometry().top(), Info()->viewport()->geometry().bottom() + 1)
        << "below the settings, not over them";
    EXPECT_EQ(line->width(), Info()->viewport()->width());
    // It keeps its place when the table lays itself out again, and the header keeps its own.
    Info()->resize(Info()->size() + QSize(0, 40));
    QApplication::processEvents();
    EXPECT_EQ(line->geometry().top(), Info()->viewport()->geometry().bottom() + 1);
    // The line ends on the last pixel row inside the frame: height less one, less the frame's
    // width.
    EXPECT_EQ(line->geometry().bottom(), Info()->height() - 1 - Info()->frameWidth());
    EXPECT_EQ(Info()->viewport()->geometry().top(),
              Info()->horizontalHeader()->geometry().bottom() + 1);

    Select(unknown);
    QApplication::processEvents();
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(line->Points().empty());
    // The settings still have rows, so only the line went away and the pane was not simply
    // emptied.
    EXPECT_GT(Info()->Model()->RowCount(), 0);
}

// Under the settings, the samples of the last refresh when it took several, above the sparkline.
TEST_F(InfoPanes, ThePingLineShowsMinMedianMaxAndLoss) {
    PingHistory history;
    for (int i = 0; i < 5; ++i) {
        history.Add("127.0.0.1:27960", {1'797'375'600 + i * 60, 40, 0, 1, 0, "q3dm17"});
    }
    ASSERT_TRUE(SavePingHistory(PingHistoryPath(DataFolder(), "Q3Servers.xml"), history));
    Open();
    GameServer* sampled = AddServer(27960, {{"sv_hostname", "sampled"}});
    // Set before the selection, so the pane finds the samples when it first shows the record. They
    // hold the two ends of the range and the loss, not the 40 expected in the middle.
    sampled->pingSamples = {.sent = 3, .lost = 1, .min = 38, .max = 90};
    GameServer* once = AddServer(27961, {{"sv_hostname", "once"}});
    Select(sampled);
    QApplication::processEvents();
    QLabel* line = Info()->PingLine();
    ASSERT_TRUE(line->isVisible());
    // One lost of three is 33.3 per cent, shown as the whole number 33.
    EXPECT_EQ(
        line->text(),
        QStringLiteral("Ping min / median / max: 38 / 40 / 90 ms, 1 of 3 samples lost (33 %)"));
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->geometry().top(), Info()->viewport()->geometry().bottom() + 1)
        << "below the settings, not over them";
    EXPECT_EQ(line->width(), Info()->viewport()->width());
    Sparkline* spark = Info()->PingSparkline();
    ASSERT_TRUE(spark->isVisible());
    // From top to bottom: settings, ping line, sparkline, each starting on the pixel row after the
    // one above ends.
    EXPECT_EQ(spark->geometry().top(), line->geometry().bottom() + 1);
    EXPECT_EQ(spark->geometry().bottom(), Info()->height() - 1 - Info()->frameWidth());

    sampled->pingSamples = {.sent = 5, .lost = 0, .min = 40, .max = 41};
    // The record changed under an unchanged selection, so this hint alone has to make the pane
    // read it again. The text is checked without running events, so the update must happen within
    // the call. With nothing lost the percentage is left out.
    Document().UpdateAllViews(nullptr, HINT_SERVERS_REFRESHED);
    EXPECT_EQ(line->text(), QStringLiteral("Ping min / median / max: 40 / 40 / 41 ms, 0 of 5 "
                                           "samples lost"));

    // One sample says no more than the list's ping.
    Select(once);
    // This server was given neither samples nor a history, so both lines go.
    QApplication::processEvents();
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(spark->isVisible());
}

// When the filter hides the selected server, both panes empty; while it stays listed they keep
// showing it.
TEST_F(InfoPanes, BothEmptyWhenTheFilterHidesTheSelectedServer) {
    Open();
    GameServer* empty = AddServer(27960, {{"sv_hostname", "empty"}, {"sv_maxclients", "8"}});
    GameServer* busy =
        AddServer(27961, {{"sv_hostname", "busy"}, {"sv_maxclients", "8"}}, {{"bob", 1, 2}});
    // Both servers need a row first, as the test is about a selected server that leaves the list.
    ShowServers();
    Select(busy);
    ASSERT_GT(Players()->Model()->RowCount(), 0);
    // The command is a toggle: this first trigger hides servers without players, the second below
    // shows them again and the third hides them once more. The busy server has a player and stays
    // listed throughout.
    Frame().Action(CommandId::ShowEmpty)->trigger();
    EXPECT_EQ(Document().GetSelectedServer(), busy);
    EXPECT_GT(Info()->Model()->RowCount(), 0);
    EXPECT_GT(Players()->Model()->RowCount(), 0);

    Frame().Action(CommandId::ShowEmpty)->trigger();
    // Possible only after the second trigger, while the empty server is listed again.
    Select(empty);
    EXPECT_GT(Info()->Model()->RowCount(), 0);
    Frame().Action(CommandId::ShowEmpty)->trigger();
    // The document itself drops the selection, so nothing goes on working with a server that has
    // no row.
    EXPECT_EQ(Document().GetSelectedServer(), nullptr);
    EXPECT_EQ(Info()->Model()->RowCount(), 0);
    EXPECT_EQ(Players()->Model()->RowCount(), 0);
}

TEST_F(InfoPanes, ShowTheSelectedServersSettingsAndPlayersInTheirFirstOrder) {
    Open();
    GameServer* server =
        AddServer(27960, {{"sv_hostname", "X"}, {"g_gametype", "4"}, {"mapname", "q3dm6"}},
                  {{"bob", 9, 40}, {"alice", 12, 30}, {"carl", 3, 99}});
    Select(server);
    // Text columns from Z to A at first: the keys descend.
    std::vector<std::string> keys = Column(Info()->Model(), 0);
    // Ascending when read from the back means descending from the front.
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    // One row for each pair the record holds, none left out and none added.
    EXPECT_EQ(keys.size(), server->info.Pairs().size());
    // A click on the column that already sorts turns its direction round.
    Info()->Model()->ClickColumn(0);
    keys = Column(Info()->Model(), 0);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    const std::vector<QString> titles = {"Name", "Score", "Ping"};
    // Stops the test here if the count is wrong, as the loop and the lookups below index three
    // columns.
    ASSERT_EQ(Players()->Model()->columnCount(), 3);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(Players()->Model()->headerData(column, Qt::Horizontal).toString(),
                  titles[static_cast<std::size_t>(column)]);
    }
    EXPECT_EQ(Players()->Model()->Columns()[0].sortKind, SortKind::Text);
    EXPECT_EQ(Players()->Model()->Columns()[1].sortKind, SortKind::WholeNumber);
    EXPECT_EQ(Players()->Model()->Columns()[2].sortKind, SortKind::WholeNumber);
    EXPECT_EQ(Column(Players()->Model(), 0), (std::vector<std::string>{"carl", "bob", "alice"}));
    // Whole numbers: 12 after 9 with reverse off, before it with reverse on.
    Players()->Model()->ClickColumn(1);
    // Sorted as text, 12 would come before 3 and 9; the order 3, 9, 12 shows that the values are
    // compared as numbers.
    EXPECT_EQ(Column(Players()->Model(), 1), (std::vector<std::string>{"3", "9", "12"}));
    Players()->Model()->ClickColumn(1);
    EXPECT_EQ(Column(Players()->Model(), 1), (std::vector<std::string>{"12", "9", "3"}));

    // A server without players leaves the headers and no rows.
    Select(AddServer(27961, {{"sv_hostname", "empty"}}));
    EXPECT_EQ(Players()->Model()->RowCount(), 0);
    EXPECT_EQ(Players()->Model()->columnCount(), 3);
}

// Bots (ping 0 in the Quake 3 family) say so after their names and stay below the humans
// whichever column sorts and which way.
TEST_F(InfoPanes, BotsAreMarkedAndListedAfterTheHumans) {
    Open();
    Select(AddServer(27960, {{"sv_hostname", "X"}},
                     {{"zed", 1, 40}, {"Sarge", 30, 0}, {"amy", 2, 50}, {"Major", 4, 0}}));
    // Each group is sorted by itself, Z to A. In one run that ignores case the names would read
    // zed, Sarge, Major, amy.
    const std::vector<std::string> byName = {"zed", "amy", "Sarge (bot)", "Major (bot)"};
    EXPECT_EQ(Column(Players()->Model(), 0), byName);
    Players()->Model()->ClickColumn(0);
    EXPECT_EQ(Column(Players()->Model(), 0),
              (std::vector<std::string>{"amy", "zed", "Major (bot)", "Sarge (bot)"}));
    // Two clicks cover both directions of the score. Sarge's 30 is the highest score and would
    // lead a plain descending sort, yet both bots must hold the last two of the four rows.
    for (int clicks = 0; clicks < 2; ++clicks) {
        Players()->Model()->ClickColumn(1);
        const std::vector<std::string> names = Column(Players()->Model(), 0);
        EXPECT_TRUE(names[2].ends_with(" (bot)") && names[3].ends_with(" (bot)"));
    }
}

TEST_F(InfoPanes, CopyJoinsTheSelectedRowsInRowOrder) {
    Open();
    Select(AddServer(27960, {{"sv_hostname", "X"}, {"mapname", "4"}}));
    SortedListModel* model = Info()->Model();
    // A missing key gives -1 and so an invalid index, which selects nothing; the comparison of the
    // copied text then fails.
    const auto rowOf = [&](const std::string& key) {
        for (int row = 0; row < model->RowCount(); ++row) {
            if (model->Cell(row, 0) == key) {
                return row;
            }
        }
        return -1;
    };
    // With reverse off the keys descend: sv_hostname stands above mapname.
    for (const char* key : {"mapname", "sv_hostname"}) {
        Info()->selectionModel()->select(model->index(rowOf(key), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The signal is emitted by hand in place of a right click, and the callback works on the menu
    // while it is up.
    const QMenu* menu =
        WithPopupMenu([&] { emit Info()->customContextMenuRequested(QPoint(3, 3)); },
                      [](QMenu& shown) {
                          ASSERT_EQ(shown.actions().size(), 1);
                          EXPECT_EQ(shown.actions()[0]->text(), "Copy");
                          shown.actions()[0]->trigger();
                      });
    EXPECT_NE(menu, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "sv_hostname = X, mapname = 4");

    // With nothing selected Copy still writes, replacing the earlier text with an empty one.
    Info()->clearSelection();
    Info()->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

// Ctrl+C copies what the focused pane has selected: settings and players as lines, the node in
// the filter tree, and in the server list the address, as Copy IP does.
TEST_F(InfoPanes, CtrlCCopiesTheSelectionOfThePaneThatHasTheFocus) {
    Open();
    AddServer(27960, {{"sv_hostname", "X"}, {"mapname", "q3dm6"}},
              {{"bob", 9, 40}, {"alice", 12, 30}});
    ShowServers();
    SelectRows({0});
    // Selecting through the list may reach the panes later, so the two player rows are waited for
    // before anything is copied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Players()->Model()->RowCount() == 2; }, 5000));
    // Key events need a focused widget, and setFocus takes full effect only in the active window.
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    // The clipboard is cleared before each key press, so the returned text cannot be left over
    // from the pane tried before.
    const auto copy = [](QWidget* pane, Qt::Key key = Qt::Key_C) {
        pane->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(pane, key, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    EXPECT_EQ(copy(Frame().GetServerListView()), "127.0.0.1:27960");

    SortedListModel* info = Info()->Model();
    for (int row = 0; row < info->RowCount(); ++row) {
        if (info->Cell(row, 0) == "mapname" || info->Cell(row, 0) == "sv_hostname") {
            Info()->selectionModel()->select(info->index(row, 0), QItemSelectionModel::Select |
                                                                      QItemSelectionModel::Rows);
        }
    }
    // The keys descend at first: sv_hostname stands above mapname.
    EXPECT_EQ(copy(Info()), "sv_hostname = X\nmapname = q3dm6");
    // Ctrl+Insert must do the same as Ctrl+C.
    EXPECT_EQ(copy(Info(), Qt::Key_Insert), "sv_hostname = X\nmapname = q3dm6");

    Players()->selectAll();
    // Names descend at first: bob above alice.
    EXPECT_EQ(copy(Players()), "bob\t9\t40\nalice\t12\t30");
    Players()->clearSelection();
    EXPECT_EQ(copy(Players()), "");

    EXPECT_EQ(copy(FilterTreePane()), "Quake 3");
}

TEST_F(InfoPanes, AGameChangeEmptiesBothAndTakesTheNewGamesPlayerColumns) {
    // Quake 4 must count as installed and have a list file before the window opens; the file is
    // empty, so no server of that game can fill the panes after the change.
    Configure([](SettingsStore& store) { tarnwick::test::MarkInstalled(store, GAME_QUAKE4); });
    tarnwick::test::ListMaster empty("Q4Servers.xml");
    SaveList(empty, DataFolder(), nullptr);
    Open();
    Select(AddServer(27960, {{"sv_hostname", "X"}}, {{"bob", 1, 2}}));
    // Both panes must hold rows first, or finding them empty after the change would prove nothing.
    ASSERT_GT(Info()->Model()->RowCount(), 0);
    ASSERT_GT(Players()->Model()->RowCount(), 0);

    Frame().Action(CommandId::GameQuake4)->trigger();
    EXPECT_EQ(Document().GetCurrentGame()->GetGameId(), GAME_QUAKE4);
    EXPECT_EQ(Frame().windowTitle(), "Quake 4 - Tarnwick");
    EXPECT_EQ(Info()->Model()->RowCount(), 0);
    EXPECT_EQ(Players()->Model()->RowCount(), 0);
    // Both games have three player columns, so the count cannot show the change. Column 1 does:
    // Score, sorted as a number, becomes Clan, sorted as text.
    ASSERT_EQ(Players()->Model()->columnCount(), 3);
    EXPECT_EQ(Players()->Model()->headerData(1, Qt::Horizontal).toString(), "Clan");
    EXPECT_EQ(Players()->Model()->Columns()[1].sortKind, SortKind::Text);
    EXPECT_TRUE(Frame().Action(CommandId::GameQuake4)->isChecked());
    EXPECT_FALSE(Frame().Action(CommandId::GameQuake3)->isChecked());
}

} // namespace
} // namespace tarnwick::ui::test
