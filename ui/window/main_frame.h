#pragma once

#include "core/document/document_view.h"
#include "ui/icons/flag_pictures.h"
#include "ui/lists/row_shading.h"
#include "ui/window/commands.h"
#include "ui/window/slot_waiter.h"
#include "ui/window/window_settings.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QSystemTrayIcon;
class QToolBar;

namespace tarnwick {
class CServerBrowserDoc;
class GameServer;
struct Buddy;
struct BuddyArrival;
struct LanSearch;
class RconPasswordStore;
class SettingsStore;
enum class Selector;
} // namespace tarnwick

namespace tarnwick::ui {

class CFilterView;
class CPlayerInfoView;
class PaneLayout;
class CServerBrowserView;
class CServerInfoView;
class DesktopNotifier;
class LiveRefreshBar;
class LanFinder;
class FindPlayerWindow;
class QtUiHost;
class RconConsoles;
class ServerWatcher;

// The program's one window: the filter tree, server information and players in the left column
// and the server list on the right, in two splitters with their saved sizes; the menu bar, the
// toolbar with the version and favourite-group selectors, the status bar and the tray icon.
// Turns every command into a call on the document, the current game, the server list or a
// dialog, and keeps the window's settings. It is one of the document's views, so that its
// caption and its commands' states follow every change.
class CMainFrame : public QMainWindow, public DocumentView {
    Q_OBJECT
public:
    // Made after the document and before it loads (the views must hear the first game). Reads
    // "Positions" and the window's "Settings" values. trayAvailable says whether the desktop
    // offers a tray; empty: the platform's answer.
    CMainFrame(CServerBrowserDoc& document, SettingsStore& settings, QtUiHost& host,
               std::function<bool()> trayAvailable = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows the window (maximised or minimised as it was left), then loads the document (its
    // settings, lists and current game).
    void Start();

    void OnUpdate(DocumentView* sender, ViewHint hint) override;

    // The action of a command, as the menus, the toolbar and the shortcuts trigger it.
    QAction* Action(CommandId id) const { return actions_[static_cast<std::size_t>(id)]; }
    CServerBrowserView* GetServerListView() const { return listView_; }

    // "Servers: %d", and "Players: %d" or, with bots, "Players: %d+%d".
    void SetStatusCounts(int servers, int players, int bots);

    // Where the remote consoles keep rcon passwords; without one, for the run only.
    void SetRconPasswords(RconPasswordStore* store);

    // A termination signal: closes as Exit does once the window is free; while work runs, the
    // first waits for it and a second cancels it first. From the first on, nothing waits on a
    // person: what a box would show goes to standard error (QtUiHost::SetUnattended).
    void OnTerminationSignal();

    // The program's exit status once the window has closed: 1 when something it keeps could not
    // be saved (a list the person or the signal went on without, the settings), else 0.
    int ExitStatus() const { return exitStatus_; }

    // The parts of the window have these object names (found with findChild, as a person's
    // tools and the tests find them).
    static constexpr const char* kOuterSplitterName = "outerSplitter";
    static constexpr const char* kInnerSplitterName = "innerSplitter";
    static constexpr const char* kFilterTreeName = "filterTree";
    static constexpr const char* kServerInfoName = "serverInfo";
    static constexpr const char* kPlayersName = "players";
    static constexpr const char* kServerListName = "serverList";
    static constexpr const char* kServerMenuName = "serverMenu";
    static constexpr const char* kToolBarName = "Toolbar";
    static constexpr const char* kVersionSelectorName = "versionSelector";
    static constexpr const char* kGroupSelectorName = "favouriteGroupSelector";
    static constexpr const char* kStatusPromptName = "statusPrompt";
    static constexpr const char* kStatusServersName = "statusServers";
    static constexpr const char* kStatusPlayersName = "statusPlayers";
    static constexpr const char* kTrayIconName = "trayIcon";
    static constexpr const char* kRowShadingName = "rowShading";
    static constexpr const char* kSlotWaitStatusName = "slotWaitStatus";
    static constexpr const char* kSlotWaitCancelName = "slotWaitCancel";

    static constexpr std::string_view kNoLanServers = "No LAN servers found.";
    // Quick join pressed again within this time takes the next best server.
    static constexpr int kQuickJoinRepeatMilliseconds = 5000;

    static constexpr std::string_view kServerFullQuestion =
        "The server is full. Wait for a free slot and join when one opens?";

    // How the window tells the person of what happened while they looked elsewhere.
    DesktopNotifier* Notifier() const { return notifier_; }
    // The wait for a free slot that runs, or null.
    SlotWaiter* Waiter() const { return slotWaiter_.get(); }
    // The watches, and the rounds that query the watched servers.
    ServerWatcher* Watches() const { return watcher_; }
    // The Find player window once it was opened, else null.
    FindPlayerWindow* FindPlayer() const { return findPlayer_; }
    // Makes the server at "host:port" of the game the selected one: the game made current, and
    // the filter tree, version and group moved to "All" when they hide it; then joins it when
    // join is set. False (the person told why) when it cannot be shown.
    bool ChooseFoundServer(GameId game, const std::string& address, bool join);
    // After a refresh: one desktop notification, with Join, per buddy arrival the current game's
    // records show (the rule and the memory shared with the terminal).
    void TellBuddyArrivals();

signals:
    // The window has closed and saved what it keeps; the program may end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Enables, disables and ticks every command as the document and the selection say.
    void UpdateCommands();
    // The refreshes: live ones when "Settings/LiveRefresh" says so, else behind the progress
    // window. A live refresh is followed in the status bar; end runs when it has ended.
    void RefreshListed(bool allRows);
    void ContactMaster(bool all);
    void FollowLiveRefresh(std::function<void()> end);
    // The status bar's progress and Cancel, and Escape in the list.
    void MakeLiveRefresh();
    void OnLiveRefreshEnded();
    // Whether the command changes the list itself, and so waits while a live refresh runs.
    static bool ChangesTheList(CommandId id);
    void Connect();
    // Connect on a server of the current game: a full one asks whether to wait for a slot.
    void ConnectTo(const GameServer& server);
    // Selects the best server the list shows and says why in the status bar; pressed again
    // within kQuickJoinRepeatMilliseconds, the next best.
    void QuickJoin();
    // After a Connect that started the game: closes or minimises as the settings say.
    void AfterConnect();
    // Waits for a free slot on the server (asking first whether it replaces a wait that runs).
    void StartSlotWait(const GameServer& server);
    void EndSlotWait();
    // The wait saw a free slot: joins as Connect does, as soon as no work runs.
    void JoinWaitedServer();
    // Watched servers: the watcher with its notifications, the Watch server toggle (the default
    // condition), the conditions dialog, and Join on a notification.
    void MakeWatcher();
    bool AllSelectedWatched() const;
    void ToggleWatch();
    void ShowWatchesChanged();
    void EditWatchConditions();
    void OnWatchedServerRose(GameId game, const QString& addressKey, const QString& text);
    void JoinWatched(const QString& joinKey);
    void CopyIP();
    void CopyDetails();
    // Reads the file and hands its lines to the document; "Unable to open %s to import servers"
    // when it cannot be read.
    void ImportServersFrom(const QString& path);
    // The Add Server dialog and, for the server it added, the Server Details dialog.
    void ShowAddServerDialog();
    // The Server Details dialog for a server.
    void ShowServerDetailsDialog(GameServer& server);
    // Hides the window behind its tray icon, and back.
    void MinimiseToTray();
    void RestoreFromTray();

    void MakeActions();
    void MakeMenus();
    void MakeToolBar();
    void MakeStatusBar();
    void MakePanes();
    // The tray icon's menu: Restore, Refresh all servers, Exit.
    void MakeTrayMenu();
    void ShowAtStart();

    // Runs a command; closes afterwards when a close was asked for meanwhile.
    void Run(const std::function<void()>& command);
    void Trigger(CommandId id);
    void ChooseGame(GameId game);
    void ConfigureGames();
    void RefreshAllOrNew(bool all);
    // Asks "Delete N servers that did not answer? Favourites are kept." before it deletes them.
    void DeleteOldServers();
    void ImportServers();
    // Searches the local network for the current game's servers in the background.
    void FindLanServers();
    // The search is over: its servers join the list and are queried once no other work runs.
    void AddLanServers(const LanSearch& search);
    void SetPassword();
    void OpenRemoteConsole();
    void ViewDetails();
    void FindServer();
    void ShowFindPlayer();
    // The Buddies dialog; what it keeps goes into the settings at once.
    void EditBuddies();
    // "Add to buddies" on a player: the name, matched exactly, joins the list.
    void AddBuddy(const std::string& name);
    // A changed buddy list reaches the panes, the "Buddies" column and "<Servers with buddies>".
    void ShowBuddies(const std::vector<Buddy>& buddies);
    // One desktop notification, with Join, for a buddy's arrival.
    void TellBuddyArrival(const BuddyArrival& arrival);
    // A notification's Join for a buddy's server; other keys are not the buddies'.
    void JoinFromBuddyNotification(const QString& joinKey);
    void SelectColumns();
    void EditFilterTree();
    void EditSettings();
    void ShowAbout();
    void ToggleShowFlag(CommandId id);
    void CyclePane(int step);
    void FillSelector(Selector selector);
    void UpdateCaption();

    // The server of the one selected row, or null unless exactly one row is selected.
    GameServer* SingleSelectedServer() const;
    void TryClose();
    // False when the person chose Cancel after a failed save: the window stays open.
    bool SaveOnClose();
    bool TrayAvailable() const;

    CServerBrowserDoc& document_;
    SettingsStore& store_;
    QtUiHost& host_;
    WindowSettings settings_;
    RowShading shading_;
    FlagPictures flags_;

    std::array<QAction*, kCommandCount> actions_{};
    QMenu* serverMenu_ = nullptr;
    std::vector<QMenu*> menus_;
    QToolBar* toolBar_ = nullptr;
    FindPlayerWindow* findPlayer_ = nullptr;
    QComboBox* versionSelector_ = nullptr;
    QComboBox* groupSelector_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* serverCount_ = nullptr;
    QLabel* playerCount_ = nullptr;
    QLabel* waitStatus_ = nullptr;
    QPushButton* waitCancel_ = nullptr;
    LanFinder* lanFinder_ = nullptr; // the search of the local network that runs, or null
    DesktopNotifier* notifier_ = nullptr;
    std::unique_ptr<SlotWaiter> slotWaiter_;
    ServerWatcher* watcher_ = nullptr;
    // The server Quick join chose last and when, so that pressing it again moves on.
    std::string quickJoinKey_;
    QElapsedTimer quickJoinTime_;
    LiveRefreshBar* liveBar_ = nullptr;
    std::function<void()> liveEnd_;

    QSplitter* outer_ = nullptr;
    QSplitter* inner_ = nullptr;
    CServerBrowserView* listView_ = nullptr;
    CFilterView* filterView_ = nullptr;
    CServerInfoView* infoView_ = nullptr;
    CPlayerInfoView* playerView_ = nullptr;
    PaneLayout* paneLayout_ = nullptr;

    std::unique_ptr<RconConsoles> rconConsoles_;

    QSystemTrayIcon* tray_ = nullptr;
    std::function<bool()> trayAvailable_;
    bool inTray_ = false;

    int commandDepth_ = 0;
    bool closeRequested_ = false;
    bool closing_ = false; // saving in closeEvent, where a box may be open
    bool closed_ = false;
    int exitStatus_ = 0;
};

} // namespace tarnwick::ui
