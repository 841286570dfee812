#pragma once

#include "core/base/game_id.h"

#include <QKeyCombination>
#include <array>
#include <optional>
#include <span>

namespace tarnwick::ui {

// Every command of the main window: the menu items, and the toolbar's own show toggles (they
// run the same actions as the View menu's and show the same check state, but are commands of
// their own with their own tool tips).
enum class CommandId {
    GameET,
    GameETQW,
    GameDoom3,
    GamePrey,
    GameQuake3,
    GameQuake4,
    GameWarsow,
    ConfigureGames,
    Exit,
    CheckForNewServers,
    DeleteOldServers,
    RefreshAllServers,
    RefreshVisible,
    AddServer,
    FindServer,
    ImportServers,
    FindLanServers,
    Connect,
    QuickJoin,
    SetPassword,
    ViewDetails,
    CopyDetails,
    CopyIP,
    RefreshSelected,
    RemoteConsole,
    AddToFavourites,
    RemoveFromFavourites,
    WatchServer,
    WatchConditions,
    FindPlayer,
    Buddies,
    SelectColumns,
    EditFilterTree,
    ShowPassworded,
    ShowWithPB,
    ShowWithoutPB,
    ShowEmpty,
    ShowBotsOnly,
    ShowFull,
    ShowTV,
    Toolbar,
    StatusBar,
    Settings,
    About,
    ToolShowPassworded,
    ToolShowEmpty,
    ToolShowBotsOnly,
    ToolShowFull,
    ToolShowWithoutPB,
    ToolShowWithPB,
    ToolShowTV,
    NextPane,
    PreviousPane,
    OpenMenuBar, // F10: the menu bar, its first menu open
};

inline constexpr int kCommandCount = static_cast<int>(CommandId::OpenMenuBar) + 1;

struct CommandInfo {
    CommandId id;
    // The menu text: "&" marks the mnemonic, the text after a tab is the shortcut shown.
    const char* label;
    // The status bar's prompt while the item or button is highlighted (null: none).
    const char* prompt;
    // The toolbar button's tool tip (null: none).
    const char* toolTip;
    std::array<QKeyCombination, 2> shortcuts{};
    bool checkable = false;
};

const CommandInfo& InfoOf(CommandId id);
std::span<const CommandInfo> AllCommands();

// The seven game items and the game each makes current.
std::optional<GameId> GameOfCommand(CommandId id);
CommandId CommandOfGame(GameId game);

// One menu of the menu bar: its title and its items, nullopt standing for a separator.
struct MenuInfo {
    const char* title;
    std::span<const std::optional<CommandId>> items;
};
std::span<const MenuInfo> MainMenu();

// The toolbar's buttons from the left, nullopt standing for a separator; the two selectors
// follow the last separator.
std::span<const std::optional<CommandId>> ToolbarButtons();

} // namespace tarnwick::ui
