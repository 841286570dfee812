#pragma once

#include "core/servers/doom3_server.h"

namespace tarnwick {

// An ETQW server: a "getInfo" reply of its own layout, with clans and bot flags in the player
// records and a ranked flag and TV block after them.
class ETQWServer : public Doom3Server {
public:
    using Doom3Server::Doom3Server;

    GameId GetGameId() const override { return GAME_ETQW; }
    std::string GetGameType() const override { return info.Get("si_rules", ""); }
    void TranslateInfo(std::string_view key, std::string& value) const override;
    // Players are read by ParseInfoResponse, which knows whether records carry a clan.
    std::size_t ParsePlayer(const ReplyReader& reply, std::size_t at, InfoMap& player) override;
    void ParseInfoResponse(std::string_view datagram) override;

private:
    void ParsePlayers(const ReplyReader& reply, std::size_t& at, bool withClans);
    void ParseTail(const ReplyReader& reply, std::size_t endOfPlayers);
};

} // namespace tarnwick
