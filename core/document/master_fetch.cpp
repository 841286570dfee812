#include "document/master_fetch.h"

#include "masters/master_server.h"

namespace tarnwick {

void FetchServerList(MasterServer& master, bool fast) {
    // The master classes wait their usual time after the last datagram in either mode for now;
    // a shorter wait in fast mode belongs here once they can be told.
    (void)fast;
    master.QueryMaster(0);
}

} // namespace tarnwick
