/*
 * Carries out the commands that change a game's server list: refreshing, adding, importing and
 * deleting servers, grouping them as favourites, setting passwords, connecting and saving.
 * Commands that query put servers into queue_ and let RefreshQueue run them, then undo their
 * additions if the query could not run. Whatever removes a server first clears a selected_ that
 * points to it where that can happen, and filters again afterwards. The methods do nothing without
 * a current game.
 */
#include "core/document/import_text.h"
#include "core/document/server_browser_doc.h"
#include "core/document/ui_host.h"
#include "core/history/history_file.h"
#include "core/secrets/password_store.h"

#include <cstdio>

namespace tarnwick {

// Servers already waiting in queue_ are refreshed along with these, and RefreshQueue drops
// duplicates.
RefreshResult CServerBrowserDoc::RefreshServers(std::span<GameServer* const> servers) {
    if (current_ == nullptr || IsListLocked()) {
        return {};
    }
    for (GameServer* server : servers) {
        QueueServer(server);
    }
    return RefreshQueue();
}

int CServerBrowserDoc::DeleteOldServers() {
    if (current_ == nullptr || IsListLocked()) {
        return 0;
    }
    MasterServer& master = *current_->GetMasterServer();
    // The selected server goes with the others when it is old (no answer, no favourites entry).
    if (selected_ != nullptr && selected_->ping == GameServer::kNoReply &&
        selected_->favourites.GetCount() == 0) {
        // Must happen before the deletion, or selected_ would point to a destroyed server.
        selected_ = nullptr;
    }
    const std::size_t before = master.Servers().size();
    master.DeleteOldServers();
    ApplyFilter();
    UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    // The count is the difference in list size: 120 servers before and 90 after give 30.
    return static_cast<int>(before - master.Servers().size());
}

int CServerBrowserDoc::CountOldServers() const {
    return current_ != nullptr ? current_->GetMasterServer()->CountOldServers() : 0;
}

// An empty group and kNotAFavourite both mean no group. Names are stored in lower case, which is
// the form PassesFilter looks up.
void CServerBrowserDoc::JoinGroup(GameServer& server, std::string_view group) {
    if (!group.empty() && group != kNotAFavourite) {
        const std::string name = ToLowerAscii(group);
        server.favourites.SetFlag(name, 1);
        tree_.AddGroupEntry(name);
    }
}

AddServerResult CServerBrowserDoc::AddServer(const std::string& host, int port,
                                             std::string_view group) {
    if (current_ == nullptr || IsListLocked()) {
        return {};
    }
    MasterServer& master = *current_->GetMasterServer();
    // Port 0 stands for the master's default port.
    const auto wanted = static_cast<std::uint16_t>(port == 0 ? master.GetDefaultPort() : port);
    // A listed address is not queried again; it only joins the group.
    if (GameServer* listed = master.FindServer(host, wanted)) {
        JoinGroup(*listed, group);
        return {AddServerOutcome::AlreadyListed, listed};
    }
    GameServer* server = master.CreateServer(host, wanted);
    QueueServer(server);
    const bool failed = RefreshQueue().engine.failure.has_value();
    // The question is asked only if the query ran and the server stayed silent. After a failure
    // the server is removed without asking.
    if (failed ||
        (server->ping == GameServer::kNoReply && !host_.AskYesNo(std::string(kNoResponse)))) {
        // The server is about to be removed, so the selection must let go of it first.
        if (selected_ == server) {
            selected_ = nullptr;
        }
        master.RemoveServer(server);
        // RefreshQueue already filtered with this server in the list, so the filter has to run
        // again without it.
        ApplyFilter();
        return {failed ? AddServerOutcome::Failed : AddServerOutcome::Declined, nullptr};
    }
    JoinGroup(*server, group);
    return {AddServerOutcome::Added, server};
}

int CServerBrowserDoc::ImportServers(std::string_view text) {
    if (current_ == nullptr || IsListLocked()) {
        return 0;
    }
    MasterServer& master = *current_->GetMasterServer();
    // Counts the servers added; below 1 there is nothing to query or undo.
    const int count = master.AddServersFromText(WellFormedAddressLines(text));
    if (count < 1) {
        host_.ShowMessage(std::string(kNoNewServers), "", MessageKind::Warning);
        return 0;
    }
    for (GameServer* server : master.NewServers()) {
        QueueServer(server);
    }
    if (RefreshQueue().engine.failure) {
        // Nothing was queried: the list goes back to what it was.
        const std::vector<GameServer*> added = master.NewServers();
        // The new servers are copied to a vector first, because clearing the master's own record
        // of them would leave nothing to remove by.
        master.ClearNewServers();
        for (GameServer* server : added) {
            master.RemoveServer(server);
        }
        ApplyFilter();
        return 0;
    }
    UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    master.ClearNewServers();
    char message[64];
    std::snprintf(message, sizeof message, "Successfully imported %d servers", count);
    host_.ShowMessage(message, "", MessageKind::Information);
    return count;
}

bool CServerBrowserDoc::AddToFavourites(std::span<GameServer* const> servers,
                                        std::string_view group) {
    const std::string name = ToLowerAscii(group);
    if (current_ == nullptr || busy_ || name.empty()) {
        return false;
    }
    // FilterServers looks only at the master's list, so a server known just from the play history
    // must move there before its group can show it.
    AdoptPastServers(servers);
    for (GameServer* server : servers) {
        server->favourites.SetFlag(name, 1);
    }
    tree_.AddGroupEntry(name);
    return true;
}

void CServerBrowserDoc::RemoveFromFavourites(std::span<GameServer* const> servers,
                                             std::optional<std::size_t> listed) {
    // Removal applies to the group being shown. The recently played, watched and buddies views are
    // not groups stored in a server's favourites, so they are refused.
    const std::string group = ToLowerAscii(GetFavouritesFilter());
    if (current_ == nullptr || busy_ || group.empty() || IsRecentlyPlayedShown() ||
        IsWatchedShown() || IsBuddiesShown()) {
        return;
    }
    for (GameServer* server : servers) {
        server->favourites.Remove(group);
    }
    // When everything shown is removed, the group's filter is dropped too. With 3 servers shown,
    // removing 3 clears the filter and removing 2 keeps it. Without a value in listed, the size of
    // visible_ is the measure.
    if (servers.size() == listed.value_or(visible_.size())) {
        tree_.DropGroupChoice();
        SetFavouritesFilter("");
    }
    ApplyFilter();
    UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
}

void CServerBrowserDoc::SetServerPassword(GameServer& server, std::string password) {
    GameServer* const one[] = {&server};
    // Adoption comes first so that the password lands on a record in the master's list where the
    // address is new there.
    AdoptPastServers(one);
    server.password = std::move(password);
}

bool CServerBrowserDoc::ArePasswordsKept() const {
    return passwords_ != nullptr && passwords_->IsAvailable();
}

bool CServerBrowserDoc::Connect(const GameServer& server) {
    if (current_ == nullptr || !current_->Launch(server, messages_)) {
        return false;
    }
    // Reached only after a successful launch, so a failed one leaves no play record.
    history_ = RecordPlay(dataFolder_, MakePlayRecord(current_->GetGameId(), server, PlayTimeNow()),
                          messages_);
    // The new record can change what this view lists, so it is filtered again.
    if (IsRecentlyPlayedShown()) {
        ApplyFilter();
        UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
    }
    return true;
}

bool CServerBrowserDoc::SaveCurrentList() {
    return current_ != nullptr && WriteListFile(*current_);
}

} // namespace tarnwick
