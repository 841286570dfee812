/*
 * Describes the main window's commands as constant tables: a row for each command, lists of
 * command ids for the menus and the toolbar, and pairs of game command and game. The functions at
 * the end hand out references and spans into these tables, which last as long as the program, so
 * callers may keep them. InfoOf uses the id as an index, so the rows must follow the order of the
 * enum, which is checked at compile time. A new command needs an enum value and a row at the same
 * place, and an entry in a menu or the toolbar if it is to appear there.
 */
#include "ui/window/commands.h"

namespace tarnwick::ui {

namespace {

// For a shortcut without modifiers. Rows that give fewer than two shortcuts leave the remaining
// ones default-built, which in Qt means Key_unknown, so code that reads the array must tell those
// from real keys.
constexpr QKeyCombination Key(Qt::Key key) {
    return QKeyCombination(key);
}
// Covers Ctrl alone; combinations with Shift or Alt are written out in their rows. The key given
// here and the text after the tab in the label are separate, so a changed shortcut has to be
// changed in both.
constexpr QKeyCombination Ctrl(Qt::Key key) {
    return QKeyCombination(Qt::ControlModifier, key);
}

// Texts that name the Windows clipboard say "the clipboard" here. Every menu and item has a
// mnemonic of its own within its menu; shortcut texts are written as Qt writes them.
constexpr CommandInfo kCommands[] = {
    {CommandId::GameET, "&Enemy Territory", nullptr, nullptr, {}, true},
    {CommandId::GameETQW, "E&TQW", nullptr, nullptr, {}, true},
    {CommandId::GameDoom3, "&Doom 3", "Sets the current game to Doom 3", "Doom 3", {}, true},
    {CommandId::GamePrey, "&Prey", "Sets the current game to Prey", "Prey", {}, true},
    {CommandId::GameQuake3, "&Quake 3", nullptr, nullptr, {}, true},
    {CommandId::GameQuake4, "Quake &4", "Sets the current game to Quake 4", "Quake 4", {}, true},
    {CommandId::GameWarsow, "&Warsow", nullptr, nullptr, {}, true},
    {CommandId::ConfigureGames, "&Configure Games",
     "Allows you to specify which games are installed, and any additional parameters.",
     "Configure Games"},
    {CommandId::Exit,
     "E&xit\tAlt+F4",
     "Quit the application",
     "Exit",
     {QKeyCombination(Qt::AltModifier, Qt::Key_F4)}},
    {CommandId::CheckForNewServers,
     "Check for &new servers\tCtrl+N",
     "Checks for new servers, and refreshes them",
     "Check for new servers",
     {Ctrl(Qt::Key_N)}},
    {CommandId::DeleteOldServers,
     "&Delete old servers\tCtrl+D",
     "Deletes any servers which were not responsive when last queried",
     "Delete old servers",
     {Ctrl(Qt::Key_D)}},
    {CommandId::RefreshAllServers,
     "Refresh &all servers\tCtrl+R",
     "Checks for new servers, and then refreshes all servers",
     "Refresh all servers",
     {Ctrl(Qt::Key_R)}},
    {CommandId::RefreshVisible,
     "Refresh &visible\tF5",
     "Refreshes all of the servers that are currently displayed in the server list",
     "Refresh visible",
     {Key(Qt::Key_F5)}},
    {CommandId::AddServer,
     "Add &server\tCtrl+S",
     "Allows you to manually add a server",
     "Add server",
     {Ctrl(Qt::Key_S)}},
    {CommandId::FindServer,
     "&Find Server\tCtrl+F",
     "Allows you to search for a server within the visible servers.",
     "Find server",
     {Ctrl(Qt::Key_F)}},
    {CommandId::ImportServers, "&Import servers",
     "Imports servers from a text file - newline separated IP:port format.", nullptr},
    {CommandId::FindLanServers, "Find &LAN servers",
     "Searches the local network for servers of the current game, and adds them to the group "
     "\"lan\".",
     nullptr},
    {CommandId::Connect,
     "&Connect\tCtrl+J",
     "Connects to the currently highlighted server.",
     "Connect",
     {Ctrl(Qt::Key_J)}},
    // Ctrl+J stays Connect's, as players know it; Shift makes it the quick one.
    {CommandId::QuickJoin,
     "&Quick join\tCtrl+Shift+J",
     "Selects the best server shown to join now; again within a few seconds, the next best.",
     "Quick join",
     {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_J)}},
    {CommandId::SetPassword,
     "Set &Password\tCtrl+P",
     "Allows you to store a password for the server, which will be used when connecting.",
     "Set Password",
     {Ctrl(Qt::Key_P)}},
    {CommandId::ViewDetails,
     "Vie&w details\tCtrl+V",
     "Displays information about the selected server",
     "View details",
     {Ctrl(Qt::Key_V)}},
    {CommandId::CopyDetails,
     "Copy &Details\tCtrl+Shift+C",
     "Copies information about the selected server into the clipboard.",
     "Copy details",
     {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C)}},
    {CommandId::CopyIP,
     "Copy &IP\tCtrl+C",
     "Copies the server IP and port into the clipboard.",
     "Copy IP",
     {Ctrl(Qt::Key_C), Ctrl(Qt::Key_Insert)}},
    {CommandId::RefreshSelected,
     "&Refresh selected\tCtrl+F5",
     "Refreshes the selected servers.",
     "Refresh selected",
     {Ctrl(Qt::Key_F5)}},
    {CommandId::RemoteConsole, "Remote co&nsole...",
     "Opens the server's remote console, to run commands on it with its rcon password.",
     "Remote console"},
    {CommandId::AddToFavourites,
     "Add to &favourites\tCtrl+A",
     "Allows the servers to be added to a favourites group, which can then be used when "
     "filtering the servers.",
     "Add to favourites",
     {Ctrl(Qt::Key_A)}},
    {CommandId::RemoveFromFavourites, "Re&move from favourites",
     "Removes the selected servers from the current favourites group", "Remove from favourites"},
    {CommandId::WatchServer,
     "W&atch server",
     "Queries the selected servers in the background and tells you when players come.",
     "Watch server",
     {},
     true},
    {CommandId::WatchConditions, "Watch c&onditions...",
     "Sets what the selected servers are watched for: human players, a free slot.",
     "Watch conditions"},
    {CommandId::FindPlayer,
     "Find pla&yer...\tCtrl+Shift+F",
     "Finds players by name on the stored servers.",
     "Find player",
     {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F)}},
    {CommandId::Buddies, "&Buddies...", "Edits the buddy list every game shares.", "Buddies"},
    {CommandId::SelectColumns, "Select &Columns",
     "Allows you to select the columns displayed in the server info pane.", "Select columns"},
    {CommandId::EditFilterTree, "Edit filter &tree",
     "Allows the structure of the filter tree to be edited.", "Edit filter tree"},
    {CommandId::ShowPassworded,
     "Show &passworded",
     "When selected, will include passworded servers in the displayed list.",
     "Show passworded",
     {},
     true},
    {CommandId::ShowWithPB,
     "Show &with PB",
     "When selected, will show servers with PB enabled.",
     "Show with PB",
     {},
     true},
    {CommandId::ShowWithoutPB,
     "Show without P&B",
     "When selected, will show servers without PB enabled.",
     "Show without PB",
     {},
     true},
    {CommandId::ShowEmpty,
     "Show &empty",
     "When selected, will show servers that are empty.",
     "Show empty",
     {},
     true},
    {CommandId::ShowBotsOnly,
     "Show servers with on&ly bots",
     "When selected, will show servers whose players are all bots.",
     "Show servers with only bots",
     {},
     true},
    {CommandId::ShowFull,
     "Show &full",
     "When selected, will show servers that are full.",
     "Show full",
     {},
     true},
    {CommandId::ShowTV,
     "Show T&V Servers",
     "When selected, will only show TV servers - when not selected, they will be hidden.",
     "Show TV servers",
     {},
     true},
    {CommandId::Toolbar, "T&oolbar", "Show or hide the toolbar", "Toggle ToolBar", {}, true},
    {CommandId::StatusBar,
     "&Status Bar",
     "Show or hide the status bar",
     "Toggle StatusBar",
     {},
     true},
    {CommandId::Settings, "Settin&gs", nullptr, nullptr},
    {CommandId::About, "&About Tarnwick...", nullptr, "About"},
    {CommandId::ToolShowPassworded,
     "Show passworded",
     "When selected, will include passworded servers in the displayed list.",
     "Show passworded",
     {},
     true},
    {CommandId::ToolShowEmpty,
     "Show empty",
     "When selected, will show servers that are empty.",
     "Show empty",
     {},
     true},
    {CommandId::ToolShowBotsOnly,
     "Show servers with only bots",
     "When selected, will show servers whose players are all bots.",
     "Show servers with only bots",
     {},
     true},
    {CommandId::ToolShowFull,
     "Show full",
     "When selected, will show servers that are full.",
     "Show full",
     {},
     true},
    {CommandId::ToolShowWithoutPB,
     "Show without PB",
     "When selected, will show servers without PB enabled.",
     "Show without PB",
     {},
     true},
    {CommandId::ToolShowWithPB,
     "Show with PB",
     "When selected, will show servers with PB enabled.",
     "Show with PB",
     {},
     true},
    {CommandId::ToolShowTV,
     "Show TV servers",
     "When selected, will only show TV servers - when not selected, they will be hidden.",
     "Show Q4TV servers",
     {},
     true},
    {CommandId::NextPane, "Next pane", nullptr, nullptr, {Key(Qt::Key_F6)}},
    {CommandId::PreviousPane,
     "Previous pane",
     nullptr,
     nullptr,
     {QKeyCombination(Qt::ShiftModifier, Qt::Key_F6)}},
    {CommandId::OpenMenuBar, "Menu bar", nullptr, nullptr, {Key(Qt::Key_F10)}},
};

// The count comes from the last enum value: OpenMenuBar is 53, so 54 rows are needed. This catches
// a command without a row, but a value added after OpenMenuBar would not be counted, so that one
// must stay last.
static_assert(std::size(kCommands) == kCommandCount);

// Finds what the count alone would miss, two rows in each other's place. Connect is 17 and
// QuickJoin 18; with their rows swapped there are still 54, but at i = 17 the row's id is 18 and
// the result is false.
constexpr bool InIdOrder() {
    for (int i = 0; i < kCommandCount; ++i) {
        if (static_cast<int>(kCommands[i].id) != i) {
            return false;
        }
    }
    return true;
}
// Without this, a misplaced row would still compile, and InfoOf would return another command's
// label and shortcuts.
static_assert(InIdOrder(), "the table is indexed by CommandId");

// Read in both directions, so each command and each game may stand here only once. The
// compile-time checks above don't cover this table: a new game item needs its pair here too, or
// GameOfCommand won't know it.
constexpr std::pair<CommandId, GameId> kGameCommands[] = {
    {CommandId::GameET, GAME_ET},         {CommandId::GameETQW, GAME_ETQW},
    {CommandId::GameDoom3, GAME_DOOM3},   {CommandId::GamePrey, GAME_PREY},
    {CommandId::GameQuake3, GAME_QUAKE3}, {CommandId::GameQuake4, GAME_QUAKE4},
    {CommandId::GameWarsow, GAME_WARSOW},
};

using Item = std::optional<CommandId>;
// Item is exactly the element type of the spans in MenuInfo and ToolbarButtons. A span views an
// array in place and can't convert its elements, so the lists below have to be arrays of this
// type.
constexpr Item kSeparator = std::nullopt;

// The order in these lists is the order of display and is free of the enum's order, so items can
// be moved here without touching the command table.
constexpr Item kGameMenu[] = {
    CommandId::GameET,         CommandId::GameETQW,
    CommandId::GameDoom3,      CommandId::GamePrey,
    CommandId::GameQuake3,     CommandId::GameQuake4,
    CommandId::GameWarsow,     kSeparator,
    CommandId::ConfigureGames, kSeparator,
    CommandId::Exit,
};
constexpr Item kServerListMenu[] = {
    CommandId::CheckForNewServers, CommandId::DeleteOldServers, kSeparator,
    CommandId::RefreshAllServers,  CommandId::RefreshVisible,   kSeparator,
    CommandId::AddServer,          CommandId::FindServer,       CommandId::ImportServers,
    CommandId::FindLanServers,
};
// Taken mnemonics here are C, Q, P, W, D, I, R, N, F, M, A, O, Y and B. An item moved in from
// another menu may clash with one of them.
constexpr Item kServerMenu[] = {
    CommandId::Connect,
    CommandId::QuickJoin,
    CommandId::SetPassword,
    kSeparator,
    CommandId::ViewDetails,
    CommandId::CopyDetails,
    CommandId::CopyIP,
    kSeparator,
    CommandId::RefreshSelected,
    CommandId::RemoteConsole,
    kSeparator,
    CommandId::AddToFavourites,
    CommandId::RemoveFromFavourites,
    kSeparator,
    CommandId::WatchServer,
    CommandId::WatchConditions,
    kSeparator,
    CommandId::FindPlayer,
    CommandId::Buddies,
};
// The show toggles here have twins in kToolbar under ids of their own and in another order. They
// can't be matched by position or by a fixed distance: ShowPassworded is 33 and its twin 44, but
// ShowWithPB is 34 and its twin 49.
constexpr Item kViewMenu[] = {
    CommandId::SelectColumns,
    CommandId::EditFilterTree,
    kSeparator,
    CommandId::ShowPassworded,
    CommandId::ShowWithPB,
    CommandId::ShowWithoutPB,
    CommandId::ShowEmpty,
    CommandId::ShowBotsOnly,
    CommandId::ShowFull,
    CommandId::ShowTV,
    kSeparator,
    CommandId::Toolbar,
    CommandId::StatusBar,
    kSeparator,
    CommandId::Settings,
};
constexpr Item kHelpMenu[] = {CommandId::About};

// Each entry views one of the arrays above without copying it, so those must stay at namespace
// scope. The titles share one set of mnemonics: "Server List" takes L because "Server" has S.
constexpr MenuInfo kMenus[] = {
    {"&Game", kGameMenu},     {"Server &List", kServerListMenu},
    {"&Server", kServerMenu}, {"&View", kViewMenu},
    {"&Help", kHelpMenu},
};

// The first five buttons use the same ids as their menu items, while the toggles use the Tool ids.
// The separator at the end is needed, as the selectors come after it.
constexpr Item kToolbar[] = {
    CommandId::Connect,
    CommandId::QuickJoin,
    CommandId::ViewDetails,
    CommandId::RefreshSelected,
    CommandId::CopyIP,
    kSeparator,
    CommandId::ToolShowPassworded,
    CommandId::ToolShowEmpty,
    CommandId::ToolShowBotsOnly,
    CommandId::ToolShowFull,
    CommandId::ToolShowWithoutPB,
    CommandId::ToolShowWithPB,
    CommandId::ToolShowTV,
    kSeparator,
};

} // namespace

// A plain array access without a range check: CopyIP is 22 and gives kCommands[22]. An id cast
// from a number must therefore lie between 0 and kCommandCount - 1.
const CommandInfo& InfoOf(CommandId id) {
    return kCommands[static_cast<int>(id)];
}

// In id order, and with the commands that stand in no menu and not on the toolbar: NextPane,
// PreviousPane and OpenMenuBar. Code that went through the menus alone would miss their shortcuts.
std::span<const CommandInfo> AllCommands() {
    return kCommands;
}

// Also tells whether a command is a game item at all: GameQuake4 gives GAME_QUAKE4, while
// ConfigureGames, though in the same menu, gives nullopt.
std::optional<GameId> GameOfCommand(CommandId id) {
    for (const auto& [command, game] : kGameCommands) {
        if (command == id) {
            return game;
        }
    }
    return std::nullopt;
}

CommandId CommandOfGame(GameId game) {
    // The names are the other way round from GameOfCommand: here id is the pair's game.
    for (const auto& [command, id] : kGameCommands) {
        if (id == game) {
            return command;
        }
    }
    // A game without a pair falls back to the first game item, so the result is a valid command
    // but doesn't prove that the game is listed.
    return CommandId::GameET;
}

// Items may be nullopt, so a caller has to test each one before it reads the command.
std::span<const MenuInfo> MainMenu() {
    return kMenus;
}

// The same form as a menu's items, so one loop can handle both.
std::span<const std::optional<CommandId>> ToolbarButtons() {
    return kToolbar;
}

} // namespace tarnwick::ui
