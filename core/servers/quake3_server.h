#pragma once

#include "core/servers/game_server.h"

namespace tarnwick {

// A Quake 3 server, asked with "getstatus" and answering "statusResponse": an info string of
// \key\value items, then one line per player. Enemy Territory and Warsow change some hooks.
class Quake3Server : public GameServer {
public:
    using GameServer::GameServer;

    GameId GetGameId() const override { return GAME_QUAKE3; }
    std::string GetDefaultMod() const override { return "baseq3"; }
    std::string GetName() const override { return info.Get("sv_hostname", ""); }
    std::string GetMap() const override { return info.Get("mapname", ""); }
    std::string GetGameType() const override { return info.Get("g_gametype", ""); }
    std::string GetMod() const override { return info.Get("gamename", ""); }
    bool IsTV() const override;
    void TranslateInfo(std::string_view key, std::string& value) const override;

    std::string GetRequest() const final { return GetStatusRequest(); }
    // "getinfo": every server of the family answers it, without the player lines.
    std::string GetPingRequest() const final;
    bool IsResponse(std::string_view datagram) const final { return IsStatusResponse(datagram); }
    void BeginQuery() override;
    void ParseResponse(std::string_view datagram) final;

    // Family hooks.
    virtual void ParsePlayerLine(std::string_view line, InfoMap& player);
    virtual std::string GetStatusRequest() const;
    virtual bool IsStatusResponse(std::string_view datagram) const;
    virtual std::size_t SkipResponseHeader() const { return 19; }
    virtual std::string GetModKey() const { return "game"; }
    virtual void NameGameType();

private:
    void WalkStatusText(std::string_view text);
    // Servers that send "g_humanplayers" say how many humans they have; that count beats the
    // ping-0 guess at bots.
    void CountHumansAsTold();
};

} // namespace tarnwick
