#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class SettingsStore;
}

namespace tarnwick::cli {

// tarnwick-cli buddies add|remove PATTERN [--match exact|contains|wildcard]
// tarnwick-cli buddies list [--json]
// The buddy list every game shares, in the settings. add puts a buddy at the end (or changes
// the match of one listed with that pattern; without --match a pattern with "*" or "?" is a
// wildcard, any other matches contained); remove takes the pattern off (exit status 1 when it
// was not listed); list prints "PATTERN<tab>MATCH" lines or a JSON array.
int RunBuddiesCommand(const std::vector<std::string>& args, SettingsStore& settings,
                      std::ostream& out);

} // namespace tarnwick::cli
