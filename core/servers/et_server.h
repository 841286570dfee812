#pragma once

#include "core/servers/quake3_server.h"

namespace tarnwick {

// An Enemy Territory server: the Quake 3 status query, the game type kept as received.
class ETServer : public Quake3Server {
public:
    using Quake3Server::Quake3Server;

    GameId GetGameId() const override { return GAME_ET; }
    std::string GetDefaultMod() const override { return "etmain"; }
    // ET TV relays announce themselves by a version text beginning with "ETTV".
    bool IsTV() const override;
    void NameGameType() override {}
};

} // namespace tarnwick
