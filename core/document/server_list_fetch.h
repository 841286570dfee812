#pragma once

#include "core/masters/master_fetch.h"

namespace tarnwick {

class MasterServer;

// The master contact's work, on the master thread: asks the game's master for its list, adding
// a record for every unseen address, within the limits. fast says the refresh runs in fast
// mode, where the fetch may stop waiting sooner after a datagram that can be the last one.
void FetchServerList(MasterServer& master, const MasterFetchLimits& limits, bool fast);

} // namespace tarnwick
