#include "country_command.h"

#include "country/country_lookup.h"
#include "display_text.h"
#include "usage_error.h"

#include <ostream>

namespace tarnwick::cli {

int RunCountry(const std::vector<std::string>& args, const CountryLookup& countries,
               std::ostream& out) {
    if (args.empty()) {
        throw UsageError("country needs at least one address");
    }
    for (const std::string& address : args) {
        const std::string code = countries.CountryOf(address);
        out << ToTerminalText(address) << ' ' << (code.empty() ? "\"\"" : ToTerminalText(code))
            << '\n';
    }
    return kExitAllAnswered;
}

} // namespace tarnwick::cli
