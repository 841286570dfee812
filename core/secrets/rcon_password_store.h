#pragma once

#include "core/base/game_id.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tarnwick {

// Remote-console passwords, one per game and server address key ("host:port"). They are kept
// apart from the join passwords: a server's join password and its rcon password never stand
// in for each other, and neither is ever written to a file. The platform supplies the real one.
class RconPasswordStore {
public:
    virtual ~RconPasswordStore() = default;

    // Whether a password kept now will still be there after the program ends.
    virtual bool IsAvailable() = 0;
    virtual std::optional<std::string> Find(GameId game, const std::string& addressKey) = 0;
    // Keeps the password, replacing an older one. True when it is kept beyond this run.
    virtual bool Keep(GameId game, const std::string& addressKey, const std::string& password) = 0;
};

// The passwords of one run, in memory only: where no secret store runs, a password lasts until
// the program ends.
class SessionRconPasswords : public RconPasswordStore {
public:
    bool IsAvailable() override { return false; }
    std::optional<std::string> Find(GameId game, const std::string& addressKey) override;
    bool Keep(GameId game, const std::string& addressKey, const std::string& password) override;

private:
    std::map<std::pair<GameId, std::string>, std::string> passwords_;
};

} // namespace tarnwick
