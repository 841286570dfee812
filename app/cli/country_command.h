#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class CountryLookup;
}

namespace tarnwick::cli {

// tarnwick-cli country ADDRESS... : one line per address, the address and its code.
int RunCountry(const std::vector<std::string>& args, const CountryLookup& countries,
               std::ostream& out);

} // namespace tarnwick::cli
