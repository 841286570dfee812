#pragma once

#include <memory>
#include <vector>

#include "servers/game_server.h"

namespace tarnwick::cli {

// Queries every record once, with at most `concurrency` queries in flight.
void QueryAll(const std::vector<std::unique_ptr<GameServer>>& servers, int concurrency,
              const IcmpPinger* icmp);

} // namespace tarnwick::cli
