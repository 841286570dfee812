#pragma once

#include "core/document/progress_job.h"
#include "core/document/refresh_engine.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tarnwick {

class GameServer;

// A refresh the list keeps showing while it runs. The engine queries copies of the records on a
// thread of its own and hands each finished copy over; the interface thread writes it into its
// record when it takes the finished ones, so no record is ever written from another thread and
// the views may read every record meanwhile.
class LiveRefresh {
public:
    // A server is queried once however often it is named.
    LiveRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings);
    // Cancels what is still running and waits for the engine; the copies go with it.
    ~LiveRefresh();
    LiveRefresh(const LiveRefresh&) = delete;
    LiveRefresh& operator=(const LiveRefresh&) = delete;

    // Starts the engine; when no thread can be started it ends at once without a query.
    void Start();

    int Total() const { return static_cast<int>(records_.size()); }
    // Queries that have ended, taken or not; safe from any thread.
    int Queried() const { return job_.Queried(); }
    void Cancel() { job_.Cancel(); }
    bool IsCancelled() const { return job_.IsCancelled(); }

    // Writes every copy that finished since the last call into its record and returns those
    // records, in the order they finished. Interface thread only.
    std::vector<GameServer*> TakeFinished();
    // True once the engine has ended and everything it finished was taken.
    bool IsDone();
    // Waits until the engine has ended.
    void WaitForEngine() { job_.Wait(); }
    // What the engine did; complete once it has ended.
    const RefreshStats& Stats() const { return stats_; }
    // The records, each once, in the order given.
    const std::vector<GameServer*>& Records() const { return records_; }

private:
    std::vector<GameServer*> records_;
    std::vector<std::unique_ptr<GameServer>> copies_;
    std::vector<GameServer*> copyPointers_;
    RefreshSettings settings_;
    RefreshStats stats_;

    std::mutex mutex_;
    std::vector<std::size_t> finished_; // indices handed over and not yet taken
    bool ended_ = false;
    bool started_ = false;
    ProgressJob job_;
};

} // namespace tarnwick
