/*
 * Refreshes servers on a job thread through query copies while the interface thread carries the
 * results into the real records. The engine's callback queues the index of each ended query under
 * mutex_, and TakeFinished swaps that queue out and writes the records. IsDone needs both the end
 * of the job and an empty queue.
 */
#include "core/document/live_refresh.h"

#include "core/servers/game_server.h"

#include <unordered_set>

namespace tarnwick {

LiveRefresh::LiveRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings)
    : settings_(settings), job_("", 0, [this](RefreshProgress& progress) {
          stats_ = RunRefresh(copyPointers_, settings_, progress, [this](std::size_t server) {
              const std::lock_guard lock(mutex_);
              finished_.push_back(server);
          });
      }) {
    std::unordered_set<const GameServer*> seen;
    for (GameServer* server : servers) {
        if (server == nullptr || !seen.insert(server).second) {
            continue;
        }
        std::unique_ptr<GameServer> copy = server->MakeQueryCopy();
        if (!copy) {
            continue; // no class speaks its game: nothing can query it
        }
        // The three vectors grow together, so one index names the same server in each.
        records_.push_back(server);
        copyPointers_.push_back(copy.get());
        copies_.push_back(std::move(copy));
    }
}

LiveRefresh::~LiveRefresh() {
    // A job that was never started never ends, so waiting for it would hang.
    if (started_) {
        job_.Cancel();
        job_.Wait();
    }
}

void LiveRefresh::Start() {
    started_ = true;
    job_.Start();
}

std::vector<GameServer*> LiveRefresh::TakeFinished() {
    std::vector<std::size_t> finished;
    {
        const std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    std::vector<GameServer*> written;
    written.reserve(finished.size());
    for (const std::size_t index : finished) {
        records_[index]->CopyQueryState(*copies_[index]);
        written.push_back(records_[index]);
    }
    return written;
}

bool LiveRefresh::IsDone() {
    if (!ended_ && started_) {
        ended_ = job_.WaitFor(std::chrono::milliseconds(0));
    }
    if (!ended_) {
        return false;
    }
    // Nothing is queued after the engine's end, so an empty queue is final.
    const std::lock_guard lock(mutex_);
    return finished_.empty();
}

} // namespace tarnwick
