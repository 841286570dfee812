/*
 * Prints the country code of each address given, in the order of the arguments.
 */
#include "app/cli/country_command.h"

#include "app/cli/display_text.h"
#include "app/cli/usage_error.h"
#include "core/country/country_lookup.h"

#include <ostream>

namespace tarnwick::cli {

int RunCountry(const std::vector<std::string>& args, const CountryLookup& countries,
               std::ostream& out) {
    if (args.empty()) {
        throw UsageError("country needs at least one address");
    }
    for (const std::string& address : args) {
        const std::string code = countries.CountryOf(address);
        // An empty code is printed as a pair of quotes, so that the line keeps its second field.
        out << ToTerminalText(address) << ' ' << (code.empty() ? "\"\"" : ToTerminalText(code))
            << '\n';
    }
    return kExitAllAnswered;
}

} // namespace tarnwick::cli
