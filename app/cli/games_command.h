#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli games [--json]: every game with its installed flag, master endpoint and
// installations.
int RunGames(const std::vector<std::string>& args, const SettingsStore& settings,
             std::ostream& out);

} // namespace tarnwick::cli
