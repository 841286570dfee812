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

    // The server as it answers with that many humans (-1: as generated).
    const SimServer& Shown(int humans);

    SimServer server_;
    std::string normalReply_; // encoded once: most requests get exactly this
    // The server with the humans the farm last asked for, and its usual reply.
    int shownHumans_ = -1;
    SimServer shown_;
    std::string shownReply_;
};

} // namespace tarnwick::lab
