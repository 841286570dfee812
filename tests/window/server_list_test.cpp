// The server list: its columns from the game, the layout stored back, the sort rules through
// header clicks, colours, shading, icons and flags, the selection timer, Find and favourites.
#include "core/games/game_definition.h"
#include "core/history/history_file.h"
#include "tests/window/window_support.h"
#include "ui/dialogs/favourites_dialog.h"
#include "ui/lists/row_shading.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/views/server_rows.h"
#include "ui/widgets/colour_value.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace tarnwick::ui::test {
namespace {

// Checks the server list through its model, its header and the settings file. A test calls Open(),
// adds servers, and calls ShowServers() to fill the rows before it selects, clicks or reads cells.
// Columns are looked up by title, because their numbers shift when columns are hidden or the list
// adds its own. Close() writes the layout, which tests then read back through a fresh
// QtSettingsStore on the same file.
class ServerList : public WindowTest {
protected:
    // Writes the settings before the window opens, so that the window reads them at its start. The
    // tester then follows the model's signals and, in Fatal mode, ends the run at the first broken
    // model rule.
    void Open(const std::function<void(SettingsStore&)>& write = {}) {
        Configure(write);
        WindowTest::Open();
        tester_ = std::make_unique<QAbstractItemModelTester>(
            List()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    ServerListModel* Model() { return List()->Model(); }

    // In the model's column order, which stays the same when the person moves columns; the order
    // on screen is in the header's visual indexes.
    std::vector<QString> Titles() {
        std::vector<QString> titles;
        for (int column = 0; column < Model()->columnCount(); ++column) {
            titles.push_back(Model()->headerData(column, Qt::Horizontal).toString());
        }
        return titles;
    }
    // Top row first, so comparing with an expected vector checks the sort as well as the contents.
    // The column must be shown, since Column() gives -1 for a title that is not.
    std::vector<std::string> Cells(const QString& title) {
        std::vector<std::string> cells;
        for (int row = 0; row < Model()->RowCount(); ++row) {
            cells.push_back(Model()->Cell(row, Column(title)));
        }
        return cells;
    }
    // Takes a model column, wherever it stands on screen. The click goes to the middle of the
    // section, because a press near its edge would resize it instead of sorting: a section at 80
    // that is 50 wide is clicked at 105.
    void ClickHeader(int column) {
        QHeaderView* header = List()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5));
    }
    // Follows the model of the window opened last, as Open() replaces it; null before the first
    // Open().
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ServerList, ShowsTheGamesShownColumnsWithTheirTitlesAndWidths) {
    Open();
    // Then the list's own eye column, untitled (its tool tip says what it shows).
    EXPECT_EQ(Titles(), (std::vector<QString>{"Nationality", "Passworded", "Server IP", "Gametype",
                                              "Name", "Map", "Game Name", "Players", "Ping",
                                              "Gameplay", "Min Ping", "Max Ping", ""}));
    // The game's twelve shown columns are 0 to 11, so the eye gets number 12 in the model,
    // although it stands first on screen.
    EXPECT_EQ(List()->EyeColumn(), 12);
    // Without stored widths and without servers: the game's widths, wider where a title needs
    // more; the flag column is as narrow as the game says.
    const std::vector<int> widths = List()->ColumnWidths();
    EXPECT_EQ(widths[0], 22);
    // Server IP, Name, Map and Ping with the game's widths. The size hint depends on the font, so
    // the expected width is worked out: with a hint of 62, Ping is 62 wide and not 50.
    const std::vector<std::pair<int, int>> defaults = {{2, 80}, {4, 150}, {5, 100}, {8, 50}};
    for (const auto& [column, width] : defaults) {
        EXPECT_EQ(widths[static_cast<std::size_t>(column)],
                  std::max(width, List()->horizontalHeader()->sectionSizeHint(column)));
    }
    // Quake 3 starts sorted by its ninth column (Ping), smallest first.
    EXPECT_EQ(Model()->SortColumn(), 8);
    EXPECT_FALSE(Model()->IsReverse());
    EXPECT_EQ(List()->horizontalHeader()->sortIndicatorSection(), 8);
}

TEST_F(ServerList, TakesTheStoredLayoutAndStoresItBackAtClose) {
    const std::string columns = GameSettingsKey("Quake 3") + "\\Columns";
    Open([&](SettingsStore& store) {
        // Under Hidden, 0 shows a column and 1 hides it. This turns the game's own choice round
        // for both: Punkbuster appears and Game Name goes. Settings name a column by its key, not
        // by its title or number.
        store.WriteInt(columns + "\\Hidden", "sv_punkbuster", 0);
        store.WriteInt(columns + "\\Hidden", "gamename", 1);
        store.WriteInt(columns + "\\Order", "ping", 0);
        store.WriteInt(columns + "\\Widths", "mapname", 140);
        store.WriteInt(columns, "SortColumn", 5);
        store.WriteInt(columns, "ReverseSort", 1);
    });
    const std::vector<QString> titles = Titles();
    EXPECT_NE(Column("Punkbuster"), -1);
    EXPECT_EQ(Column("Game Name"), -1);
    const QHeaderView* header = List()->horizontalHeader();
    // The stored order counts the game's columns alone, so place 0 for ping is visual place 1,
    // behind the eye.
    EXPECT_EQ(header->logicalIndex(0), List()->EyeColumn());
    EXPECT_EQ(header->logicalIndex(1), Column("Ping"));
    EXPECT_EQ(List()->columnWidth(Column("Map")), 140);
    EXPECT_EQ(Model()->SortColumn(), 5);
    EXPECT_TRUE(Model()->IsReverse());

    // The person drags Name to the front (behind the eye), widens it and sorts by Map.
    List()->horizontalHeader()->moveSection(header->visualIndex(Column("Name")), 0);
    // The move dropped Name at visual place 0, in front of the eye; the list puts the eye back
    // there, which leaves Name at 1.
    EXPECT_EQ(header->logicalIndex(1), Column("Name"));
    List()->setColumnWidth(Column("Name"), 222);
    ClickHeader(Column("Map"));
    // Looked up before Close(), while there is still a list to ask.
    const int mapColumn = Column("Map");
    Close();

    QtSettingsStore store(SettingsFile(), nullptr);
    // Name was moved in front of Ping, so it takes place 0 and Ping goes from 0 to 1.
    EXPECT_EQ(store.GetInt(columns + "\\Order", "sv_hostname"), 0);
    EXPECT_EQ(store.GetInt(columns + "\\Order", "ping"), 1);
    EXPECT_EQ(store.GetInt(columns + "\\Widths", "sv_hostname"), 222);
    // A hidden column is stored with the order -1.
    EXPECT_EQ(store.GetInt(columns + "\\Order", "gamename"), -1);
    EXPECT_EQ(store.GetInt(columns, "SortColumn"), mapColumn);
    // The click went to a column that was not the sorted one, so the flag stays 1; a click on the
    // sorted column would have turned it to 0.
    EXPECT_EQ(store.GetInt(columns, "ReverseSort"), 1);
}

// Closing stores each column's place among the game's columns, wherever the list's own columns
// (the eye, "Last played") stand: opening and closing again changes nothing stored.
TEST_F(ServerList, AStoredLayoutSurvivesOpenAndCloseUnchanged) {
    const std::string columns = GameSettingsKey("Quake 3") + "\\Columns";
    Open();
    // Every column's key (hidden ones too), and the shown columns' keys in list order.
    std::vector<std::string> keys;
    for (const ColumnDefinition& definition : Document().GetCurrentGame()->GetColumns()) {
        keys.push_back(definition.key);
    }
    std::vector<std::string> shownKeys;
    // Each entry is the shown column's index among all of the game's columns, hidden ones
    // included, so it can index keys directly.
    for (const int definition : List()->ColumnMap()) {
        shownKeys.push_back(keys[static_cast<std::size_t>(definition)]);
    }
    // The person puts the last column first and the first one last.
    QHeaderView* header = List()->horizontalHeader();
    // The eye follows the game's shown columns, so its number is also their count: with twelve
    // shown, the last of them is game - 1, or 11.
    const int game = List()->EyeColumn();
    header->moveSection(header->visualIndex(game - 1), 0);
    // With the eye there are game + 1 sections, so visual place `game` is the last one.
    header->moveSection(header->visualIndex(0), game);
    const std::vector<int> shown = List()->ColumnOrder();
    Close();
    // Opens the file anew at each call, so it sees what the latest Close() wrote. The values stay
    // optional, so that a key with nothing stored must also stay that way.
    const auto stored = [&] {
        QtSettingsStore store(SettingsFile(), nullptr);
        std::vector<std::optional<int>> values;
        for (const std::string& key : keys) {
            values.push_back(store.GetInt(columns + "\\Order", key));
            values.push_back(store.GetInt(columns + "\\Widths", key));
        }
        return values;
    };
    const std::vector<std::optional<int>> first = stored();
    QtSettingsStore store(SettingsFile(), nullptr);
    // The eye is not counted, so the last place is game - 1, counted from 0.
    EXPECT_EQ(store.GetInt(columns + "\\Order", shownKeys.front()), game - 1);
    EXPECT_EQ(store.GetInt(columns + "\\Order", shownKeys.back()), 0);

    // Twice more, the second time closed while "<Recently played>" shows "Last played" in front.
    for (const bool recentlyPlayed : {false, true}) {
        Open();
        EXPECT_EQ(List()->ColumnOrder(), shown);
        if (recentlyPlayed) {
            QComboBox* groups = FavouriteGroupSelector();
            // setCurrentIndex() alone does not send activated(), which Qt keeps for a choice made
            // by the person, so the tests emit it themselves to apply the group.
            groups->setCurrentIndex(1);
            emit groups->activated(1);
            // Makes sure the extra column is really there at Close(); without it this pass would
            // only repeat the first one.
            ASSERT_GE(Column("Last played"), 0);
        }
        Close();
        EXPECT_EQ(stored(), first) << recentlyPlayed;
    }
}

// Header clicks as the list rules say: whole numbers by their leading integer, text by bytes
// from Z to A, the reverse flag kept when another column is clicked.
TEST_F(ServerList, SortsByTheListRulesOnHeaderClicks) {
    Open();
    // The values tell the rules apart: as text "100" would come before "20", "abc" shares its
    // start with "a", and "x" has no leading integer and must count as smaller than 20.
    const std::vector<std::pair<std::string, std::string>> servers = {
        {"b", "100"}, {"a", "20"}, {"c", "35"}, {"abc", "x"}};
    for (std::size_t i = 0; i < servers.size(); ++i) {
        AddServer(27960 + static_cast<int>(i),
                  {{"sv_hostname", servers[i].first}, {"sv_minping", servers[i].second}});
    }
    ShowServers();
    const int name = Column("Name");
    const int minPing = Column("Min Ping");

    // One header click and what it must leave: the clicked column's cells from the top, the
    // reverse flag and the arrow. The flag and the arrow are separate: with reverse false, numbers
    // run upwards but text runs from Z to A.
    struct Step {
        int column;
        const char* title;
        std::vector<std::string> order;
        bool reverse;
        bool ascending; // the smallest on top, the arrow up
    };
    // Each step starts from the state the last one left. The list opens sorted by Ping with
    // reverse false; the clicks on Min Ping and Name keep that, the second click on Name flips it
    // to true, and Min Ping keeps true, so its numbers run 100, 35, 20, x.
    const std::vector<Step> steps = {
        {minPing, "Min Ping", {"x", "20", "35", "100"}, false, true},
        {name, "Name", {"c", "b", "abc", "a"}, false, false},
        {name, "Name", {"a", "abc", "b", "c"}, true, true},
        {minPing, "Min Ping", {"100", "35", "20", "x"}, true, false},
    };
    for (const Step& step : steps) {
        ClickHeader(step.column);
        EXPECT_EQ(Cells(step.title), step.order) << step.title;
        EXPECT_EQ(Model()->IsReverse(), step.reverse);
        EXPECT_EQ(List()->horizontalHeader()->sortIndicatorSection(), step.column);
        EXPECT_EQ(List()->horizontalHeader()->sortIndicatorOrder(),
                  step.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // Each row's record travels with it.
        for (int row = 0; row < Model()->RowCount(); ++row) {
            ASSERT_NE(Model()->ServerAt(row), nullptr);
            EXPECT_EQ(Model()->ServerAt(row)->GetName(), Model()->Cell(row, name));
        }
    }
    // Rows outside the list, here -1 and 4, give null.
    EXPECT_EQ(Model()->ServerAt(-1), nullptr);
    EXPECT_EQ(Model()->ServerAt(Model()->RowCount()), nullptr);
}

// "<Recently played>" lists the servers played on with a "Last played" column in front, newest
// first, also one that left the list; leaving it gives the list its own sort back.
TEST_F(ServerList, RecentlyPlayedShowsLastPlayedNewestFirst) {
    // Play times are in seconds, so 86400 is one day and 3 * 86400 becomes "3 days ago".
    const std::int64_t now = PlayTimeNow();
    PlayHistory history;
    const auto played = [&](int port, const char* name, std::int64_t time) {
        PlayRecord record;
        record.host = "127.0.0.1";
        record.port = port;
        record.name = name;
        record.map = "q3dm17";
        record.time = time;
        history.Add(record);
    };
    // Added oldest first, so the newest-first order must come from the list's sort. No server is
    // created on port 27962: "gone" can only come from the history.
    played(27962, "gone", now - 3 * 86400);
    played(27960, "alpha", now - 86400);
    played(27961, "bravo", now);
    // The history must be on disk before Open(), for the window to find it there. The folder is
    // created first so that SaveHistory() has somewhere to write.
    std::filesystem::create_directories(DataFolder());
    ASSERT_TRUE(SaveHistory(DataFolder(), history));
    Open();
    AddServer(27960, {{"sv_hostname", "alpha"}});
    AddServer(27961, {{"sv_hostname", "bravo"}});
    AddServer(27963, {{"sv_hostname", "never played"}});
    ShowServers();
    // Picks a sort other than the Ping one the game starts with, so that a restored sort can be
    // told from the default.
    ClickHeader(Column("Name"));
    const int nameSort = Model()->SortColumn();
    const bool nameReverse = Model()->IsReverse();

    QComboBox* groups = FavouriteGroupSelector();
    ASSERT_EQ(groups->itemText(1), "<Recently played>");
    groups->setCurrentIndex(1);
    emit groups->activated(1);
    const int lastPlayed = Column("Last played");
    ASSERT_GE(lastPlayed, 0);
    EXPECT_EQ(List()->horizontalHeader()->visualIndex(List()->EyeColumn()), 0);
    EXPECT_EQ(List()->horizontalHeader()->visualIndex(lastPlayed), 1);
    EXPECT_EQ(Cells("Name"), (std::vector<std::string>{"bravo", "alpha", "gone"}));
    const std::vector<std::string> when = Cells("Last played");
    ASSERT_EQ(when.size(), 3u);
    // What follows "today " depends on when the test runs, so only the start is compared.
    EXPECT_TRUE(when[0].starts_with("today ")) << when[0];
    EXPECT_EQ(when[1], "yesterday");
    EXPECT_EQ(when[2], "3 days ago");
    EXPECT_EQ(List()->horizontalHeader()->sortIndicatorSection(), lastPlayed);
    EXPECT_EQ(StatusText(1), "Servers: 3");
    // The oldest first, at a click.
    ClickHeader(lastPlayed);
    EXPECT_EQ(Cells("Name"), (std::vector<std::string>{"gone", "alpha", "bravo"}));

    groups->setCurrentIndex(0);
    emit groups->activated(0);
    EXPECT_EQ(Column("Last played"), -1);
    // Three rows again, but other ones: "never played" is back and "gone", which has no server, is
    // out.
    EXPECT_EQ(Model()->RowCount(), 3);
    EXPECT_EQ(Model()->SortColumn(), nameSort);
    EXPECT_EQ(Model()->IsReverse(), nameReverse);
}

TEST_F(ServerList, ColoursFullThenFavouriteServers) {
    Open();
    // One server to add and the tone its row must take.
    struct Row {
        const char* name;
        int players;
        const char* maxClients; // nullptr: not sent
        bool favourite;
        RowTone tone;
    };
    // Full comes before favourite: 2 players of 2 make the favourite Full, while 1 of 8 leaves it
    // Favourite. The two empty servers are there because a bare "players >= maximum" would call 0
    // of 0 full.
    const std::vector<Row> rows = {
        {"normal", 3, "16", false, RowTone::Normal},
        {"full", 4, "4", false, RowTone::Full},
        // A server that never said its maximum (a silent one) or says 0 is not full.
        {"empty without a maximum", 0, nullptr, false, RowTone::Normal},
        {"empty with a maximum of 0", 0, "0", false, RowTone::Normal},
        {"favourite", 1, "8", true, RowTone::Favourite},
        {"full favourite", 2, "2", true, RowTone::Full},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::pair<std::string, std::string>> info = {{"sv_hostname", rows[i].name}};
        // A null maximum leaves the key out altogether, which is a different case from sending
        // "0".
        if (rows[i].maxClients != nullptr) {
            info.emplace_back("sv_maxclients", rows[i].maxClients);
        }
        std::vector<TestPlayer> players;
        for (int p = 0; p < rows[i].players; ++p) {
            players.push_back({"player" + std::to_string(p)});
        }
        GameServer* server = AddServer(27960 + static_cast<int>(i), info, players);
        if (rows[i].favourite) {
            server->favourites.SetFlag("friends", 1);
        }
    }
    ShowServers();
    const QColor full = ColourFromValue(255);
    const QColor favourite = ColourFromValue(16711680);
    for (int row = 0; row < Model()->RowCount(); ++row) {
        // The sort decides the order of the rows, so each is matched to its entry by name and not
        // by position.
        const std::string name = Model()->Cell(row, Column("Name"));
        const auto expected =
            std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return name == r.name; });
        ASSERT_NE(expected, rows.end());
        const QVariant colour = Model()->index(row, 0).data(Qt::ForegroundRole);
        switch (expected->tone) {
        case RowTone::Normal:
            // A normal row gives no colour, so the view draws it in its own text colour.
            EXPECT_FALSE(colour.isValid()) << name;
            break;
        case RowTone::Full:
            EXPECT_EQ(colour.value<QColor>(), full) << name;
            break;
        case RowTone::Favourite:
            EXPECT_EQ(colour.value<QColor>(), favourite) << name;
            break;
        }
    }
}

// Without stored widths every column fits its cells, so an address shows its port; a longer
// text than a column holds shows whole in a tool tip. Widths stored or set by the person stay.
TEST_F(ServerList, ColumnsWithoutAStoredWidthFitTheirCells) {
    const std::string columns = GameSettingsKey("Quake 3") + "\\Columns";
    // 40 pixels are too few for "q3tourney6_ctf", so the Map column shows whether a stored width
    // is left alone even when its text is cut.
    Open([&](SettingsStore& store) { store.WriteInt(columns + "\\Widths", "mapname", 40); });
    const std::string longName(300, 'N');
    AddServer(27960,
              {{"sv_hostname", longName},
               {"g_gametype", "Tournament"},
               {"mapname", "q3tourney6_ctf"},
               {"sv_maxclients", "16"}},
              {{"a"}, {"b"}});
    AddServer(27961, {{"sv_hostname", "short"}, {"g_gametype", "FFA"}});
    List()->resize(1200, 400);
    ShowServers();

    // True if the cell asks for more width than its column has; an exact fit is not cut.
    const auto cut = [&](int row, const QString& title) {
        const QModelIndex index = Model()->index(row, Column(title));
        return List()->sizeHintForIndex(index).width() > List()->columnWidth(Column(title));
    };
    for (int row = 0; row < Model()->RowCount(); ++row) {
        for (const char* title : {"Server IP", "Gametype", "Players", "Ping"}) {
            EXPECT_FALSE(cut(row, title)) << title;
        }
    }
    // A stored width stays as it is.
    EXPECT_EQ(List()->columnWidth(Column("Map")), 40);
    // A name longer than a column should be is cut, and whole in its tool tip.
    const int nameColumn = Column("Name");
    EXPECT_LT(List()->columnWidth(nameColumn), 600);
    List()->show();
    for (int row = 0; row < Model()->RowCount(); ++row) {
        // A tool tip is expected only where the text is cut: the 300 letters get one, "short" gets
        // an empty string.
        const bool isLong = Model()->Cell(row, nameColumn) == longName;
        EXPECT_EQ(cut(row, "Name"), isLong);
        EXPECT_EQ(ToolTipAt(*List(), Model()->index(row, nameColumn)),
                  isLong ? QString::fromStdString(longName) : QString());
        if (Model()->Cell(row, Column("Map")) == "q3tourney6_ctf") {
            EXPECT_EQ(ToolTipAt(*List(), Model()->index(row, Column("Map"))),
                      QStringLiteral("q3tourney6_ctf"));
        }
    }

    // A width the person sets stays through the next fill; the others follow their cells.
    List()->horizontalHeader()->resizeSection(Column("Gametype"), 30);
    const int addressWidth = List()->columnWidth(Column("Server IP"));
    AddServer(27962, {{"sv_hostname", "wider"}, {"g_gametype", "Capture The Flag Tournament"}});
    Master().CreateServer("127.100.100.100", 27963);
    ShowServers();
    EXPECT_EQ(List()->columnWidth(Column("Gametype")), 30);
    EXPECT_GT(List()->columnWidth(Column("Server IP")), addressWidth);
    Close();
    QtSettingsStore store(SettingsFile(), nullptr);
    // The width set by hand is stored, and the one that was in the settings before stays at 40.
    EXPECT_EQ(store.GetInt(columns + "\\Widths", "g_gametype"), 30);
    EXPECT_EQ(store.GetInt(columns + "\\Widths", "mapname"), 40);
    // Widths of columns never shown are not stored: they fit their cells when first shown.
    EXPECT_EQ(store.GetInt(columns + "\\Widths", "sv_punkbuster"), std::nullopt);
}

// Delete old servers says how many it would delete and deletes them only on Yes.
TEST_F(ServerList, DeleteOldServersAsksWithTheCountFirst) {
    Open();
    AddServer(27960, {{"sv_hostname", "answered"}});
    for (int port = 27961; port <= 27963; ++port) {
        Master().CreateServer("127.0.0.1", port); // never answered
    }
    // This one never answered either, but as a favourite it is neither counted nor deleted: of
    // five rows the question names three, and two remain after Yes.
    Master().CreateServer("127.0.0.1", 27964)->favourites.SetFlag("friends", 1);
    ShowServers();
    ASSERT_EQ(Model()->RowCount(), 5);

    // The texts of the boxes that open, each answered with the button given (or its default).
    const auto deleteOld = [&](QMessageBox::StandardButton answer) {
        std::vector<QString> texts;
        ModalAnswers answers([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                return false;
            }
            texts.push_back(box->text());
            // button() gives null when the box has no such button, as can happen with a plain
            // message; its default button is clicked then, so that the box closes and trigger()
            // can return.
            QAbstractButton* button = box->button(answer);
            (button != nullptr ? button : box->defaultButton())->click();
            return true;
        });
        Frame().Action(CommandId::DeleteOldServers)->trigger();
        return texts;
    };
    const std::vector<QString> asked = {
        "Delete 3 servers that did not answer? Favourites are kept."};
    // No deletes nothing, so the Yes that follows must be asked with the same count of 3.
    EXPECT_EQ(deleteOld(QMessageBox::No), asked);
    EXPECT_EQ(Model()->RowCount(), 5);
    EXPECT_EQ(deleteOld(QMessageBox::Yes), asked);
    EXPECT_EQ(Model()->RowCount(), 2);

    // A single unanswered server brings up the singular wording.
    Master().CreateServer("127.0.0.1", 27965);
    ShowServers();
    EXPECT_EQ(deleteOld(QMessageBox::Yes),
              std::vector<QString>{"Delete 1 server that did not answer? Favourites are kept."});
    EXPECT_EQ(Model()->RowCount(), 2);
    // With nothing to delete, no question: a word that there is nothing to do.
    const std::vector<QString> nothing = deleteOld(QMessageBox::Ok);
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_TRUE(nothing[0].startsWith("There are no servers to delete"))
        << nothing[0].toStdString();
    EXPECT_EQ(Model()->RowCount(), 2);
}

TEST_F(ServerList, ANameEmptyOnceItsColoursAreGoneShowsADash) {
    Open();
    // Two colour codes and no text: the name is not empty as sent, only once the codes are taken
    // out.
    AddServer(27960, {{"sv_hostname", "^1^7"}, {"mapname", "q3dm17"}});
    AddServer(27961, {{"sv_hostname", "^1Named"}, {"mapname", ""}});
    ShowServers();
    ASSERT_EQ(Model()->RowCount(), 2);
    const int name = Column("Name");
    for (int row = 0; row < Model()->RowCount(); ++row) {
        const QString shown = Model()->index(row, name).data().toString();
        const QString map = Model()->index(row, Column("Map")).data().toString();
        // Cell() gives the row's own text and data() what is drawn. The name stays empty in
        // Cell(); the dash exists only in the display text.
        if (Model()->Cell(row, name).empty()) {
            EXPECT_EQ(shown, QStringLiteral(u"\u2013"));
            EXPECT_EQ(map, QStringLiteral("q3dm17"));
        } else {
            EXPECT_EQ(shown, QStringLiteral("Named"));
            // Only the name column stands in for an empty cell.
            EXPECT_EQ(map, QString());
        }
    }
}

TEST_F(ServerList, ShadesAlternateRowsByThePalettesBase) {
    Open();
    EXPECT_TRUE(List()->alternatingRowColors());
    const QPalette colours = List()->palette();
    EXPECT_EQ(colours.color(QPalette::AlternateBase),
              ShadedRowColour(colours.color(QPalette::Base)));
    // A dark base is lightened.
    QPalette dark = List()->palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    // The copied palette still carries the shade of the old base, so the list has to work out the
    // alternate colour again when it is given a new palette.
    List()->setPalette(dark);
    // Each channel goes up by 20, from 0x20 (32) to 0x34 (52).
    EXPECT_EQ(List()->palette().color(QPalette::AlternateBase), QColor(0x34, 0x34, 0x34));
    // Off in one place, off in all three panes.
    Shading()->SetEnabled(false);
    EXPECT_FALSE(List()->alternatingRowColors());
    EXPECT_FALSE(InfoPane()->alternatingRowColors());
}

TEST_F(ServerList, DrawsPicturesForPasswordAndPunkBusterAndFlagsForCountries) {
    // Quake 3 hides this column by default, and Column() finds shown ones only.
    Open([](SettingsStore& store) {
        store.WriteInt(GameSettingsKey("Quake 3") + "\\Columns\\Hidden", "sv_punkbuster", 0);
    });
    GameServer* server =
        AddServer(27960, {{"sv_hostname", "guarded"}, {"g_needpass", "1"}, {"sv_punkbuster", "0"}});
    // Set on the record itself, after AddServer() and before the fill that shows it.
    server->info.SetAt("nationality", "de");
    ShowServers();
    // The role gives the kind of picture for a cell as an integer. The "0" of sv_punkbuster still
    // has the kind PunkBuster.
    const auto icon = [&](const char* title) {
        return static_cast<CellIcon>(
            Model()->index(0, Column(title)).data(SortedListModel::CellIconRole).toInt());
    };
    EXPECT_EQ(icon("Passworded"), CellIcon::Padlock);
    EXPECT_EQ(icon("Punkbuster"), CellIcon::PunkBuster);
    EXPECT_EQ(icon("Nationality"), CellIcon::CountryFlag);
    EXPECT_EQ(icon("Name"), CellIcon::None);
    const QVariant flag = Model()->index(0, Column("Nationality")).data(Qt::DecorationRole);
    ASSERT_TRUE(flag.isValid());
    // 18 pixels wide, so the flag fits the column's default width of 22.
    EXPECT_EQ(flag.value<QPixmap>().size(), QSize(18, 12));
    EXPECT_EQ(Model()->index(0, Column("Nationality")).data().toString(), "de");
}

TEST_F(ServerList, ASelectedRowBecomesTheSelectedServerAndReachesThePanesOnce) {
    Open();
    GameServer* first = AddServer(27960, {{"sv_hostname", "first"}});
    GameServer* second = AddServer(27961, {{"sv_hostname", "second"}});
    ShowServers();
    tarnwick::test::RecorderView recorder;
    // Added after the fill, so that the recorder starts with no hints and sees only what the
    // selections send.
    Document().AddView(&recorder);
    const int firstRow = List()->ServerAt(0) == first ? 0 : 1;
    SelectRows({firstRow});
    EXPECT_EQ(Document().GetSelectedServer(), first);
    SelectRows({1 - firstRow});
    EXPECT_EQ(Document().GetSelectedServer(), second);
    // The document takes the selected server at once, but its views are told later by the
    // selection timer. Two quick selections must therefore reach them as one hint, and none has
    // been sent yet.
    EXPECT_TRUE(recorder.hints.empty());
    QTRY_COMPARE(recorder.hints.size(), std::size_t{1});
    EXPECT_EQ(recorder.hints[0], HINT_SELECTION_CHANGED);
    EXPECT_EQ(recorder.senders[0], List());
    EXPECT_GT(InfoPane()->Model()->RowCount(), 0);
    // The recorder lives on this test's stack and the document holds its address, so it has to be
    // removed before the test ends.
    Document().RemoveView(&recorder);

    // After a fill no row is selected, while the document keeps its server.
    ShowServers();
    EXPECT_TRUE(List()->SelectedRows().empty());
    EXPECT_EQ(Document().GetSelectedServer(), second);
}

TEST_F(ServerList, FindSelectsTheMatchingRows) {
    Open();
    // An empty list gives 0 and the same message as a search without a match. FindServers()
    // returns while the message is still open, so it is read afterwards.
    EXPECT_EQ(List()->FindServers("x", false, false), 0);
    EXPECT_EQ(TakeOpenMessage(), "No matching servers");

    // "alpha" stands in one server's name with a capital and in another's map without one, so each
    // switch changes which of them is found.
    AddServer(27960, {{"sv_hostname", "Alpha Base"}, {"mapname", "q3dm17"}});
    AddServer(27961, {{"sv_hostname", "beta"}, {"mapname", "alpha_ctf"}});
    AddServer(27962, {{"sv_hostname", "Gamma"}, {"mapname", "q3dm6"}});
    ShowServers();
    // Sorted, so that the result does not depend on the order of the rows. Capitals come before
    // small letters, which puts "Gamma" before "beta".
    const auto names = [&] {
        std::vector<std::string> selected;
        for (const int row : List()->SelectedRows()) {
            selected.push_back(Model()->Cell(row, Column("Name")));
        }
        std::sort(selected.begin(), selected.end());
        return selected;
    };
    struct Case {
        const char* text;
        bool nameOnly;
        bool caseSensitive;
        std::vector<std::string> selected;
    };
    // Ignoring case, "alpha" matches "Alpha Base" by name and "beta" by its map alpha_ctf. Minding
    // case leaves only the map, and searching names only leaves just the first. An empty text
    // matches all three rows.
    const std::vector<Case> cases = {
        {"alpha", false, false, {"Alpha Base", "beta"}},
        {"alpha", false, true, {"beta"}},
        {"alpha", true, false, {"Alpha Base"}},
        {"", false, false, {"Alpha Base", "Gamma", "beta"}},
        {"q3dm", false, false, {"Alpha Base", "Gamma"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List()->FindServers(QString::fromUtf8(c.text), c.nameOnly, c.caseSensitive),
                  static_cast<int>(c.selected.size()))
            << c.text;
        EXPECT_EQ(names(), c.selected) << c.text;
        // A find moves the focus to the list. A window that is not active cannot have it, so the
        // check passes there.
        EXPECT_TRUE(List()->hasFocus() || !List()->isActiveWindow());
    }
    EXPECT_EQ(List()->FindServers("nowhere", false, false), 0);
    EXPECT_EQ(TakeOpenMessage(), "No matching servers");
    // A find without a match also clears what the last case had selected.
    EXPECT_TRUE(List()->SelectedRows().empty());
}

TEST_F(ServerList, FavouritesAreAddedToTheGroupNamedAndRemovedFromTheChosenOne) {
    Open();
    for (int i = 0; i < 3; ++i) {
        AddServer(27960 + i,
                  {{"sv_hostname", "server " + std::to_string(i)}, {"sv_maxclients", "8"}});
    }
    ShowServers();
    // Row 1 is left out, to show that only selected rows join the group.
    SelectRows({0, 2});
    WithDialog<CFavouritesDlg>([&] { Frame().Action(CommandId::AddToFavourites)->trigger(); },
                               [](CFavouritesDlg& dialog) {
                                   // Typed with a capital, the group comes back as "clan" in the
                                   // selector.
                                   dialog.GroupField()->setCurrentText("Clan");
                                   dialog.accept();
                               });
    EXPECT_EQ(List()->ServerAt(0)->favourites.Get("clan", ""), "1");
    EXPECT_EQ(List()->ServerAt(2)->favourites.Get("clan", ""), "1");
    EXPECT_FALSE(List()->ServerAt(1)->favourites.Contains("clan"));
    QComboBox* groups = FavouriteGroupSelector();
    // The "<Favourite groups>" entry, three fixed groups and the new one make five.
    ASSERT_EQ(groups->count(), 5);
    EXPECT_EQ(groups->itemText(1), "<Recently played>");
    EXPECT_EQ(groups->itemText(2), "<Watched servers>");
    EXPECT_EQ(groups->itemText(3), "<Servers with buddies>");
    EXPECT_EQ(groups->itemText(4), "clan");
    // The rows take the favourites' colour at once; the filter is not applied again.
    EXPECT_EQ(Model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
              ColourFromValue(16711680));
    EXPECT_EQ(Model()->RowCount(), 3);

    groups->setCurrentIndex(4);
    emit groups->activated(4);
    ASSERT_EQ(Model()->RowCount(), 2);
    SelectRows({0, 1});
    // This takes the last servers out of the group, so the group itself goes: the selector drops
    // from 5 entries to 4 and returns to its first, the filter is cleared and all three servers
    // are listed again.
    Frame().Action(CommandId::RemoveFromFavourites)->trigger();
    EXPECT_EQ(groups->currentText(), "<Favourite groups>");
    EXPECT_EQ(groups->count(), 4);
    EXPECT_EQ(Document().GetFavouritesFilter(), "");
    EXPECT_EQ(Model()->RowCount(), 3);
    // The command needs a chosen group to remove from, and none is chosen now.
    EXPECT_FALSE(Frame().Action(CommandId::RemoveFromFavourites)->isEnabled());
}

TEST_F(ServerList, RemovingEveryRowFromTheGroupCountsRowsNotTheVisibleList) {
    Open();
    for (int i = 0; i < 2; ++i) {
        AddServer(27960 + i, {{"sv_hostname", "server " + std::to_string(i)}})
            ->favourites.SetFlag("clan", 1);
    }
    ShowServers();
    QComboBox* groups = FavouriteGroupSelector();
    groups->setCurrentIndex(groups->findText("clan"));
    emit groups->activated(groups->currentIndex());
    ASSERT_EQ(Model()->RowCount(), 2);
    // As after Refresh visible: the rows stay while the filter now admits one server fewer.
    List()->ServerAt(1)->favourites.Remove("clan");
    Document().ApplyFilter();
    // ApplyFilter() works out which servers are admitted but does not refill the list, so two rows
    // stand while one server passes.
    ASSERT_EQ(Model()->RowCount(), 2);

    // Both rows are selected, which is 2 of 2 rows but 2 against 1 admitted server. Only the
    // comparison with the rows shows that nothing of the group is left and its filter has to go.
    SelectRows({0, 1});
    Frame().Action(CommandId::RemoveFromFavourites)->trigger();
    EXPECT_EQ(groups->currentText(), "<Favourite groups>");
    EXPECT_EQ(Document().GetFavouritesFilter(), "");
    EXPECT_EQ(Model()->RowCount(), 2);
}

TEST_F(ServerList, RightClickOpensTheServerMenuAndDoubleClickConnects) {
    Open();
    AddServer(27960, {{"sv_hostname", "one"}});
    ShowServers();
    // The signal stands in for the right click. The menu is compared by address, so another menu
    // with the same commands would not pass.
    QMenu* shown = WithPopupMenu([&] { emit List()->customContextMenuRequested(QPoint(5, 5)); },
                                 [](QMenu&) {});
    EXPECT_EQ(shown, ServerMenu());

    const QSignalSpy connects(List(), &CServerBrowserView::ConnectRequested);
    const QRect cell = List()->visualRect(Model()->index(0, Column("Name")));
    // Quake 3 has no program here: the launch reports that it could not start.
    ModalAnswers answers;
    // A person's double click starts with a plain click, and the view takes a double click only on
    // the cell pressed before it. The two together must ask to connect once, not twice.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(connects.count(), 1);
    EXPECT_EQ(answers.messages.size(), 1u);
}

} // namespace
} // namespace tarnwick::ui::test
