#pragma once

#include "core/document/progress_job.h"
#include "core/masters/master_fetch.h"

#include <memory>

namespace tarnwick {

class MasterServer;

// A master contact the list keeps showing through. The fetch runs on a thread of its own on a
// copy of the game's master whose list starts empty (MasterServer::MakeFetchCopy), so no record
// or list the views read is written meanwhile; once it has ended, the interface thread hands
// what it found to the game's list (Adopt).
class LiveMasterContact {
public:
    // copy is master's fetch copy; all: every listed server is refreshed after the contact,
    // else only the new ones.
    LiveMasterContact(MasterServer& master, std::unique_ptr<MasterServer> copy,
                      const MasterFetchLimits& limits, bool fast, bool all);
    // Waits for the fetch, which its own bounds end.
    ~LiveMasterContact() = default;
    LiveMasterContact(const LiveMasterContact&) = delete;
    LiveMasterContact& operator=(const LiveMasterContact&) = delete;

    // Starts the fetch; when no thread can be started it ends at once without one.
    void Start() { job_.Start(); }
    // The refresh after the contact is not wanted any more; the fetch itself runs to its end
    // and what it lists stays.
    void Cancel() { job_.Cancel(); }
    bool IsCancelled() const { return job_.IsCancelled(); }
    bool RefreshesAll() const { return all_; }
    // True once the fetch has ended; never waits.
    bool HasEnded() { return job_.WaitFor(std::chrono::milliseconds(0)); }
    void Wait() { job_.Wait(); }
    // Interface thread, once the fetch has ended: the game's master takes the addresses it did
    // not list yet (its NewServers()) and the fetch's report. Returns that master.
    MasterServer& Adopt();

private:
    MasterServer& master_;
    std::unique_ptr<MasterServer> copy_;
    bool all_;
    // Last, so that it is destroyed first: its end waits for the fetch on copy_.
    ProgressJob job_;
};

} // namespace tarnwick
