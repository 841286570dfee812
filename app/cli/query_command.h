#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class CountryLookup;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli query --game GAME [--json] [--icmp] ADDRESS... ; returns the exit status. New
// records get their country code from countries. The refresh engine runs in the mode the
// settings choose ("FastRefresh", and "QueryServerCount" when it is off).
int RunQuery(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const CountryLookup& countries, const SettingsStore& settings);

} // namespace tarnwick::cli
