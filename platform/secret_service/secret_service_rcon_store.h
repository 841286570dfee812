#pragma once

#include "core/secrets/rcon_password_store.h"

namespace tarnwick {

// Remote-console passwords in the user's Secret Service, one item per game and server: schema
// "org.corvane.Tarnwick.RconPassword" with the attributes "application" = "Tarnwick", "game" =
// the game's short name ("quake3") and "server" = the address key. The schema and the "game"
// attribute differ from the join passwords' ("org.corvane.Tarnwick.Password", "list"), so a
// search for one kind never finds the other. Where no Secret Service answers, passwords live
// in memory for the rest of the run and IsAvailable() says so. Use from one thread.
class SecretServiceRconStore : public RconPasswordStore {
public:
    bool IsAvailable() override;
    std::optional<std::string> Find(GameId game, const std::string& addressKey) override;
    bool Keep(GameId game, const std::string& addressKey, const std::string& password) override;

private:
    // Asks the service on first use; false when it does not answer or failed before.
    bool Connect();

    bool tried_ = false;
    bool sessionOnly_ = false;
    SessionRconPasswords session_;
};

} // namespace tarnwick
