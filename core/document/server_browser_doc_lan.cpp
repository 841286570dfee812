/*
 * Enters servers found on the local network in the current game's list, puts each into the LAN
 * group and refreshes them together. An address that is already listed keeps its record and does
 * not count as added.
 */
#include "core/document/server_browser_doc.h"

namespace tarnwick {

LanAddResult CServerBrowserDoc::AddLanServers(std::span<const LanServer> found) {
    LanAddResult result;
    if (current_ == nullptr || busy_) {
        return result;
    }
    MasterServer& master = *current_->GetMasterServer();
    std::vector<GameServer*> servers;
    for (const LanServer& server : found) {
        GameServer* record = master.FindServer(server.host, server.port);
        if (record == nullptr) {
            record = master.CreateServer(server.host, server.port);
            ++result.added;
        }
        JoinGroup(*record, kLanGroup);
        servers.push_back(record);
    }
    if (servers.empty()) {
        return result;
    }
    result.servers = servers;
    // If the list is locked this returns an empty result, but the servers stay added and grouped.
    result.refresh = RefreshServers(servers);
    UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    return result;
}

} // namespace tarnwick
