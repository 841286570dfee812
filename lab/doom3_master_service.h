#pragma once

#include "lab/datagram_service.h"
#include "lab/lab_game.h"
#include "lab/master_listing.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

// FF FF "getServers" 00 and zero bytes: 25 bytes for Doom 3 and Prey; 22 bytes with 80 at
// offset 16 for Quake 4.
std::string Doom3MasterRequest(LabGame game);

// The answer datagrams: FF FF "servers" 00, then per server 4 address bytes and the port
// little-endian; no end marker. Each datagram holds at most kMasterDatagramBytes.
std::vector<std::string> Doom3MasterDatagrams(std::span<const ListedServer> servers);

// A Doom 3, Prey or Quake 4 master listing all the farm's servers to a request of its game's
// form (a request of another form goes unanswered).
class Doom3MasterService final : public DatagramService {
public:
    Doom3MasterService(LabGame game, std::vector<ListedServer> servers,
                       MasterBehaviour behaviour = MasterBehaviour::Normal);

    void Answer(std::string_view request, const ServiceState& state,
                std::vector<Outgoing>& out) override;

private:
    LabGame game_;
    std::vector<ListedServer> servers_;
    MasterBehaviour behaviour_;
    std::uint32_t floodNext_ = 0; // the next made-up server of a flood
};

} // namespace tarnwick::lab
