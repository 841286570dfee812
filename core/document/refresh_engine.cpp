/*
 * Hands the servers to a RefreshLoop on the calling thread and returns the statistics of its run.
 */
#include "core/document/refresh_engine.h"

#include "core/document/refresh_loop.h"

namespace tarnwick {

RefreshStats RunRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings,
                        RefreshProgress& progress) {
    RefreshLoop loop(servers, settings, progress);
    return loop.Run();
}

} // namespace tarnwick
