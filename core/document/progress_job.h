#pragma once

#include "core/document/refresh_engine.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick {

// One piece of network work (a refresh or a master contact) running on a thread of its own
// while the interface shows its progress. The document makes and starts the job and hands it to
// UiHost::RunProgress; the host only reads the figures, offers Cancel and waits for the end.
class ProgressJob {
public:
    // total is the number of servers to query, 0 for a master contact; initialText is what the
    // progress window shows first ("" for a refresh, "Contacting master server..." for a master
    // contact). work runs on the job's thread and counts its progress in the object it is given.
    ProgressJob(std::string initialText, int total, std::function<void(RefreshProgress&)> work);
    // Waits for the work to end.
    ~ProgressJob();
    ProgressJob(const ProgressJob&) = delete;
    ProgressJob& operator=(const ProgressJob&) = delete;

    // Starts the work. When no thread can be started the job ends at once without it. A job
    // that was never started never ends.
    void Start();

    const std::string& InitialText() const { return initialText_; }
    int Total() const { return total_; }
    // Servers whose query has ended so far; safe from any thread.
    int Queried() const { return progress_.queried.load(); }

    // Asks the work to stop soon; queries in flight are dropped. Safe from any thread, also from
    // a signal-driven poll; a master fetch is not interrupted.
    void Cancel() { progress_.cancel.store(true); }
    bool IsCancelled() const { return progress_.cancel.load(); }

    // True once the work has ended; waits at most the given time for that.
    bool WaitFor(std::chrono::milliseconds wait);
    // Waits until the work has ended.
    void Wait();
    // callback runs once when the work has ended: on the job's thread, or at once on the calling
    // thread when the work has already ended. A second call replaces a callback not yet run.
    void OnFinished(std::function<void()> callback);

private:
    void Run();
    // Marks the end, wakes the waiters and runs the callback.
    void Finish();

    const std::string initialText_;
    const int total_;
    std::function<void(RefreshProgress&)> work_;
    RefreshProgress progress_;

    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
    std::function<void()> onFinished_;
    std::thread thread_;
};

} // namespace tarnwick
