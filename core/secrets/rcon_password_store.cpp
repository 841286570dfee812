/*
 * Holds remote-console passwords in a map in memory, keyed by game and address.
 */
#include "core/secrets/rcon_password_store.h"

namespace tarnwick {

std::optional<std::string> SessionRconPasswords::Find(GameId game, const std::string& addressKey) {
    const auto found = passwords_.find({game, addressKey});
    if (found == passwords_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool SessionRconPasswords::Keep(GameId game, const std::string& addressKey,
                                const std::string& password) {
    passwords_[{game, addressKey}] = password;
    // The password was taken, but false tells the caller that it will not outlast this run.
    return false;
}

} // namespace tarnwick
