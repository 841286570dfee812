#pragma once

#include "tests/support/udp_peer.h"

#include <vector>

namespace tarnwick::test {

// A loopback UDP peer that answers every request with the same script of datagrams, sent in
// order, each after its pause: a master whose answer spans several datagrams.
class UdpMasterPeer : public UdpPeer {
public:
    explicit UdpMasterPeer(std::vector<Datagram> script)
        : UdpPeer(
              ScriptFunction([script = std::move(script)](const std::string&) { return script; })) {
    }
};

} // namespace tarnwick::test
