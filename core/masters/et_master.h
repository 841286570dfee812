#pragma once

#include "core/masters/quake3_master.h"

namespace tarnwick {

// The Enemy Territory master: the Quake 3 family protocol with the game's own request.
class ETMaster : public Quake3Master {
public:
    using Quake3Master::Quake3Master;

    std::uint16_t GetDefaultPort() const override { return 27960; }
    std::string GetListFileName() const override { return "ETServers.xml"; }
    std::string GetRequest(int option = 0) const override;
    std::string GetExtendedRequest() const override;

protected:
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override;
    std::unique_ptr<MasterServer> MakeEmptyCopy() const override {
        return Quake3CopyAs<ETMaster>();
    }
};

} // namespace tarnwick
