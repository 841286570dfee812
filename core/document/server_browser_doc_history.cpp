// The document's member functions of recently played servers.
#include "core/country/country_lookup.h"
#include "core/document/filter_tree.h"
#include "core/document/server_browser_doc.h"
#include "core/servers/create_server.h"
#include "core/text/ascii_text.h"

#include <algorithm>

namespace tarnwick {

// False without a current game. The comparison ignores case, so a filter stored in another case
// still counts.
bool CServerBrowserDoc::IsRecentlyPlayedShown() const {
    return current_ != nullptr &&
           EqualsIgnoreCase(current_->GetFavouritesFilter(), FilterTree::kRecentlyPlayed);
}

// Returns the first record that matches in game, port and host, or null. The pointer leads into
// history_, which Connect replaces, so it must not be kept across a Connect.
const PlayRecord* CServerBrowserDoc::LastPlayed(const GameServer& server) const {
    if (current_ == nullptr) {
        return nullptr;
    }
    for (const PlayRecord& record : history_.Records()) {
        if (record.game == current_->GetGameId() && record.port == server.GetPort() &&
            record.host == server.GetHost()) {
            return &record;
        }
    }
    return nullptr;
}

// Needs a current game, since current_ is used without a test. The result keeps the order of the
// history records.
std::vector<GameServer*> CServerBrowserDoc::RecentlyPlayedServers() {
    std::vector<GameServer*> servers;
    const MasterServer& master = *current_->GetMasterServer();
    for (const PlayRecord& record : history_.Records()) {
        if (record.game != current_->GetGameId()) {
            continue;
        }
        // The listed record comes first; PastServer supplies one only for an address the list
        // lacks.
        GameServer* server =
            master.FindServer(record.host, static_cast<std::uint16_t>(record.port));
        if (server == nullptr) {
            server = PastServer(record);
        }
        if (server != nullptr) {
            servers.push_back(server);
        }
    }
    return servers;
}

// A server made for the same game, host and port earlier is reused, so repeated calls give the
// same pointer instead of a new server each time.
GameServer* CServerBrowserDoc::PastServer(const PlayRecord& played) {
    for (const auto& [game, server] : pastServers_) {
        if (game == played.game && server->GetPort() == played.port &&
            server->GetHost() == played.host) {
            return server.get();
        }
    }
    std::unique_ptr<GameServer> server =
        CreateServer(played.game, played.host, static_cast<std::uint16_t>(played.port),
                     countries_.CountryOf(played.host));
    if (server == nullptr) {
        return nullptr;
    }
    // What the server last said of itself; it has not answered in this run.
    server->info.SetAt(current_->GetNameKey(), played.name);
    server->info.SetAt(current_->GetMapKey(), played.map);
    // pastServers_ owns the server from here; it sits behind a unique_ptr, so its address holds
    // when the container grows.
    pastServers_.emplace_back(played.game, std::move(server));
    return pastServers_.back().second.get();
}

void CServerBrowserDoc::AdoptPastServers(std::span<GameServer* const> servers) {
    if (current_ == nullptr) {
        return;
    }
    MasterServer& master = *current_->GetMasterServer();
    for (GameServer* server : servers) {
        const auto past =
            std::find_if(pastServers_.begin(), pastServers_.end(),
                         [server](const auto& entry) { return entry.second.get() == server; });
        // Passes over servers that are not held in pastServers_, belong to another game, or have
        // an address the list already has. The last two kinds stay owned by pastServers_.
        if (past == pastServers_.end() || past->first != current_->GetGameId() ||
            !master.IsNewAddress(server->GetHost(), server->GetPort())) {
            continue;
        }
        // Ownership is handed over before the erase; in the other order the erase would destroy
        // the server the caller still points to.
        master.AddServer(std::move(past->second));
        pastServers_.erase(past);
    }
}

} // namespace tarnwick
