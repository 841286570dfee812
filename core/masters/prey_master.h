#pragma once

#include "core/masters/doom3_master.h"

namespace tarnwick {

// The Prey master: the Doom 3 request and records (Doom3Server speaks to Prey servers too), its
// own list file.
class PreyMaster : public Doom3Master {
public:
    using Doom3Master::Doom3Master;

    std::string GetListFileName() const override;

protected:
    std::unique_ptr<MasterServer> MakeEmptyCopy() const override {
        return EmptyCopyAs<PreyMaster>();
    }
};

} // namespace tarnwick
