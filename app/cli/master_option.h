#pragma once

#include "core/base/game_id.h"
#include "core/masters/master_endpoints.h"

#include <optional>
#include <string>

namespace tarnwick::cli {

// The master endpoint of --master HOST:PORT or --url URL for a game (nothing when neither was
// given); throws UsageError when the address is malformed, both are given, or the option does
// not fit the game (the ETQW list is fetched over HTTP, the others over UDP).
std::optional<MasterEndpoint> MasterEndpointOption(GameId game,
                                                   const std::optional<std::string>& master,
                                                   const std::optional<std::string>& url);

} // namespace tarnwick::cli
