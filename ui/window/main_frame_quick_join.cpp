// Quick join: the best server the list shows, picked and explained; Connect then joins it.

#include "core/document/best_server.h"
#include "core/document/server_browser_doc.h"
#include "ui/text/display_text.h"
#include "ui/views/server_list_view.h"
#include "ui/window/main_frame.h"

#include <QStatusBar>

namespace tarnwick::ui {

// Ranks only the rows the list holds now, then selects the pick and remembers its address key and
// the time, which is what lets a repeated call step on through the ranking. It does not connect.
void CMainFrame::QuickJoin() {
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr) {
        return;
    }
    std::vector<GameServer*> shown;
    for (int row = 0; row < listView_->Model()->RowCount(); ++row) {
        if (GameServer* server = listView_->ServerAt(row)) {
            shown.push_back(server);
        }
    }
    const std::vector<RankedServer> ranked = RankServers(shown, *game);
    if (ranked.empty()) {
        // Without a remembered key, a call soon after has nothing to step on from and starts at
        // the best.
        quickJoinKey_.clear();
        statusBar()->showMessage(QStringLiteral(
            "No server shown can be joined now: each is full, silent, passworded without a "
            "stored password or of a version with no installation."));
        return;
    }

    // Again soon after: the one after the last pick, round to the best after the last.
    std::size_t pick = 0;
    if (quickJoinTime_.isValid() && quickJoinTime_.elapsed() < kQuickJoinRepeatMilliseconds) {
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            // Matched by address key, since the ranking is rebuilt on each call and places may
            // shift; if the last pick no longer ranks, pick stays 0.
            if (ranked[i].standing.addressKey == quickJoinKey_) {
                // With three ranked, a last pick at index 2 gives (2 + 1) % 3 = 0, the best again.
                pick = (i + 1) % ranked.size();
                break;
            }
        }
    }
    const RankedServer& chosen = ranked[pick];
    quickJoinKey_ = chosen.standing.addressKey;
    // Restarted on every pick, so the repeat time counts from the latest one.
    quickJoinTime_.start();
    listView_->SelectServer(*chosen.server);

    QString message =
        pick == 0 ? QStringLiteral("best: ")
                  : QStringLiteral("next best (%1 of %2): ").arg(pick + 1).arg(ranked.size());
    // Appended after arg() has run, so a "%1" in a server's name stays as it is.
    message += ToDisplayText(chosen.standing.name);
    message += QStringLiteral(" - ");
    message += QString::fromStdString(BestReasons(chosen.standing));
    statusBar()->showMessage(message);
}

} // namespace tarnwick::ui
