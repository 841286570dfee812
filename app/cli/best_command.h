#pragma once

#include <string>
#include <vector>

namespace tarnwick::cli {

struct CliServices;

// tarnwick-cli best --game GAME [--json] [--count N] [--data-dir DIR]
// The stored list's servers that pass the stored filter, ranked for joining, best first, with
// the reasons of each; the servers that cannot be joined are left out. 1 when none can be.
int RunBestCommand(const std::vector<std::string>& args, CliServices& services);

} // namespace tarnwick::cli
