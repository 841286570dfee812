// The document's member functions of the servers with buddies on them.
#include "core/document/filter_tree.h"
#include "core/document/server_browser_doc.h"
#include "core/masters/master_server.h"
#include "core/players/buddy_list.h"
#include "core/text/ascii_text.h"

namespace tarnwick {

// The favourites filter's text doubles as the mode marker, compared without regard to case.
bool CServerBrowserDoc::IsBuddiesShown() const {
    return current_ != nullptr &&
           EqualsIgnoreCase(current_->GetFavouritesFilter(), FilterTree::kServersWithBuddies);
}

// Needs a current game, since current_ is used unchecked once there is a buddy to look for.
std::vector<GameServer*> CServerBrowserDoc::ServersWithBuddies() const {
    std::vector<GameServer*> servers;
    const BuddyMatcher buddies(ReadBuddies(settings_));
    // With no buddies nothing can match, so the server list is not walked.
    if (buddies.Empty()) {
        return servers;
    }
    for (const auto& server : current_->GetMasterServer()->Servers()) {
        // A server with three buddies is still listed once.
        if (CountBuddies(*server, buddies) > 0) {
            servers.push_back(server.get());
        }
    }
    return servers;
}

} // namespace tarnwick
