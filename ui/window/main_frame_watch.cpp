// The main window's watched servers: the Watch server toggle and its conditions, the watcher's
// rounds writing into the list, and a notification with Join when a condition becomes true.
#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/servers/game_server.h"
#include "core/settings/settings_store.h"
#include "ui/dialogs/watch_conditions_dialog.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/text/display_text.h"
#include "ui/views/server_list_view.h"
#include "ui/widgets/centred_dialog.h"
#include "ui/window/main_frame.h"
#include "ui/window/server_watcher.h"

#include <QTimer>

namespace tarnwick::ui {

namespace {

// How soon a Join that came while other work ran is tried again.
constexpr int kJoinRetryMilliseconds = 250;

// "GAME ADDRESS": what a watch notification's Join names.
QString JoinKeyOf(GameId game, const QString& addressKey) {
    return QString::number(static_cast<int>(game)) + QLatin1Char(' ') + addressKey;
}

} // namespace

void CMainFrame::MakeWatcher() {
    watcher_ = new ServerWatcher(document_, store_, this);
    // The list's eye column marks the current game's watched servers.
    listView_->SetWatchedTest([this](const GameServer& server) {
        const GameDefinition* game = document_.GetCurrentGame();
        return game != nullptr && watcher_->Find(*game, server.GetAddressKey()) != nullptr;
    });
    connect(watcher_, &ServerWatcher::ServerUpdated, this,
            [this](GameServer* record) { listView_->RewriteServerRow(*record); });
    connect(watcher_, &ServerWatcher::ConditionRose, this, &CMainFrame::OnWatchedServerRose);
    connect(watcher_, &ServerWatcher::BuddyArrived, this, &CMainFrame::TellBuddyArrival);
    connect(notifier_, &DesktopNotifier::JoinRequested, this, &CMainFrame::JoinWatched);
}

bool CMainFrame::AllSelectedWatched() const {
    const GameDefinition* game = document_.GetCurrentGame();
    const std::vector<GameServer*> servers = listView_->SelectedServers();
    if (game == nullptr || servers.empty()) {
        return false;
    }
    for (const GameServer* server : servers) {
        if (watcher_->Find(*game, server->GetAddressKey()) == nullptr) {
            return false;
        }
    }
    return true;
}

void CMainFrame::ToggleWatch() {
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr) {
        return;
    }
    const bool unwatch = AllSelectedWatched();
    for (const GameServer* server : listView_->SelectedServers()) {
        if (unwatch) {
            watcher_->Unwatch(*game, server->GetAddressKey());
        } else if (watcher_->Find(*game, server->GetAddressKey()) == nullptr) {
            // One click watches for the default: at least one human player.
            watcher_->Watch(*game, {server->GetHost(), server->GetPort()});
        }
        listView_->RewriteServerRow(*server);
    }
    store_.Sync();
    ShowWatchesChanged();
}

void CMainFrame::ShowWatchesChanged() {
    // "<Watched servers>" lists what is watched now.
    if (document_.IsWatchedShown()) {
        document_.ApplyFilter();
        document_.UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
    }
}

void CMainFrame::EditWatchConditions() {
    const GameDefinition* game = document_.GetCurrentGame();
    const std::vector<GameServer*> servers = listView_->SelectedServers();
    if (game == nullptr || servers.empty()) {
        return;
    }
    // The dialog opens on the conditions of the first selected server's watch.
    WatchedServer conditions;
    if (const WatchedServer* watch = watcher_->Find(*game, servers.front()->GetAddressKey())) {
        conditions = *watch;
    }
    WatchConditionsDialog dialog(conditions, this);
    CentreOverWindow(dialog, *this);
    if (dialog.exec() != QDialog::Accepted || closeRequested_) {
        return;
    }
    for (const GameServer* server : servers) {
        WatchedServer watch = conditions;
        watch.host = server->GetHost();
        watch.port = server->GetPort();
        watcher_->Watch(*game, watch);
        listView_->RewriteServerRow(*server);
    }
    store_.Sync();
}

void CMainFrame::OnWatchedServerRose(GameId game, const QString& addressKey, const QString& text) {
    const GameDefinition* definition = document_.FindGame(static_cast<int>(game));
    QString body = addressKey;
    if (definition != nullptr) {
        body = ToDisplayText(definition->GetName()) + QStringLiteral(" server ") + addressKey;
    }
    notifier_->Notify(QStringLiteral("Tarnwick: ") + text, body, JoinKeyOf(game, addressKey));
}

void CMainFrame::JoinWatched(const QString& joinKey) {
    const qsizetype space = joinKey.indexOf(QLatin1Char(' '));
    bool number = false;
    const int id = joinKey.left(space).toInt(&number);
    if (space <= 0 || !number || closed_) {
        return;
    }
    // A live refresh lets Connect run but not a game switch.
    const bool otherGame = document_.GetCurrentGame() != document_.FindGame(id);
    if (document_.IsBusy() || commandDepth_ > 0 || (otherGame && document_.IsListLocked())) {
        QTimer::singleShot(kJoinRetryMilliseconds, this, [this, joinKey] { JoinWatched(joinKey); });
        return;
    }
    const std::string address = joinKey.mid(space + 1).toStdString();
    Run([this, id, address] {
        GameDefinition* game = document_.FindGame(id);
        if (game == nullptr || !game->IsInstalled()) {
            return;
        }
        if (document_.GetCurrentGame() != game) {
            ChooseGame(static_cast<GameId>(id));
            if (document_.GetCurrentGame() != game || closeRequested_) {
                return;
            }
        }
        // The listed record joins when there is one (its password, its place in recently
        // played); else the latest answer does.
        const GameServer* latest = watcher_->Latest(*game, address);
        const WatchedServer* watch = watcher_->Find(*game, address);
        const GameServer* listed = nullptr;
        if (watch != nullptr) {
            listed = game->GetMasterServer()->FindServer(watch->host,
                                                         static_cast<std::uint16_t>(watch->port));
        } else if (latest != nullptr) {
            listed = game->GetMasterServer()->FindServer(latest->GetHost(), latest->GetPort());
        }
        if (listed != nullptr) {
            ConnectTo(*listed);
        } else if (latest != nullptr) {
            ConnectTo(*latest);
        }
    });
}

} // namespace tarnwick::ui
