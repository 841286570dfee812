#pragma once

#include "core/masters/doom3_master.h"

namespace tarnwick {

// The Quake 4 master: the Doom 3 family protocol with its own, shorter request.
class Quake4Master : public Doom3Master {
public:
    using Doom3Master::Doom3Master;

    std::uint16_t GetDefaultPort() const override { return 28004; }
    std::string GetListFileName() const override { return "Q4Servers.xml"; }
    std::string GetRequest(int option = 0) const override;

protected:
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override;
    std::unique_ptr<MasterServer> MakeEmptyCopy() const override {
        return EmptyCopyAs<Quake4Master>();
    }
};

} // namespace tarnwick
