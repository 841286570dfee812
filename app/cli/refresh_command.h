#pragma once

#include <string>
#include <vector>

namespace tarnwick::cli {

struct CliServices;

// tarnwick-cli refresh --game GAME [--new-only] [--master HOST:PORT | --url URL]
//                      [--data-dir DIR] [--json]
// Asks the game's master for its list, queries every listed server (or only the new ones) and
// saves the list. Ctrl-C stops the queries like Cancel; what was queried is saved (status 130).
// A master that gives no list is named on standard error and the stored servers are refreshed
// and saved all the same (status 1).
int RunRefreshCommand(const std::vector<std::string>& args, CliServices& services);

} // namespace tarnwick::cli
