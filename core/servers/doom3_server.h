#pragma once

#include "core/servers/game_server.h"
#include "core/servers/reply_reader.h"

#include <span>
#include <utility>

namespace tarnwick {

// The readable text of a version from a table of (version, text), else "Protocol %s".
std::string TranslateVersion(std::string_view version,
                             std::span<const std::pair<std::string_view, std::string_view>> table);

// A Doom 3 server (Prey servers too): asked with the binary "getInfo" request, answering
// "infoResponse" with the version, NUL-separated info pairs and fixed-layout player records.
// Quake 4 and ETQW servers change some hooks.
class Doom3Server : public GameServer {
public:
    using GameServer::GameServer;

    GameId GetGameId() const override { return GAME_DOOM3; }
    std::string GetDefaultMod() const override { return "base"; }
    std::string GetName() const override { return info.Get("si_name", ""); }
    std::string GetMap() const override { return info.Get("si_map", ""); }
    std::string GetGameType() const override { return info.Get("si_gametype", ""); }
    std::string GetMod() const override { return info.Get("fs_game", ""); }
    bool IsTV() const override { return info.GetBool("si_tv", "0"); }
    void TranslateInfo(std::string_view key, std::string& value) const override;

    std::string GetRequest() const final;
    bool IsResponse(std::string_view datagram) const final;
    void BeginQuery() override;
    void ParseResponse(std::string_view datagram) final { ParseInfoResponse(datagram); }

    // Decodes one player record at `at` into player and returns the position after it; reads
    // no field that starts at or past the end.
    virtual std::size_t ParsePlayer(const ReplyReader& reply, std::size_t at, InfoMap& player);
    virtual void ParseInfoResponse(std::string_view datagram);

protected:
    // The info pairs from `at` up to the empty key that ends them; returns the position after.
    std::size_t ParseInfoPairs(const ReplyReader& reply, std::size_t at);
    // "%d / %d": viewers of a TV server, else players over the maximum.
    std::string ViewersOrPlayersText(std::string_view viewersKey,
                                     std::string_view maxViewersKey) const;
    void SetDefaultMod();
};

} // namespace tarnwick
