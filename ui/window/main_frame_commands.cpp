/*
 * Carries out the main window's commands and decides which of them are enabled and ticked. Trigger
 * takes a command id, does the plain window actions itself and hands the rest through Run to the
 * methods below, which work on the document, the list view and modal dialogs. UpdateCommands goes
 * the other way: it reads the document, the selection and the running searches back into the
 * actions. Several methods test closeRequested_ after a dialog or question, because the window can
 * be asked to close while that dialog is still open.
 */
#include "core/document/server_browser_doc.h"
#include "core/rcon/rcon_family.h"
#include "core/servers/create_server.h"
#include "core/settings/settings_store.h"
#include "core/watch/slot_wait.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/add_server_dialog.h"
#include "ui/dialogs/configure_games_dialog.h"
#include "ui/dialogs/customise_filter_dialog.h"
#include "ui/dialogs/find_server_dialog.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/dialogs/select_columns_dialog.h"
#include "ui/dialogs/server_details_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/host/qt_ui_host.h"
#include "ui/rcon/rcon_consoles.h"
#include "ui/text/clipboard.h"
#include "ui/text/display_text.h"
#include "ui/views/filter_view.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/widgets/centred_dialog.h"
#include "ui/widgets/colour_value.h"
#include "ui/window/main_frame.h"
#include "ui/window/server_texts.h"
#include "ui/window/server_watcher.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace tarnwick::ui {

namespace {

// A View menu command and its toolbar twin map to one flag, so toggling either changes the same
// setting and UpdateCommands ticks both alike. No value means the command is not a show option,
// and Trigger goes on to its other cases.
std::optional<ShowFlag> ShowFlagOf(CommandId id) {
    switch (id) {
    case CommandId::ShowPassworded:
    case CommandId::ToolShowPassworded:
        return ShowFlag::Password;
    case CommandId::ShowWithPB:
    case CommandId::ToolShowWithPB:
        return ShowFlag::PunkBuster;
    case CommandId::ShowWithoutPB:
    case CommandId::ToolShowWithoutPB:
        return ShowFlag::NoPunkBuster;
    case CommandId::ShowEmpty:
    case CommandId::ToolShowEmpty:
        return ShowFlag::Empty;
    case CommandId::ShowBotsOnly:
    case CommandId::ToolShowBotsOnly:
        return ShowFlag::BotsOnly;
    case CommandId::ShowFull:
    case CommandId::ToolShowFull:
        return ShowFlag::Full;
    case CommandId::ShowTV:
    case CommandId::ToolShowTV:
        return ShowFlag::TV;
    default:
        return std::nullopt;
    }
}

// The question before Delete old servers, with the count.
std::string DeleteOldQuestion(int count) {
    // A count of 1 reads "Delete 1 server that did not answer?", a count of 3 reads "Delete 3
    // servers". DeleteOldServers returns before asking when the count is 0.
    return "Delete " + std::to_string(count) + (count == 1 ? " server" : " servers") +
           " that did not answer? Favourites are kept.";
}

} // namespace

// The id is tried as a game first, then as a show option, then as a window action, and last as
// work on the servers or a dialog. An id that none of the cases knows does nothing.
void CMainFrame::Trigger(CommandId id) {
    if (const std::optional<GameId> game = GameOfCommand(id)) {
        Run([this, game] { ChooseGame(*game); });
        return;
    }
    if (const std::optional<ShowFlag> flag = ShowFlagOf(id)) {
        Run([this, flag] { document_.ToggleShowFlag(*flag); });
        return;
    }
    switch (id) {
    case CommandId::Exit:
        close();
        return;
    case CommandId::Toolbar:
        // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
        // while the whole window is out of sight, and the toggle would then go the wrong way.
        toolBar_->setHidden(!toolBar_->isHidden());
        // This path does not go through Run, so the tick is brought up to date here.
        UpdateCommands();
        return;
    case CommandId::StatusBar:
        statusBar()->setHidden(!statusBar()->isHidden());
        UpdateCommands();
        return;
    case CommandId::NextPane:
        CyclePane(1);
        return;
    case CommandId::PreviousPane:
        CyclePane(-1);
        return;
    case CommandId::OpenMenuBar:
        // front() on an empty list is undefined, so a menu bar without actions is left alone.
        if (!menuBar()->actions().isEmpty()) {
            menuBar()->setActiveAction(menuBar()->actions().front());
        }
        return;
    default:
        break;
    }
    // The id is captured by value, so the work does not depend on Trigger's own variable. The
    // inner switch holds only commands that were not dealt with above.
    Run([this, id] {
        switch (id) {
        case CommandId::ConfigureGames:
            ConfigureGames();
            return;
        case CommandId::CheckForNewServers:
            // The two master commands differ only in this argument: false for the check for new
            // servers, true for refreshing them all.
            ContactMaster(false);
            return;
        case CommandId::DeleteOldServers:
            DeleteOldServers();
            return;
        case CommandId::RefreshAllServers:
            ContactMaster(true);
            return;
        case CommandId::RefreshVisible:
            // True takes every row the list shows and false, under RefreshSelected, just the
            // chosen rows. RefreshListed then picks the live or the blocking way from the query
            // settings.
            RefreshListed(true);
            return;
        case CommandId::AddServer:
            ShowAddServerDialog();
            return;
        case CommandId::FindServer:
            FindServer();
            return;
        case CommandId::ImportServers:
            ImportServers();
            return;
        case CommandId::FindLanServers:
            FindLanServers();
            return;
        case CommandId::Connect:
            Connect();
            return;
        case CommandId::QuickJoin:
            QuickJoin();
            return;
        case CommandId::SetPassword:
            SetPassword();
            return;
        case CommandId::ViewDetails:
            ViewDetails();
            return;
        case CommandId::CopyDetails:
            CopyDetails();
            return;
        case CommandId::CopyIP:
            CopyIP();
            return;
        case CommandId::RefreshSelected:
            RefreshListed(false);
            return;
        case CommandId::RemoteConsole:
            OpenRemoteConsole();
            return;
        case CommandId::AddToFavourites:
            listView_->AddSelectedToFavourites();
            return;
        case CommandId::FindPlayer:
            ShowFindPlayer();
            return;
        case CommandId::Buddies:
            EditBuddies();
            return;
        case CommandId::RemoveFromFavourites:
            listView_->RemoveSelectedFromFavourites();
            return;
        case CommandId::WatchServer:
            ToggleWatch();
            return;
        case CommandId::WatchConditions:
            EditWatchConditions();
            return;
        case CommandId::SelectColumns:
            SelectColumns();
            return;
        case CommandId::EditFilterTree:
            EditFilterTree();
            return;
        case CommandId::Settings:
            EditSettings();
            return;
        case CommandId::About:
            ShowAbout();
            return;
        default:
            return;
        }
    });
}

// Works out each action afresh from the current state, so it can be called after any change and
// needs no knowledge of what changed. The order inside the loop matters: game and show option
// ticks first, then the rule of the single command, then the live refresh, which can only disable.
void CMainFrame::UpdateCommands() {
    const GameDefinition* current = document_.GetCurrentGame();
    const bool hasGame = current != nullptr;
    const int rows = listView_->Model()->RowCount();
    const auto selected = static_cast<int>(listView_->SelectedRows().size());
    const ShowFlags& show = document_.GetShowFlags();
    const bool groupChosen = document_.GetFilterTree().IsGroupChosen() && hasGame;

    for (const CommandInfo& info : AllCommands()) {
        QAction* action = Action(info.id);
        // Commands that no case below mentions, such as Settings, About or Exit, keep this value
        // and stay available.
        bool enabled = true;
        if (const std::optional<GameId> id = GameOfCommand(info.id)) {
            const GameDefinition* game = document_.FindGame(*id);
            enabled = game != nullptr && game->IsInstalled();
            // Without the null test, a game the document does not know would equal a missing
            // current game, null against null, and be ticked.
            action->setChecked(game != nullptr && game == current);
        } else if (const std::optional<ShowFlag> flag = ShowFlagOf(info.id)) {
            action->setChecked(show.Get(*flag));
        }
        switch (info.id) {
        case CommandId::CheckForNewServers:
        case CommandId::DeleteOldServers:
        case CommandId::RefreshAllServers:
        case CommandId::AddServer:
        case CommandId::ImportServers:
        case CommandId::SelectColumns:
        case CommandId::EditFilterTree:
            enabled = hasGame;
            break;
        case CommandId::FindLanServers:
            // lanFinder_ is set for as long as a search runs, so a second one cannot be started.
            // FindLanServers tests the same pointer again itself.
            enabled = hasGame && lanFinder_ == nullptr;
            break;
        case CommandId::RefreshVisible:
        case CommandId::QuickJoin:
            // These work on the listed rows, so an empty list disables them, whatever the
            // selection is.
            enabled = rows > 0;
            break;
        case CommandId::Connect:
        case CommandId::SetPassword:
        case CommandId::ViewDetails:
        case CommandId::CopyDetails:
        case CommandId::CopyIP:
            // The methods behind these commands go through SingleSelectedServer, which gives
            // nothing for zero or several rows.
            enabled = selected == 1;
            break;
        case CommandId::RefreshSelected:
        case CommandId::AddToFavourites:
            enabled = selected > 0;
            break;
        case CommandId::RemoteConsole:
            // hasGame has to stand before the last test, which dereferences current.
            // OpenRemoteConsole checks the same three conditions before it opens anything.
            enabled = selected == 1 && hasGame && RconFamilyOf(current->GetGameId());
            break;
        case CommandId::RemoveFromFavourites:
            // A server can be removed only from a favourite group that is chosen in the tree, as
            // the group says where to remove it from.
            enabled = groupChosen && selected > 0;
            break;
        case CommandId::WatchServer:
            enabled = hasGame && selected > 0;
            // AllSelectedWatched is asked only when something is selected, so an empty selection
            // shows no tick.
            action->setChecked(enabled && AllSelectedWatched());
            break;
        case CommandId::WatchConditions:
            enabled = hasGame && selected > 0;
            break;
        case CommandId::Toolbar:
            action->setChecked(!toolBar_->isHidden());
            break;
        case CommandId::StatusBar:
            action->setChecked(!statusBar()->isHidden());
            break;
        default:
            break;
        }
        // This comes after the switch so that it overrides it. With 40 rows listed, RefreshVisible
        // is enabled above and disabled here until OnLiveRefreshEnded calls UpdateCommands again.
        if (document_.IsLiveRefreshing() && ChangesTheList(info.id)) {
            enabled = false;
        }
        action->setEnabled(enabled);
    }
}

// Null stands for no row as well as for several, so callers need one test for both. The pointer is
// to the list's server and not to a copy.
GameServer* CMainFrame::SingleSelectedServer() const {
    const std::vector<int> rows = listView_->SelectedRows();
    return rows.size() == 1 ? listView_->ServerAt(rows.front()) : nullptr;
}

// Does not report whether the switch took place. A caller that depends on it reads the current
// game again, as ChooseFoundServer does.
void CMainFrame::ChooseGame(GameId game) {
    document_.SetCurrentGame(game);
}

// After the dialog the current game may be gone or no longer installed, so the method ends by
// looking for another one to show.
void CMainFrame::ConfigureGames() {
    // The dialog works through plain pointers, and the document goes on owning the games.
    std::vector<GameDefinition*> games;
    for (const auto& game : document_.Games()) {
        games.push_back(game.get());
    }
    CConfigureGamesDlg dialog(games, store_, this);
    // It opens on the current game, else on the first installed (detected) one.
    const GameDefinition* shown = document_.GetCurrentGame();
    for (const GameDefinition* game : games) {
        // The loop visits all games, but the first installed one sticks, because shown is no
        // longer null afterwards. A current game set beforehand keeps the condition false
        // throughout.
        if (shown == nullptr && game->IsInstalled()) {
            shown = game;
        }
    }
    // With no current game and none installed there is nothing to preselect, and the dialog opens
    // as it comes.
    if (shown != nullptr) {
        dialog.ShowGame(shown->GetGameId());
    }
    CentreOverWindow(dialog, *this);
    dialog.exec();
    // When the window is on its way out, no other game is loaded any more.
    if (closeRequested_) {
        return;
    }
    // Read again rather than taken from shown, as the dialog may have changed whether that game is
    // installed.
    const GameDefinition* current = document_.GetCurrentGame();
    if (current == nullptr || !current->IsInstalled()) {
        // The ids are tried in rising order, both ends included, until the document reports a
        // current game. If none can be chosen, the loop runs out and the window is left without
        // one.
        for (int id = GAME_QUAKE4; id <= GAME_WARSOW; ++id) {
            document_.SetCurrentGame(id);
            if (document_.GetCurrentGame() != nullptr) {
                break;
            }
        }
    }
}

void CMainFrame::DeleteOldServers() {
    // Nothing brings the deleted servers back, so the person says yes to the number first.
    const int old = document_.CountOldServers();
    // Ending here keeps the question from ever offering to delete 0 servers, and tells the person
    // why nothing happens.
    if (old == 0) {
        host_.ShowMessage("There are no servers to delete: every server answered its last query "
                          "or is in a favourite group.",
                          "", MessageKind::Information);
        return;
    }
    // The question is asked first and closeRequested_ read after it, so a close that arrives while
    // the question is open is noticed and nothing is deleted.
    if (host_.AskYesNo(DeleteOldQuestion(old)) && !closeRequested_) {
        document_.DeleteOldServers();
    }
}

// Works on the selection and not on a server passed in, so code that wants a certain server joined
// selects it first, as ChooseFoundServer does.
void CMainFrame::Connect() {
    if (GameServer* server = SingleSelectedServer()) {
        ConnectTo(*server);
    }
}

// A full server leads to a question when its game can be queried, since waiting for a slot needs
// answers from the server. Yes starts the wait in place of the game. In all other cases the game
// is started straight away.
void CMainFrame::ConnectTo(const GameServer& server) {
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr) {
        return;
    }
    // No answers the question as before: the game is started all the same.
    if (!HasFreeSlot(server, *game) && CanQuery(game->GetGameId()) &&
        host_.AskYesNo(std::string(kServerFullQuestion))) {
        // The return below stands outside this test: after a yes the game is not started, even
        // when the window is closing and no wait begins.
        if (!closeRequested_) {
            StartSlotWait(server);
        }
        return;
    }
    // A start that fails leaves the window open and unminimised, since AfterConnect runs only on
    // success.
    if (document_.Connect(server)) {
        AfterConnect();
    }
}

// Closing wins when both settings are on, and with neither the window stays as it is.
void CMainFrame::AfterConnect() {
    if (settings_.closeOnConnect) {
        // The queued call runs from the event loop once the present command has returned, so the
        // window does not close while Connect and its callers are still at work in it.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    } else if (settings_.minimiseOnConnect) {
        // Into the tray when minimising goes there.
        showMinimized();
    }
}

void CMainFrame::CopyIP() {
    if (const GameServer* server = SingleSelectedServer()) {
        CopyToClipboard(ServerAddressText(*server));
    }
}

void CMainFrame::CopyDetails() {
    if (const GameServer* server = SingleSelectedServer()) {
        CopyToClipboard(ServerDetailsText(*server));
    }
}

void CMainFrame::ImportServers() {
    QString path;
    {
        // The block ends the dialog's life before the import starts, which may put up a message of
        // its own.
        QFileDialog dialog(this, QStringLiteral("Import servers"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(
            {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
        // A name typed without an ending gets this one, so "servers" is looked up as
        // "servers.txt".
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(QStringLiteral("servers.txt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().front();
        }
    }
    // An empty path means the dialog was cancelled, as nothing else leaves it unset.
    if (!path.isEmpty() && !closeRequested_) {
        ImportServersFrom(path);
    }
}

void CMainFrame::ImportServersFrom(const QString& path) {
    if (document_.GetCurrentGame() == nullptr) {
        return;
    }
    QFile file(path);
    // Text mode turns "\r\n" into "\n" while reading, so files with either line ending give the
    // same text.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        host_.ShowMessage("Unable to open " + FromDisplayText(QFileInfo(path).fileName()) +
                              " to import servers",
                          "", MessageKind::Warning);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // Every line ends in "\n", the last one too.
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The text "a\nb" becomes "a\nb\n", while an empty file stays empty. The empty test also has
    // to come first, because back() needs at least one character.
    if (!text.empty() && text.back() != '\n') {
        text.push_back('\n');
    }
    document_.ImportServers(text);
}

void CMainFrame::ShowAddServerDialog() {
    if (document_.GetCurrentGame() == nullptr) {
        return;
    }
    listView_->FlushSelection();
    // Holds the new server beyond the block below, which destroys the dialog before the details
    // dialog opens. It stays null when the person cancels.
    GameServer* added = nullptr;
    {
        CAddServerDlg dialog(document_, this);
        if (dialog.exec() == QDialog::Accepted) {
            added = dialog.Server();
        }
    }
    if (added == nullptr || closeRequested_) {
        return;
    }
    // The views are told of the new server only after the details dialog has closed, so what
    // happens to the server in there is part of the same update.
    ShowServerDetailsDialog(*added);
    document_.UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
}

void CMainFrame::ShowServerDetailsDialog(GameServer& server) {
    listView_->FlushSelection();
    CServerDetailsDlg dialog(document_, server, this);
    bool refreshed = false;
    // The lambda writes into a local variable, which works because exec returns only after the
    // dialog has closed and the variable lives until then.
    connect(&dialog, &CServerDetailsDlg::Refreshed, this, [&refreshed] { refreshed = true; });
    dialog.exec();
    // Only this server's row is rewritten, and only if the dialog refreshed it at least once. The
    // rest of the list keeps its place.
    if (refreshed) {
        listView_->RewriteServerRow(server);
    }
}

void CMainFrame::SetPassword() {
    GameServer* server = SingleSelectedServer();
    if (server == nullptr) {
        return;
    }
    CPasswordDlg dialog(server->GetHost(), server->GetPort(), server->GetName(), server->password,
                        document_.ArePasswordsKept(), this);
    // Cancelling leaves the stored password untouched, because the document is told only after an
    // accept.
    if (dialog.exec() == QDialog::Accepted) {
        document_.SetServerPassword(*server, dialog.Password());
    }
}

void CMainFrame::SetRconPasswords(RconPasswordStore* store) {
    rconConsoles_->SetPasswordStore(store);
}

void CMainFrame::OpenRemoteConsole() {
    const GameDefinition* game = document_.GetCurrentGame();
    const GameServer* server = SingleSelectedServer();
    // The conditions of UpdateCommands are tested again, since the selection is read afresh here
    // and both pointers are dereferenced below.
    if (game == nullptr || server == nullptr || !RconFamilyOf(game->GetGameId())) {
        return;
    }
    // The console is described by game, host, port and name, not by a pointer to the server
    // record.
    rconConsoles_->Open(
        {game->GetGameId(), server->GetHost(), server->GetPort(), server->GetName()});
}

void CMainFrame::ViewDetails() {
    if (GameServer* server = SingleSelectedServer()) {
        ShowServerDetailsDialog(*server);
    }
}

void CMainFrame::FindServer() {
    CFindServerDlg dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        listView_->FindServers(dialog.Text(), dialog.IsNameOnly(), dialog.IsCaseSensitive());
    }
}

void CMainFrame::SelectColumns() {
    GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr) {
        return;
    }
    // The dialog shows the columns as the list has them now.
    listView_->StoreLayout();
    // Nothing is read back from the dialog: it is given the game's own columns to work on, and the
    // views are then told to take them up.
    CSelectColumnsDlg dialog(game->GetColumns(), this);
    if (dialog.exec() == QDialog::Accepted) {
        document_.UpdateAllViews(nullptr, HINT_COLUMNS_CHANGED);
    }
}

void CMainFrame::EditFilterTree() {
    GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr) {
        return;
    }
    CCustomiseFilterDlg dialog(game->GetFilterLevels(), this);
    if (dialog.exec() == QDialog::Accepted) {
        // The filter is applied before the views are told, so that they rebuild from a result that
        // already follows the new levels.
        document_.ApplyFilter();
        document_.UpdateAllViews(nullptr, HINT_FILTER_TREE_CHANGED);
    }
}

// The values come from several owners: the window's settings, the list model, the shading, the
// document and the watcher. They are gathered into one struct for the dialog and handed back to
// the same owners after an accept. A new setting needs a line in both halves.
void CMainFrame::EditSettings() {
    SettingsValues values;
    values.minimiseToSysTray = settings_.minimiseToSysTray;
    values.minimiseOnStartup = settings_.minimiseOnStartup;
    values.minimiseOnConnect = settings_.minimiseOnConnect;
    values.closeOnConnect = settings_.closeOnConnect;
    values.favouritesColour = ValueFromColour(listView_->Model()->FavouritesColour());
    values.fullColour = ValueFromColour(listView_->Model()->FullColour());
    values.shadeAlternateRows = shading_.IsEnabled();
    const QuerySettings query = document_.GetQuerySettings();
    values.fastRefresh = query.fastRefresh;
    values.queryServerCount = query.queryServerCount;
    values.useICMPPing = query.useICMPPing;
    values.liveRefresh = query.liveRefresh;
    values.pingSamples = query.pingSamples;
    values.watchInterval = watcher_->Interval();

    CSettingsDlg dialog(values, this);
    // The dialog edits the local values, so a cancel needs no undoing: none of the owners has been
    // touched yet.
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    settings_.minimiseToSysTray = values.minimiseToSysTray;
    settings_.minimiseOnStartup = values.minimiseOnStartup;
    settings_.minimiseOnConnect = values.minimiseOnConnect;
    settings_.closeOnConnect = values.closeOnConnect;
    // The fields are given by position, so this order has to match the one in which QuerySettings
    // declares them.
    document_.SetQuerySettings({values.useICMPPing, values.queryServerCount, values.fastRefresh,
                                values.liveRefresh, values.pingSamples});
    watcher_->SetInterval(values.watchInterval);
    shading_.SetEnabled(values.shadeAlternateRows);
    // The colour of full servers goes first and that of favourites second, the reverse of the
    // order in which they were read above.
    listView_->Model()->SetColours(ColourFromValue(values.fullColour),
                                   ColourFromValue(values.favouritesColour));
}

void CMainFrame::ShowAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}

// Moves the focus to the next usable pane in the direction of step, going round at both ends. It
// gives up after four tries, so it ends even when no pane can take the focus.
void CMainFrame::CyclePane(int step) {
    // The order in this array is the order in which the panes are visited.
    const std::array<QWidget*, 4> panes{filterView_, infoView_, playerView_, listView_};
    const QWidget* focus = QApplication::focusWidget();
    // Stays -1 when the focus is in none of the panes, and a step of 1 then begins with the first
    // one.
    int at = -1;
    for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
        // The focus often sits in a child of the pane, so descendants count as the pane itself.
        if (focus != nullptr && (panes[static_cast<std::size_t>(i)] == focus ||
                                 panes[static_cast<std::size_t>(i)]->isAncestorOf(focus))) {
            at = i;
        }
    }
    // A collapsed pane is passed over.
    for (int tried = 0; tried < static_cast<int>(panes.size()); ++tried) {
        // Adding the size keeps the left side from going negative, where % would give a negative
        // index. From pane 3 a step of 1 gives 8 % 4 = 0, and from pane 0 a step of -1 gives 3 % 4
        // = 3.
        at = (at + step + static_cast<int>(panes.size())) % static_cast<int>(panes.size());
        QWidget* pane = panes[static_cast<std::size_t>(at)];
        if (pane->isVisible() && pane->width() > 0 && pane->height() > 0) {
            pane->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

} // namespace tarnwick::ui
