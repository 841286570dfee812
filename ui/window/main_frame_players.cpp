// The main window's side of players and buddies: the Find player window and the server it
// chooses, the buddy list, and the notifications of buddies' arrivals.

#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/history/play_history.h"
#include "core/masters/master_server.h"
#include "core/players/buddy_alerts.h"
#include "core/players/buddy_list.h"
#include "core/players/folded_name.h"
#include "core/servers/game_server.h"
#include "core/settings/settings_store.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/players/buddies_dialog.h"
#include "ui/players/find_player_window.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/widgets/centred_dialog.h"
#include "ui/window/main_frame.h"

#include <QLineEdit>
#include <QStringList>
#include <algorithm>

namespace tarnwick::ui {

// The window is made on first use and kept, so its signals are connected once. Connecting on each
// call would run every choice several times.
void CMainFrame::ShowFindPlayer() {
    if (findPlayer_ == nullptr) {
        findPlayer_ = new FindPlayerWindow(document_, this);
        connect(findPlayer_, &FindPlayerWindow::ServerChosen, this,
                [this](GameId game, const std::string& address) {
                    // The address arrives by reference and is captured as a copy, so the work does
                    // not hang on the signal's argument.
                    Run([this, game, address] { ChooseFoundServer(game, address, false); });
                });
        connect(findPlayer_, &FindPlayerWindow::JoinRequested, this,
                [this](GameId game, const std::string& address) {
                    Run([this, game, address] { ChooseFoundServer(game, address, true); });
                });
        // Goes through Trigger, so it takes the same path as the menu command.
        connect(findPlayer_, &FindPlayerWindow::RefreshRequested, this,
                [this] { Trigger(CommandId::RefreshAllServers); });
    }
    findPlayer_->show();
    // show() alone does nothing for a window that is already open behind another, hence the raise
    // and the activation.
    findPlayer_->raise();
    findPlayer_->activateWindow();
    findPlayer_->SearchField()->setFocus();
    findPlayer_->SearchField()->selectAll();
    // The earlier text is still in the field, so the search is run again to match the servers as
    // they are now.
    findPlayer_->Search();
}

void CMainFrame::EditBuddies() {
    BuddiesDialog dialog(ReadBuddies(store_), this);
    CentreOverWindow(dialog, *this);
    if (dialog.exec() == QDialog::Accepted) {
        WriteBuddies(store_, dialog.Buddies());
        store_.Sync();
        // The list is read back from the store, so the views get what was written and not the
        // dialog's own copy.
        ShowBuddies(ReadBuddies(store_));
    }
}

void CMainFrame::ShowBuddies(const std::vector<Buddy>& buddies) {
    playerView_->SetBuddies(buddies);
    listView_->SetBuddies(buddies);
    // Only a list that is filtered by buddies changes its rows with them. While the document is
    // busy the filter is left alone.
    if (document_.IsBuddiesShown() && !document_.IsBusy()) {
        document_.ApplyFilter();
        document_.UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
    }
}

void CMainFrame::AddBuddy(const std::string& name) {
    std::vector<Buddy> buddies = ReadBuddies(store_);
    const Buddy buddy{name, BuddyMatch::Exact};
    // A name that folds to nothing could match no player, and an entry equal to one already kept
    // would only double it. Both are dropped without a message.
    if (FoldTypedName(name).empty() ||
        std::find(buddies.begin(), buddies.end(), buddy) != buddies.end()) {
        return;
    }
    buddies.push_back(buddy);
    WriteBuddies(store_, buddies);
    store_.Sync();
    ShowBuddies(buddies);
}

// Finds the server by its address key, switching games and loosening filters as far as needed, and
// selects it. The result says whether it ended up selected, not whether a join succeeded.
bool CMainFrame::ChooseFoundServer(GameId game, const std::string& address, bool join) {
    if (document_.IsBusy()) {
        return false;
    }
    const GameDefinition* current = document_.GetCurrentGame();
    if (current == nullptr || current->GetGameId() != game) {
        ChooseGame(game);
        current = document_.GetCurrentGame();
        // The switch can fail, so the current game is read again before its servers are searched.
        if (current == nullptr || current->GetGameId() != game) {
            ShowPlainMessage(this, QMessageBox::Information,
                             QStringLiteral("%1 is not installed: set it up in Configure Games "
                                            "first.")
                                 .arg(QString::fromUtf8(GameInfoOf(game).displayName)));
            return false;
        }
    }
    GameServer* server = nullptr;
    for (const auto& listed : current->GetMasterServer()->Servers()) {
        if (listed->GetAddressKey() == address) {
            server = listed.get();
            break;
        }
    }
    if (server == nullptr) {
        return false; // deleted since the search
    }
    // The first attempt leaves the person's filters as they are, and they are reset only when it
    // fails.
    if (!listView_->SelectServer(*server)) {
        // Filtered out: everything the tree and the selectors hide comes back.
        document_.SelectFilterNode(document_.GetFilterTree().Root());
        if (!document_.GetProtocolFilter().empty()) {
            document_.ChooseVersion(0);
        }
        if (!document_.GetFavouritesFilter().empty()) {
            document_.ChooseFavouriteGroup(0);
        }
        // The show options are not reset, so when the server is still hidden the person is told
        // where to look.
        if (!listView_->SelectServer(*server)) {
            ShowPlainMessage(this, QMessageBox::Information,
                             QStringLiteral("The show options of the View menu hide this server."));
            return false;
        }
    }
    // Connect takes its server from the selection, so the join has to wait until SelectServer has
    // succeeded.
    if (join) {
        Connect();
    }
    return true;
}

namespace {

// "buddy<tab>GAME<tab>host:port": a tab is in no address.
constexpr QLatin1String kBuddyJoin("buddy");

} // namespace

// Runs after a live refresh has ended and after a master contact that was not live. A busy
// document is left alone, since its records may still be changing.
void CMainFrame::TellBuddyArrivals() {
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr || document_.IsBusy()) {
        return;
    }
    std::vector<const GameServer*> refreshed;
    for (const auto& server : game->GetMasterServer()->Servers()) {
        refreshed.push_back(server.get());
    }
    // One time is taken for the whole batch, so all arrivals of a refresh are noted alike.
    const std::int64_t now = PlayTimeNow();
    const std::vector<BuddyArrival> arrivals =
        NoteBuddyArrivals(store_, game->GetGameId(), refreshed, now);
    // What was told is on disk at once, for a tarnwick-cli refresh meanwhile.
    store_.Sync();
    for (const BuddyArrival& arrival : arrivals) {
        TellBuddyArrival(arrival);
    }
}

void CMainFrame::TellBuddyArrival(const BuddyArrival& arrival) {
    const QString server = ToDisplayText(arrival.serverName);
    // The last argument is the join key that JoinFromBuddyNotification takes apart again, so its
    // three parts and their order must stay the same in both places.
    notifier_->Notify(QStringLiteral("Tarnwick: ") + ToDisplayText(arrival.player) +
                          QStringLiteral(" is on ") + server,
                      server + QStringLiteral(" (") + ToDisplayText(arrival.server) +
                          QStringLiteral(")"),
                      QStringList{kBuddyJoin, QString::number(arrival.game),
                                  QString::fromStdString(arrival.server)}
                          .join(QLatin1Char('\t')));
}

void CMainFrame::JoinFromBuddyNotification(const QString& joinKey) {
    const QStringList parts = joinKey.split(QLatin1Char('\t'));
    // A key with another word in front or with more or fewer than three parts is ignored.
    if (parts.size() != 3 || parts[0] != kBuddyJoin) {
        return;
    }
    bool number = false;
    const int game = parts[1].toInt(&number);
    // Text such as "x" fails as a number, and a number that is no known game fails the lookup, so
    // the cast below gets only ids the document knows.
    if (!number || document_.FindGame(game) == nullptr) {
        return;
    }
    if (isHidden()) {
        RestoreFromTray();
    }
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    Run([this, game, address = parts[2].toStdString()] {
        ChooseFoundServer(static_cast<GameId>(game), address, true);
    });
}

} // namespace tarnwick::ui
