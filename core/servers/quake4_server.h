#pragma once

#include "core/servers/doom3_server.h"

namespace tarnwick {

// A Quake 4 server: the Doom 3 reply with a clan after each player's name.
class Quake4Server : public Doom3Server {
public:
    using Doom3Server::Doom3Server;

    GameId GetGameId() const override { return GAME_QUAKE4; }
    std::string GetDefaultMod() const override { return "q4base"; }
    void TranslateInfo(std::string_view key, std::string& value) const override;
    std::size_t ParsePlayer(const ReplyReader& reply, std::size_t at, InfoMap& player) override;
};

} // namespace tarnwick
