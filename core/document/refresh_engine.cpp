#include "document/refresh_engine.h"

#include "servers/game_server.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tarnwick {

// Blocking queries on a pool of threads, one server at a time each.
void RunRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings,
                RefreshProgress& progress) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        while (!progress.cancel.load()) {
            const std::size_t i = next++;
            if (i >= servers.size()) {
                return;
            }
            servers[i]->Query(settings.icmp);
            ++progress.queried;
        }
    };
    const int wanted = settings.fast ? 20 : std::max(settings.concurrency, 1);
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(wanted), servers.size());
    std::vector<std::jthread> workers;
    workers.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        workers.emplace_back(work);
    }
}

} // namespace tarnwick
