/*
 * Fetches a master's server list on a background job into a separate copy, then merges it into the
 * game's master on demand.
 */
#include "core/document/live_master_contact.h"

#include "core/document/server_list_fetch.h"
#include "core/masters/master_server.h"

namespace tarnwick {

// copy_ is initialised before job_, so its pointer can be captured here.
LiveMasterContact::LiveMasterContact(MasterServer& master, std::unique_ptr<MasterServer> copy,
                                     const MasterFetchLimits& limits, bool fast, bool all)
    : master_(master), copy_(std::move(copy)), all_(all),
      job_("", 0, [fetched = copy_.get(), limits, fast](RefreshProgress&) {
          FetchServerList(*fetched, limits, fast);
      }) {}

MasterServer& LiveMasterContact::Adopt() {
    master_.AdoptFetch(*copy_);
    return master_;
}

} // namespace tarnwick
