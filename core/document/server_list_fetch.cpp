#include "core/document/server_list_fetch.h"

#include "core/masters/master_fetch.h"
#include "core/masters/master_server.h"

namespace tarnwick {

namespace {
// A real dpmaster-style master never sends its end marker and the Doom 3 family has none, so
// without this every fetch would end only after the full silence time-out.
constexpr std::chrono::milliseconds kFastFinish{1000};
} // namespace

void FetchServerList(MasterServer& master, const MasterFetchLimits& limits, bool fast) {
    MasterFetchLimits bounded = limits;
    if (fast && !bounded.quickFinish) {
        bounded.quickFinish = kFastFinish;
    }
    master.SetFetchLimits(bounded);
    master.QueryMaster(0);
}

} // namespace tarnwick
