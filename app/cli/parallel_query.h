#pragma once

#include "servers/game_server.h"

#include <memory>
#include <vector>

namespace tarnwick::cli {

// Queries every record once, with at most `concurrency` queries in flight.
void QueryAll(const std::vector<std::unique_ptr<GameServer>>& servers, int concurrency,
              const IcmpPinger* icmp);

} // namespace tarnwick::cli
