// The main window's live refresh: the list stays usable while servers answer, the status bar
// shows the progress with Cancel, and the commands that change the list wait for the end.
#include "core/document/server_browser_doc.h"
#include "ui/views/server_list_view.h"
#include "ui/window/live_refresh_bar.h"
#include "ui/window/main_frame.h"

#include <QStatusBar>

namespace tarnwick::ui {

void CMainFrame::MakeLiveRefresh() {
    liveBar_ = new LiveRefreshBar(document_, *statusBar(), this);
    connect(liveBar_, &LiveRefreshBar::Written, listView_, &CServerBrowserView::ShowLiveRows);
    connect(liveBar_, &LiveRefreshBar::Ended, this, &CMainFrame::OnLiveRefreshEnded);
    connect(listView_, &CServerBrowserView::CancelRefreshRequested, liveBar_,
            &LiveRefreshBar::Cancel);
}

bool CMainFrame::ChangesTheList(CommandId id) {
    switch (id) {
    case CommandId::ConfigureGames:
    case CommandId::CheckForNewServers:
    case CommandId::DeleteOldServers:
    case CommandId::RefreshAllServers:
    case CommandId::RefreshVisible:
    case CommandId::RefreshSelected:
    case CommandId::AddServer:
    case CommandId::ImportServers:
    case CommandId::FindLanServers:
        return true;
    default:
        // A game switch would leave the records under the refresh.
        return GameOfCommand(id).has_value();
    }
}

void CMainFrame::RefreshListed(bool allRows) {
    if (!document_.GetQuerySettings().liveRefresh) {
        if (allRows) {
            listView_->RefreshVisibleServers();
        } else {
            listView_->RefreshSelectedServers();
        }
        return;
    }
    if (listView_->StartLiveRefresh(allRows)) {
        FollowLiveRefresh([this, allRows] { listView_->EndLiveRefresh(allRows); });
    }
}

void CMainFrame::ContactMaster(bool all) {
    const bool live = document_.GetQuerySettings().liveRefresh;
    // The master is asked without the progress window too, where it can be.
    if (live && document_.StartLiveMasterContact(all)) {
        FollowLiveRefresh([this] { document_.UpdateAllViews(nullptr, HINT_SERVERS_CHANGED); });
        return;
    }
    document_.ContactMaster(all, live);
    if (live && document_.IsLiveRefreshing()) {
        // The servers came in as the master listed them; at the end the filter decides again.
        FollowLiveRefresh([this] { document_.UpdateAllViews(nullptr, HINT_SERVERS_CHANGED); });
    } else {
        TellBuddyArrivals();
    }
}

void CMainFrame::FollowLiveRefresh(std::function<void()> end) {
    liveEnd_ = std::move(end);
    liveBar_->Follow();
    UpdateCommands();
}

void CMainFrame::OnLiveRefreshEnded() {
    if (std::function<void()> end = std::exchange(liveEnd_, {})) {
        end();
    }
    TellBuddyArrivals();
    UpdateCommands();
}

} // namespace tarnwick::ui
