#pragma once

#include "lab/datagram_service.h"
#include "lab/rcon_console.h"
#include "lab/sim_server.h"

#include <string>

namespace tarnwick::lab {

// A simulated game server on the farm: answers its game's request as its behaviour says, and
// its remote console unless it is silent.
class GameServerService final : public DatagramService {
public:
    explicit GameServerService(SimServer server);

    void Answer(std::string_view request, const ServiceState& state,
                std::vector<Outgoing>& out) override;

    const SimServer& Server() const { return server_; }

private:
    void AnswerRcon(const LabRconRequest& request, const ServiceState& state,
                    std::vector<Outgoing>& out) const;

    SimServer server_;
    std::string normalReply_; // encoded once: most requests get exactly this
};

} // namespace tarnwick::lab
