#pragma once

#include "core/servers/quake3_server.h"

namespace tarnwick {

// A Warsow server: asked with "getinfo", answering "infoResponse" with the Quake 3 layout.
// TV servers list their viewers in a layout of their own.
class WarsowServer : public Quake3Server {
public:
    using Quake3Server::Quake3Server;

    GameId GetGameId() const override { return GAME_WARSOW; }
    std::string GetDefaultMod() const override { return "basewsw"; }
    std::string GetMod() const override { return info.Get("fs_game", ""); }
    bool IsTV() const override { return info.GetBool("tv", "0"); }

    void ParsePlayerLine(std::string_view line, InfoMap& player) override;
    std::string GetStatusRequest() const override;
    bool IsStatusResponse(std::string_view datagram) const override;
    std::size_t SkipResponseHeader() const override { return 16; }
    std::string GetModKey() const override { return "fs_game"; }
    void NameGameType() override {}
};

} // namespace tarnwick
