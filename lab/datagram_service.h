#pragma once

#include "lab/behaviour.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

// One datagram to send back, now or after a delay.
struct Outgoing {
    std::string bytes;
    std::chrono::milliseconds delay{0};
};

// The state of a farm slot at the moment a request arrives (it can change between requests).
struct ServiceState {
    Behaviour behaviour = Behaviour::Normal;
    int delayMs = 0;
    int humans = -1; // the human players a game server reports now; -1: as generated
};

// What answers on one UDP socket of the farm: a game server sends at most one datagram per
// request; a master server sends several. Called on the farm's loop thread only.
class DatagramService {
public:
    virtual ~DatagramService() = default;

    // Appends the datagrams to send to the requester, in order; appends nothing to stay quiet.
    virtual void Answer(std::string_view request, const ServiceState& state,
                        std::vector<Outgoing>& out) = 0;
};

} // namespace tarnwick::lab
