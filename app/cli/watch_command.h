#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class CountryLookup;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli watch --game GAME add ADDRESS [--humans N] [--free-slot]: watches the server for
// at least N human players (1 when neither condition is given) and/or a free slot;
// watch --game GAME remove ADDRESS; watch --game GAME list [--json];
// watch --game GAME run --once [--json]: asks every watched server once and prints one line
// (one JSON object a line) for every condition that holds; 0 when some holds, 1 when none does.
// watch --game GAME run [--interval S] [--json]: asks them every S seconds (default 60, 2 to
// 3600) and prints each condition as it becomes true (not while it stays true), until Ctrl-C
// (exit 130).
int RunWatch(const std::vector<std::string>& args, SettingsStore& settings,
             const CountryLookup& countries, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
