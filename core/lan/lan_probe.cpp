#include "core/lan/lan_probe.h"

#include "core/servers/create_server.h"

#include <algorithm>

namespace tarnwick {

namespace {

struct UsualPorts {
    GameId game;
    std::uint16_t base;  // the engine's first port; a second server on a host takes the next
    std::uint16_t extra; // the port Add Server gives an address without one, when another
    bool ipv6;
};

// Each game's first port and the three after it (a LAN party runs several servers on one
// host), and the port this program assumes for a server added without one.
constexpr UsualPorts kUsualPorts[] = {
    {GAME_QUAKE4, 28004, 0, false},   {GAME_DOOM3, 27666, 0, false},
    {GAME_PREY, 27719, 0, false},     {GAME_QUAKE3, 27960, 27970, true},
    {GAME_ETQW, 27733, 26733, false}, {GAME_ET, 27960, 0, true},
    {GAME_WARSOW, 44400, 0, true},
};
constexpr std::uint16_t kPortsFromBase = 4;

} // namespace

LanProbe LanProbeFor(GameId game) {
    LanProbe probe;
    const std::unique_ptr<GameServer> record = CreateServer(game, "", 0);
    const auto usual = std::find_if(std::begin(kUsualPorts), std::end(kUsualPorts),
                                    [game](const UsualPorts& entry) { return entry.game == game; });
    if (!record || usual == std::end(kUsualPorts)) {
        return probe;
    }
    probe.request = record->GetRequest();
    for (std::uint16_t i = 0; i < kPortsFromBase; ++i) {
        probe.ports.push_back(static_cast<std::uint16_t>(usual->base + i));
    }
    if (usual->extra != 0 &&
        std::find(probe.ports.begin(), probe.ports.end(), usual->extra) == probe.ports.end()) {
        probe.ports.push_back(usual->extra);
    }
    probe.ipv6 = usual->ipv6;
    return probe;
}

bool IsLanAnswer(GameId game, std::string_view datagram) {
    const std::unique_ptr<GameServer> record = CreateServer(game, "", 0);
    return record && !datagram.empty() && record->IsResponse(datagram);
}

} // namespace tarnwick
