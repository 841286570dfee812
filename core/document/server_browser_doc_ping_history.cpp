/*
 * Keeps ping histories per game and list file, and adds one set of points after a refresh. The
 * refresh code notes each server's query count beforehand; AddPingPoints compares it with the
 * count afterwards, so servers that a cancelled refresh did not reach add no point.
 */
#include "core/document/server_browser_doc.h"
#include "core/history/ping_recorder.h"

namespace tarnwick {

const PingHistory& CServerBrowserDoc::GetPingHistory() {
    // Static, so the returned reference stays valid when there is no current game.
    static const PingHistory kNone;
    if (current_ == nullptr) {
        return kNone;
    }
    return pings_.Of(current_->GetGameId(), current_->GetMasterServer()->GetListFileName());
}

void CServerBrowserDoc::AddPingPoints(const std::vector<GameServer*>& servers,
                                      const std::vector<std::uint32_t>& queriesBefore) {
    if (current_ == nullptr) {
        return;
    }
    std::vector<const GameServer*> reached;
    // Both vectors run in parallel by index. A server with count 4 before and 5 now was queried;
    // one still at 4 is left out.
    for (std::size_t i = 0; i < servers.size() && i < queriesBefore.size(); ++i) {
        if (servers[i]->QueryCount() != queriesBefore[i]) {
            reached.push_back(servers[i]);
        }
    }
    pings_.Add(current_->GetGameId(), current_->GetMasterServer()->GetListFileName(), reached,
               PingTimeNow());
}

} // namespace tarnwick
