/*
 * Turns the optional --master or --url text into an endpoint, refusing a pair that conflicts or
 * does not fit the game before any address is parsed.
 */
#include "app/cli/master_option.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/usage_error.h"

namespace tarnwick::cli {

std::optional<MasterEndpoint> MasterEndpointOption(GameId game,
                                                   const std::optional<std::string>& master,
                                                   const std::optional<std::string>& url) {
    if (master && url) {
        throw UsageError("give either --master or --url, not both");
    }
    // The transport follows from the game alone, so each game accepts exactly one of the two
    // options and the other is a usage error.
    const bool httpList = game == GAME_ETQW;
    if (httpList && master) {
        throw UsageError("the etqw list is fetched over HTTP: use --url URL");
    }
    if (!httpList && url) {
        throw UsageError("this game's master speaks UDP: use --master HOST:PORT");
    }
    if (master) {
        const std::optional<Address> address = ParseAddress(*master);
        if (!address) {
            throw UsageError("malformed master address \"" + ToTerminalText(*master) +
                             "\": expected host:port with a port from 1 to 65535");
        }
        // Only the half that fits the transport is filled: host and port here with an empty URL,
        // and the URL as typed below with an empty host and port 0.
        return MasterEndpoint{address->host, address->port, {}};
    }
    if (url) {
        return MasterEndpoint{{}, 0, *url};
    }
    return std::nullopt;
}

} // namespace tarnwick::cli
