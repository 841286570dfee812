#pragma once

#include "core/base/game_id.h"

#include <string>
#include <string_view>

namespace tarnwick::cli {

// The short names of the games this build can query, for messages.
std::string GameNameList();
// A --game value; throws UsageError naming the valid names.
GameId ParseGameOption(std::string_view name);

} // namespace tarnwick::cli
