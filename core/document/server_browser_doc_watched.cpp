// The document's member functions of watched servers.
#include "core/document/filter_tree.h"
#include "core/document/server_browser_doc.h"
#include "core/text/ascii_text.h"
#include "core/watch/watch_list.h"

namespace tarnwick {

// False without a current game, so a true answer also meets what WatchedServers needs.
bool CServerBrowserDoc::IsWatchedShown() const {
    return current_ != nullptr &&
           EqualsIgnoreCase(current_->GetFavouritesFilter(), FilterTree::kWatchedServers);
}

// Needs a current game. Follows the order of the stored watches for its name; a watch whose
// address is not in the master's list is left out, and no server is made for it.
std::vector<GameServer*> CServerBrowserDoc::WatchedServers() const {
    std::vector<GameServer*> servers;
    const MasterServer& master = *current_->GetMasterServer();
    for (const WatchedServer& watch : ReadWatches(settings_, current_->GetName())) {
        if (GameServer* server =
                master.FindServer(watch.host, static_cast<std::uint16_t>(watch.port))) {
            servers.push_back(server);
        }
    }
    return servers;
}

} // namespace tarnwick
