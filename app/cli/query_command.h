#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class CountryLookup;
}

namespace tarnwick::cli {

// tarnwick-cli query --game GAME [--json] [--icmp] ADDRESS... ; returns the exit status. New
// records get their country code from countries.
int RunQuery(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const CountryLookup& countries);

} // namespace tarnwick::cli
