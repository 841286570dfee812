#pragma once

#include "core/masters/master_server.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The Doom 3 family master: one "getServers" datagram out, "servers" datagrams back, each a run
// of 4 address and 2 port bytes (little-endian). There is no end marker: the answer ends when
// the master stays silent for the time-out (3 s) after its last datagram.
class Doom3Master : public MasterServer {
public:
    using MasterServer::MasterServer;

    // Connects, sends GetRequest, merges datagrams until silence or a fetch limit, closes. False
    // when the master could not be reached, or when a datagram that is not a list reply arrived
    // (what earlier datagrams added stays).
    bool QueryMaster(int option = 0) override;
    std::uint16_t GetDefaultPort() const override { return 27666; }
    std::string GetListFileName() const override { return "D3Servers.xml"; }

    // The request datagram. The option is ignored.
    virtual std::string GetRequest(int option = 0) const;

    // Merges one datagram into the list: every unseen address becomes a record appended to
    // NewServers(). False, with nothing changed, when the datagram is not a list reply.
    bool MergeReply(std::string_view datagram);
    // Marked with FF FF, or failing that named "servers" (and a zero byte) at offset 2.
    static bool IsListReply(std::string_view datagram);

protected:
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override;
    std::unique_ptr<MasterServer> MakeEmptyCopy() const override {
        return EmptyCopyAs<Doom3Master>();
    }
};

} // namespace tarnwick
