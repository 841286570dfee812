// The main window's search of the local network: Find LAN servers runs it in the background,
// the servers that answer join the list in the favourite group "lan" and are queried, and the
// status bar says how many were found.
#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/lan/lan_settings.h"
#include "core/lan/lan_targets.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/window/lan_finder.h"
#include "ui/window/main_frame.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

namespace tarnwick::ui {

namespace {

// How soon the servers found are added once other work (a refresh, a dialog) is over.
constexpr int kAddRetryMilliseconds = 250;
// How long the status bar keeps the outcome.
constexpr int kOutcomeMilliseconds = 15000;

QString FoundText(std::size_t count) {
    if (count == 0) {
        return QString::fromUtf8(CMainFrame::kNoLanServers);
    }
    return QStringLiteral("Found %1 LAN server%2.")
        .arg(static_cast<qulonglong>(count))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

void CMainFrame::FindLanServers() {
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr || lanFinder_ != nullptr) {
        return;
    }
    const GameId id = game->GetGameId();
    const LanTargets targets = LanTargetsFor(LanProbeFor(id), ReadLanAddresses(store_));
    if (targets.addresses.empty()) {
        ShowPlainMessage(this, QMessageBox::Warning,
                         targets.rejected.empty()
                             ? QStringLiteral("No network interface can broadcast. Name the "
                                              "addresses to search in the setting "
                                              "Settings/LanAddresses.")
                             : QStringLiteral("The setting Settings/LanAddresses names no "
                                              "numeric address to search."));
        return;
    }
    lanFinder_ = new LanFinder(id, targets.addresses, this);
    connect(lanFinder_, &LanFinder::Finished, this, &CMainFrame::AddLanServers);
    statusBar()->showMessage(QStringLiteral("Searching the local network for ") +
                             ToDisplayText(game->GetName()) + QStringLiteral(" servers..."));
    UpdateCommands();
}

void CMainFrame::AddLanServers(const LanSearch& search) {
    if (lanFinder_ == nullptr || closed_) {
        return;
    }
    // The records may be touched only when no other work runs and no dialog waits.
    if (document_.IsListLocked() || QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(kAddRetryMilliseconds, this, [this, search] { AddLanServers(search); });
        return;
    }
    const GameId searched = lanFinder_->Game();
    std::exchange(lanFinder_, nullptr)->deleteLater();
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr || game->GetGameId() != searched || closeRequested_) {
        // Another game is shown now: what was found belongs to the one that was left.
        statusBar()->clearMessage();
        UpdateCommands();
        return;
    }
    Run([this, &search] { document_.AddLanServers(search.servers); });
    statusBar()->showMessage(FoundText(search.servers.size()), kOutcomeMilliseconds);
}

} // namespace tarnwick::ui
