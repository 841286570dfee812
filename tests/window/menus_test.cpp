// The menu bar, the toolbar and the shortcuts as a table, and the rules that enable and tick
// the commands.
#include "tests/window/window_support.h"
#include "ui/dialogs/configure_games_dialog.h"
#include "ui/views/server_list_view.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <set>

namespace tarnwick::ui::test {
namespace {

// Holds the window's menus, toolbar, shortcuts, prompts and command states against literal tables,
// so a changed text, key, position or rule needs its row changed here too. The tests open the
// window through the fixture and look commands up with Frame().Action, which gives the same action
// object that the toolbar carries. Most of them then walk a table and compare it with the live
// actions. For the enabling rules, the Enabling fixture adds Check, which compares one column of
// kEnabling with the window; its tests first bring the window into the state that the column
// stands for.
struct MenuRow {
    const char* title;
    std::vector<const char*> items; // "-" for a separator
};

// Works in two passes. The first compares titles, order and texts with the table; the second reads
// only the live actions and looks for missing or repeated mnemonics, so a duplicate is found even
// when the table repeats it. In a text the ampersand marks the mnemonic, and what follows the tab
// is the shortcut column of the menu.
TEST_F(WindowTest, MenusHoldEveryItemWithItsMnemonicAndShortcutText) {
    Open();
    const std::vector<MenuRow> expected = {
        {"&Game",
         {"&Enemy Territory", "E&TQW", "&Doom 3", "&Prey", "&Quake 3", "Quake &4", "&Warsow", "-",
          "&Configure Games", "-", "E&xit\tAlt+F4"}},
        {"Server &List",
         {"Check for &new servers\tCtrl+N", "&Delete old servers\tCtrl+D", "-",
          "Refresh &all servers\tCtrl+R", "Refresh &visible\tF5", "-", "Add &server\tCtrl+S",
          "&Find Server\tCtrl+F", "&Import servers", "Find &LAN servers"}},
        {"&Server",
         {"&Connect\tCtrl+J", "&Quick join\tCtrl+Shift+J", "Set &Password\tCtrl+P", "-",
          "Vie&w details\tCtrl+V", "Copy &Details\tCtrl+Shift+C", "Copy &IP\tCtrl+C", "-",
          "&Refresh selected\tCtrl+F5", "Remote co&nsole...", "-", "Add to &favourites\tCtrl+A",
          "Re&move from favourites", "-", "W&atch server", "Watch c&onditions...", "-",
          "Find pla&yer...\tCtrl+Shift+F", "&Buddies..."}},
        {"&View",
         {"Select &Columns", "Edit filter &tree", "-", "Show &passworded", "Show &with PB",
          "Show without P&B", "Show &empty", "Show servers with on&ly bots", "Show &full",
          "Show T&V Servers", "-", "T&oolbar", "&Status Bar", "-", "Settin&gs"}},
        {"&Help", {"&About Tarnwick..."}},
    };
    const QList<QAction*> menus = Frame().menuBar()->actions();
    // An assertion that ends the test, because the loop below uses one index for both lists and
    // would run past the end of the shorter one.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        QAction* menu = menus[static_cast<qsizetype>(m)];
        EXPECT_EQ(menu->text(), QString::fromUtf8(expected[m].title));
        const QList<QAction*> items = menu->menu()->actions();
        // Checked for each menu before its items are indexed in step. A wrong count ends the whole
        // test, so the later menus are then not compared.
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size()))
            << expected[m].title;
        for (std::size_t i = 0; i < expected[m].items.size(); ++i) {
            const QAction* item = items[static_cast<qsizetype>(i)];
            // Made into a std::string first: comparing the two char pointers would compare
            // addresses, not the character.
            if (std::string(expected[m].items[i]) == "-") {
                EXPECT_TRUE(item->isSeparator()) << expected[m].title << " item " << i;
            } else {
                // The raw text is compared, ampersand and tab included, so moving a mnemonic to
                // another letter fails here even if the visible words stay the same.
                EXPECT_EQ(item->text(), QString::fromUtf8(expected[m].items[i]));
            }
        }
    }
    // Index 2 is the third row of the table, "&Server". The fixture's helper must return that very
    // menu object, not one with equal items.
    EXPECT_EQ(ServerMenu(), menus[2]->menu());

    // Every menu has a mnemonic, and no two titles or items of one menu share one; a shortcut
    // text is written as Qt writes the shortcut.
    const auto mnemonicOf = [](const QString& text) {
        // Gives Alt plus the marked letter in upper case, so "E&xit" yields Alt+X, and an empty
        // sequence when the text has no ampersand. Because of the upper case, "Vie&w details" and
        // a second item marked at "&W" would count as the same mnemonic.
        const QKeySequence key = QKeySequence::mnemonic(text);
        return key.isEmpty() ? QString() : key.toString();
    };
    // Takes one list of actions at a time and starts with an empty set, so the same letter may
    // serve in two menus: "&Configure Games" and "&Connect" are both Alt+C but never compete. It
    // uses only non-fatal checks, so one run reports every clash.
    const auto distinctMnemonics = [&](const QList<QAction*>& actions, const std::string& where) {
        std::set<QString> seen;
        for (const QAction* action : actions) {
            if (action->isSeparator()) {
                continue;
            }
            const QString mnemonic = mnemonicOf(action->text());
            EXPECT_FALSE(mnemonic.isEmpty()) << where << ": " << action->text().toStdString();
            // insert reports false in its second member when the mnemonic is already in the set,
            // which makes the later of two clashing items the one named in the message.
            EXPECT_TRUE(seen.insert(mnemonic).second)
                << where << ": " << action->text().toStdString();
            // Everything after the first tab: "F5" for "Refresh &visible\tF5", and empty for
            // "&Prey", whose shortcut is then not compared.
            const QString shortcut = action->text().section(QLatin1Char('\t'), 1);
            if (!shortcut.isEmpty()) {
                // Portable text is the same on every platform, unlike the native form. shortcut()
                // returns the first key of an action that has several, so the menu has to show
                // that one.
                EXPECT_EQ(shortcut, action->shortcut().toString(QKeySequence::PortableText));
            }
        }
    };
    // The titles in the bar go through the same check as the items. They contain no tab, so only
    // their mnemonics matter here.
    distinctMnemonics(menus, "menu bar");
    for (const QAction* menu : menus) {
        distinctMnemonics(menu->menu()->actions(), menu->text().toStdString());
    }
}

TEST_F(WindowTest, F10OpensTheMenuBarAtItsFirstMenu) {
    Open();
    Frame().activateWindow();
    // Shortcuts are matched for the active window, so a key sent before activation could be lost.
    // Nothing after this would mean anything, hence the fatal check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    Frame().GetServerListView()->setFocus();
    // The key goes to the list, not to the menu bar, to show that F10 works from where the focus
    // usually is.
    QTest::keyClick(Frame().GetServerListView(), Qt::Key_F10);
    QMenu* game = Frame().menuBar()->actions().front()->menu();
    // The popup may appear only after further events, so this polls and handles events for up to
    // five seconds. The pointer comparison demands the first menu itself, not just any popup.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() == static_cast<QWidget*>(game); }, 5000));
    // An open popup would go on taking the input, so it is closed before the window is taken down.
    game->close();
}

// Two rows may name one command: CopyIP is listed with Ctrl+C and with Ctrl+Insert, and both keys
// must reach it.
struct ShortcutRow {
    QKeyCombination key;
    CommandId command;
};

// Counts the shortcut events that reach an action and keeps them from running it.
class ShortcutCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // Qt delivers a matched shortcut to its action as this event, and the action triggers only
        // while handling it. Returning true ends the delivery, so Alt+F4 can be tested without
        // quitting and Ctrl+D without deleting anything.
        if (event->type() == QEvent::Shortcut) {
            ++count;
            return true;
        }
        // Other events go on to the action, which keeps working normally while it is watched.
        return false;
    }
};

// Sends each key to the server list and counts the shortcut events arriving at the expected
// action. This tests the binding of key to command alone; what the commands do is kept out by the
// counter.
TEST_F(WindowTest, ShortcutsReachTheirCommandsFromTheServerList) {
    Open();
    const std::vector<ShortcutRow> rows = {
        {Qt::CTRL | Qt::Key_C, CommandId::CopyIP},
        {Qt::CTRL | Qt::Key_Insert, CommandId::CopyIP},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_C, CommandId::CopyDetails},
        {Qt::CTRL | Qt::Key_N, CommandId::CheckForNewServers},
        {Qt::CTRL | Qt::Key_D, CommandId::DeleteOldServers},
        {Qt::CTRL | Qt::Key_F, CommandId::FindServer},
        {Qt::CTRL | Qt::Key_R, CommandId::RefreshAllServers},
        {QKeyCombination(Qt::Key_F5), CommandId::RefreshVisible},
        {Qt::CTRL | Qt::Key_F5, CommandId::RefreshSelected},
        {Qt::CTRL | Qt::Key_A, CommandId::AddToFavourites},
        {Qt::CTRL | Qt::Key_J, CommandId::Connect},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_J, CommandId::QuickJoin},
        {Qt::CTRL | Qt::Key_P, CommandId::SetPassword},
        {Qt::CTRL | Qt::Key_V, CommandId::ViewDetails},
        {Qt::CTRL | Qt::Key_S, CommandId::AddServer},
        {Qt::ALT | Qt::Key_F4, CommandId::Exit},
        {QKeyCombination(Qt::Key_F6), CommandId::NextPane},
        {Qt::SHIFT | Qt::Key_F6, CommandId::PreviousPane},
        {QKeyCombination(Qt::Key_F10), CommandId::OpenMenuBar},
    };
    CServerBrowserView* list = Frame().GetServerListView();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    for (const ShortcutRow& row : rows) {
        // Set again for every row, so that each key starts from the list wherever the focus was
        // left by the one before.
        list->setFocus();
        QAction* action = Frame().Action(row.command);
        // Qt does not deliver shortcuts to a disabled action. No server is listed here, so
        // Connect, Copy IP and others would be off; they are switched on by force because only the
        // key is under test.
        action->setEnabled(true);
        ShortcutCounter counter;
        // Installed for a single key press and taken off again, so each row has its own count
        // starting at zero.
        action->installEventFilter(&counter);
        QTest::keyClick(list, row.key.key(), row.key.keyboardModifiers());
        action->removeEventFilter(&counter);
        // Zero means that the key did not arrive as a shortcut of this command, for example
        // because the list handled it itself. The message names the key, as several rows can share
        // a command.
        EXPECT_EQ(counter.count, 1) << QKeySequence(row.key).toString().toStdString();
    }
}

TEST_F(WindowTest, PromptsAndToolTipsAreThoseOfTheCommands) {
    Open();
    struct Row {
        CommandId command;
        // Null demands an empty status tip.
        const char* prompt;
        // Null leaves the tool tip unchecked, unlike a null prompt: QAction derives a tool tip
        // from its text when none is set, so there is no empty value to expect.
        const char* toolTip;
    };
    // The menu and toolbar forms of the TV toggle share a prompt but differ in their tool tips, so
    // each has its own row.
    const std::vector<Row> rows = {
        {CommandId::Connect, "Connects to the currently highlighted server.", "Connect"},
        {CommandId::QuickJoin,
         "Selects the best server shown to join now; again within a few seconds, the next best.",
         "Quick join"},
        {CommandId::ViewDetails, "Displays information about the selected server", "View details"},
        {CommandId::CopyDetails, "Copies information about the selected server into the clipboard.",
         "Copy details"},
        {CommandId::CopyIP, "Copies the server IP and port into the clipboard.", "Copy IP"},
        {CommandId::AddToFavourites,
         "Allows the servers to be added to a favourites group, which can then be used when "
         "filtering the servers.",
         "Add to favourites"},
        {CommandId::SelectColumns,
         "Allows you to select the columns displayed in the server info pane.", "Select columns"},
        {CommandId::RefreshSelected, "Refreshes the selected servers.", "Refresh selected"},
        {CommandId::RemoteConsole,
         "Opens the server's remote console, to run commands on it with its rcon password.",
         "Remote console"},
        {CommandId::ConfigureGames,
         "Allows you to specify which games are installed, and any additional parameters.",
         "Configure Games"},
        {CommandId::GameQuake4, "Sets the current game to Quake 4", "Quake 4"},
        {CommandId::GameDoom3, "Sets the current game to Doom 3", "Doom 3"},
        {CommandId::GamePrey, "Sets the current game to Prey", "Prey"},
        {CommandId::CheckForNewServers, "Checks for new servers, and refreshes them",
         "Check for new servers"},
        {CommandId::DeleteOldServers,
         "Deletes any servers which were not responsive when last queried", "Delete old servers"},
        {CommandId::AddServer, "Allows you to manually add a server", "Add server"},
        {CommandId::ToolShowPassworded,
         "When selected, will include passworded servers in the displayed list.",
         "Show passworded"},
        {CommandId::ToolShowWithPB, "When selected, will show servers with PB enabled.",
         "Show with PB"},
        {CommandId::ToolShowWithoutPB, "When selected, will show servers without PB enabled.",
         "Show without PB"},
        {CommandId::ToolShowEmpty, "When selected, will show servers that are empty.",
         "Show empty"},
        {CommandId::ToolShowFull, "When selected, will show servers that are full.", "Show full"},
        {CommandId::ToolShowBotsOnly,
         "When selected, will show servers whose players are all bots.",
         "Show servers with only bots"},
        {CommandId::RefreshAllServers, "Checks for new servers, and then refreshes all servers",
         "Refresh all servers"},
        {CommandId::ShowTV,
         "When selected, will only show TV servers - when not selected, they will be hidden.",
         "Show TV servers"},
        {CommandId::ToolShowTV,
         "When selected, will only show TV servers - when not selected, they will be hidden.",
         "Show Q4TV servers"},
        {CommandId::EditFilterTree, "Allows the structure of the filter tree to be edited.",
         "Edit filter tree"},
        {CommandId::SetPassword,
         "Allows you to store a password for the server, which will be used when connecting.",
         "Set Password"},
        {CommandId::RefreshVisible,
         "Refreshes all of the servers that are currently displayed in the server list",
         "Refresh visible"},
        {CommandId::FindServer, "Allows you to search for a server within the visible servers.",
         "Find server"},
        {CommandId::RemoveFromFavourites,
         "Removes the selected servers from the current favourites group",
         "Remove from favourites"},
        {CommandId::ImportServers,
         "Imports servers from a text file - newline separated IP:port format.", nullptr},
        {CommandId::Exit, "Quit the application", "Exit"},
        {CommandId::Toolbar, "Show or hide the toolbar", "Toggle ToolBar"},
        {CommandId::StatusBar, "Show or hide the status bar", "Toggle StatusBar"},
        {CommandId::GameET, nullptr, nullptr},
        {CommandId::GameETQW, nullptr, nullptr},
        {CommandId::GameQuake3, nullptr, nullptr},
        {CommandId::GameWarsow, nullptr, nullptr},
        {CommandId::Settings, nullptr, nullptr},
        {CommandId::About, nullptr, "About"},
    };
    for (const Row& row : rows) {
        const QAction* action = Frame().Action(row.command);
        // A missing prompt is compared as an empty string, so a status tip added to one of those
        // commands fails until its row is filled in.
        EXPECT_EQ(action->statusTip(), row.prompt ? QString::fromUtf8(row.prompt) : QString())
            << action->text().toStdString();
        if (row.toolTip != nullptr) {
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.toolTip));
        }
    }
    EXPECT_EQ(StatusText(0), "Ready");
}

TEST_F(WindowTest, ToolbarHoldsItsButtonsThenTheTwoSelectors) {
    Open();
    // An empty optional stands for a separator. The order is the order on the toolbar.
    const std::vector<std::optional<CommandId>> expected = {
        CommandId::Connect,
        CommandId::QuickJoin,
        CommandId::ViewDetails,
        CommandId::RefreshSelected,
        CommandId::CopyIP,
        std::nullopt,
        CommandId::ToolShowPassworded,
        CommandId::ToolShowEmpty,
        CommandId::ToolShowBotsOnly,
        CommandId::ToolShowFull,
        CommandId::ToolShowWithoutPB,
        CommandId::ToolShowWithPB,
        CommandId::ToolShowTV,
        std::nullopt,
    };
    const QList<QAction*> actions = ToolBar()->actions();
    // The two extra actions are those that carry the selectors. The fatal check also protects the
    // indexing below, which reaches two places past the table.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size() + 2));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i]) {
            // Compares pointers: the button has to be the command's own action, so that enabling
            // or ticking the command shows on the toolbar without further work.
            EXPECT_EQ(actions[static_cast<qsizetype>(i)], Frame().Action(*expected[i])) << i;
            EXPECT_FALSE(actions[static_cast<qsizetype>(i)]->icon().isNull()) << i;
        } else {
            EXPECT_TRUE(actions[static_cast<qsizetype>(i)]->isSeparator()) << i;
        }
    }
    // The table has 14 entries, separators included, so the selectors are expected at indexes 14
    // and 15.
    const auto selectors = static_cast<qsizetype>(expected.size());
    // For an embedded widget the toolbar returns that widget itself, so these lines check both the
    // kind of selector and its place.
    EXPECT_EQ(ToolBar()->widgetForAction(actions[selectors]), VersionSelector());
    EXPECT_EQ(ToolBar()->widgetForAction(actions[selectors + 1]), FavouriteGroupSelector());
    // 120 pixels, wider where the font needs more for the first entry.
    for (const QComboBox* selector : {VersionSelector(), FavouriteGroupSelector()}) {
        EXPECT_GE(selector->width(), 120);
        // Strictly less, because the text shares the width with the frame and the arrow of the
        // box.
        EXPECT_LT(selector->fontMetrics().horizontalAdvance(selector->itemText(0)),
                  selector->width());
    }
    EXPECT_EQ(VersionSelector()->currentText(), "<All versions>");
    EXPECT_EQ(FavouriteGroupSelector()->currentText(), "<Favourite groups>");
    // The toolbar's own toggles are commands of their own.
    EXPECT_NE(Frame().Action(CommandId::ToolShowTV), Frame().Action(CommandId::ShowTV));
}

// The states the enabling rules tell apart.
enum State { NoGame, NoRows, NoSelection, OneSelected, TwoSelected, GroupChosen, kStates };

struct EnablingRow {
    CommandId command;
    // Indexed by State and written in the order of that enum. kStates comes last there, so it
    // equals the number of states, six; a new state goes before it and needs a value in each of
    // the constants below.
    std::array<bool, kStates> enabled;
};

constexpr std::array<bool, kStates> kAlways{true, true, true, true, true, true};
// Off only in the first state, where no game is current.
constexpr std::array<bool, kStates> kWithGame{false, true, true, true, true, true};
// Needs listed servers but no selection, so it turns on at NoSelection.
constexpr std::array<bool, kStates> kWithRows{false, false, true, true, true, true};
// Exactly one selected row. GroupChosen is false as well, because the test reaches that state with
// two rows selected.
constexpr std::array<bool, kStates> kOneRow{false, false, false, true, false, false};
// One or more selected rows, whether or not a favourites group is chosen.
constexpr std::array<bool, kStates> kSomeRows{false, false, false, true, true, true};
// Needs both a chosen favourites group and selected rows; TwoSelected has the rows without the
// group and stays off.
constexpr std::array<bool, kStates> kGroupAndRows{false, false, false, false, false, true};
constexpr std::array<bool, kStates> kNever{false, false, false, false, false, false};

// Only the commands listed here are checked. A new command, or one left out such as NextPane, is
// not covered until it gets a row.
const std::vector<EnablingRow> kEnabling = {
    {CommandId::GameQuake3, kWithGame},
    {CommandId::GameET, kNever},
    {CommandId::GameWarsow, kNever},
    {CommandId::ConfigureGames, kAlways},
    {CommandId::Exit, kAlways},
    {CommandId::CheckForNewServers, kWithGame},
    {CommandId::DeleteOldServers, kWithGame},
    {CommandId::RefreshAllServers, kWithGame},
    {CommandId::RefreshVisible, kWithRows},
    {CommandId::QuickJoin, kWithRows},
    {CommandId::AddServer, kWithGame},
    {CommandId::FindServer, kAlways},
    {CommandId::ImportServers, kWithGame},
    {CommandId::Connect, kOneRow},
    {CommandId::SetPassword, kOneRow},
    {CommandId::ViewDetails, kOneRow},
    {CommandId::CopyDetails, kOneRow},
    {CommandId::CopyIP, kOneRow},
    {CommandId::RemoteConsole, kOneRow},
    {CommandId::RefreshSelected, kSomeRows},
    {CommandId::AddToFavourites, kSomeRows},
    {CommandId::RemoveFromFavourites, kGroupAndRows},
    {CommandId::FindPlayer, kAlways},
    {CommandId::Buddies, kAlways},
    {CommandId::SelectColumns, kWithGame},
    {CommandId::EditFilterTree, kWithGame},
    {CommandId::ShowPassworded, kAlways},
    {CommandId::ShowWithPB, kAlways},
    {CommandId::ShowWithoutPB, kAlways},
    {CommandId::ShowEmpty, kAlways},
    {CommandId::ShowBotsOnly, kAlways},
    {CommandId::ShowFull, kAlways},
    {CommandId::ShowTV, kAlways},
    {CommandId::ToolShowTV, kAlways},
    {CommandId::Toolbar, kAlways},
    {CommandId::StatusBar, kAlways},
    {CommandId::Settings, kAlways},
    {CommandId::About, kAlways},
};

class Enabling : public WindowTest {
protected:
    // Expects the window to be in the given state already; it changes nothing itself. The checks
    // are non-fatal, so one call reports every command that disagrees, with the state as its
    // number in the enum.
    void Check(State state) {
        for (const EnablingRow& row : kEnabling) {
            EXPECT_EQ(Frame().Action(row.command)->isEnabled(),
                      row.enabled[static_cast<std::size_t>(state)])
                << Frame().Action(row.command)->text().toStdString() << " in state " << state;
        }
        // The game's menu item doubles as the mark of the current game, so it is ticked in every
        // state but the one without a game.
        EXPECT_EQ(Frame().Action(CommandId::GameQuake3)->isChecked(), state != NoGame);
    }
};

TEST_F(Enabling, WithoutAGameOnlyTheAlwaysCommandsAreOn) {
    // Has to come before the window opens, as the games are looked at during the start.
    Configure(
        [](SettingsStore& store) { tarnwick::test::MarkInstalled(store, GAME_QUAKE3, false); });
    // No game installed: Configure Games opens by itself; it is left with Cancel.
    WithDialog<CConfigureGamesDlg>([this] { Open(); },
                                   [](CConfigureGamesDlg& dialog) { dialog.reject(); });
    // Makes sure that the state was really reached; otherwise the table would be compared with the
    // wrong column.
    ASSERT_EQ(Document().GetCurrentGame(), nullptr);
    Check(NoGame);
    EXPECT_EQ(Frame().windowTitle(), "Tarnwick");
}

// Walks through the remaining states in the order of the enum, each built on the one before: open,
// list servers, select one, select two, choose a group. Moving a step changes what the later
// checks see.
TEST_F(Enabling, FollowTheRowsTheSelectionAndTheChosenGroup) {
    Open();
    EXPECT_EQ(Frame().windowTitle(), "Quake 3 - Tarnwick");
    Check(NoRows);
    for (int i = 0; i < 3; ++i) {
        // Ports 27960 to 27962 keep the three servers apart. The first gets no favourites flag, so
        // the group "clan" has two members and choosing it visibly shortens the list.
        GameServer* server = AddServer(27960 + i, {{"sv_hostname", "Server " + std::to_string(i)}});
        if (i > 0) {
            server->favourites.SetFlag("clan", 1);
        }
    }
    ShowServers();
    Check(NoSelection);
    SelectRows({0});
    Check(OneSelected);
    SelectRows({0, 1});
    Check(TwoSelected);

    QComboBox* groups = FavouriteGroupSelector();
    // One heading, three fixed entries and "clan". Two servers carry the flag, but the group must
    // be listed once.
    ASSERT_EQ(groups->count(), 5);
    EXPECT_EQ(groups->itemText(4), "clan");
    // "<Recently played>", "<Watched servers>" and "<Servers with buddies>" are no groups:
    // nothing to take servers out of.
    for (const int fixed : {1, 2, 3}) {
        groups->setCurrentIndex(fixed);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the
        // signal is sent by hand after the index is set.
        emit groups->activated(fixed);
        EXPECT_FALSE(Frame().Action(CommandId::RemoveFromFavourites)->isEnabled());
    }
    groups->setCurrentIndex(4);
    emit groups->activated(4);
    // The two servers flagged "clan" are left. This must hold before both rows are selected below.
    ASSERT_EQ(Frame().GetServerListView()->model()->rowCount(), 2);
    SelectRows({0, 1});
    Check(GroupChosen);
}

TEST_F(WindowTest, MenuAndToolbarTogglesShowTheDocumentsFlags) {
    Open();
    struct Row {
        CommandId menu;
        CommandId button;
        ShowFlag flag;
    };
    const std::vector<Row> rows = {
        {CommandId::ShowPassworded, CommandId::ToolShowPassworded, ShowFlag::Password},
        {CommandId::ShowWithPB, CommandId::ToolShowWithPB, ShowFlag::PunkBuster},
        {CommandId::ShowWithoutPB, CommandId::ToolShowWithoutPB, ShowFlag::NoPunkBuster},
        {CommandId::ShowEmpty, CommandId::ToolShowEmpty, ShowFlag::Empty},
        {CommandId::ShowBotsOnly, CommandId::ToolShowBotsOnly, ShowFlag::BotsOnly},
        {CommandId::ShowFull, CommandId::ToolShowFull, ShowFlag::Full},
        {CommandId::ShowTV, CommandId::ToolShowTV, ShowFlag::TV},
    };
    // Triggers the menu item and then the button of each pair. Two flips bring the flag back to
    // its starting value, so a row leaves nothing behind for the next one.
    for (const Row& row : rows) {
        for (const CommandId command : {row.menu, row.button}) {
            // Read anew for each trigger, since the previous one has just flipped the flag.
            const bool before = Document().GetShowFlags().Get(row.flag);
            EXPECT_EQ(Frame().Action(row.menu)->isChecked(), before);
            EXPECT_EQ(Frame().Action(row.button)->isChecked(), before);
            Frame().Action(command)->trigger();
            EXPECT_EQ(Document().GetShowFlags().Get(row.flag), !before);
            EXPECT_EQ(Frame().Action(row.menu)->isChecked(), !before);
            EXPECT_EQ(Frame().Action(row.button)->isChecked(), !before);
        }
    }
    // The two PunkBuster toggles never leave both off.
    Frame().Action(CommandId::ShowWithoutPB)->trigger();
    // With both flags on beforehand, the first trigger clears one and this one would clear the
    // other. The test asks only that one of them is on, not which.
    Frame().Action(CommandId::ShowWithPB)->trigger();
    EXPECT_TRUE(Document().GetShowFlags().punkBuster || Document().GetShowFlags().noPunkBuster);
    // The ticks must follow what the document settled on, which may differ from a plain flip of
    // the item that was triggered.
    EXPECT_EQ(Frame().Action(CommandId::ToolShowWithPB)->isChecked(),
              Document().GetShowFlags().punkBuster);
    EXPECT_EQ(Frame().Action(CommandId::ToolShowWithoutPB)->isChecked(),
              Document().GetShowFlags().noPunkBuster);
}

TEST_F(WindowTest, ToolbarAndStatusBarItemsShowAndHideTheirBars) {
    Open();
    // Built after Open, because both bars belong to the window that it creates.
    for (const auto& [command, bar] : std::vector<std::pair<CommandId, QWidget*>>{
             {CommandId::Toolbar, ToolBar()}, {CommandId::StatusBar, Frame().statusBar()}}) {
        EXPECT_TRUE(Frame().Action(command)->isChecked());
        Frame().Action(command)->trigger();
        // isHidden tells whether the bar itself was hidden; isVisible would also depend on the
        // window around it.
        EXPECT_TRUE(bar->isHidden());
        EXPECT_FALSE(Frame().Action(command)->isChecked());
        Frame().Action(command)->trigger();
        EXPECT_FALSE(bar->isHidden());
        EXPECT_TRUE(Frame().Action(command)->isChecked());
    }
}

} // namespace
} // namespace tarnwick::ui::test
