/*
 * Spreads the queries over short-lived threads that draw indices from one shared counter, so a
 * slow server holds up only its own thread.
 */
#include "parallel_query.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tarnwick::cli {

void QueryAll(const std::vector<std::unique_ptr<GameServer>>& servers, int concurrency,
              const IcmpPinger* icmp) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < servers.size(); i = next++) {
            servers[i]->Query(icmp);
        }
    };
    // A concurrency below 1 counts as 1, and 8 for a list of 3 servers starts 3 threads; an empty
    // list starts none.
    const auto threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(concurrency, 1)), servers.size());
    // Declared after the counter and the lambda, so the jthreads are joined before what they refer
    // to is destroyed; the join also makes the function return only when the last query is done.
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back(work);
    }
}

} // namespace tarnwick::cli
