/*
 * Runs one work function on its own thread and reports its end to waiters and to a callback. Start
 * launches Run, which does the work and then calls Finish; the flag finished_, guarded by mutex_,
 * is what the waiting methods and OnFinished go by.
 */
#include "core/document/progress_job.h"

#include <system_error>

namespace tarnwick {

ProgressJob::ProgressJob(std::string initialText, int total,
                         std::function<void(RefreshProgress&)> work)
    : initialText_(std::move(initialText)), total_(total), work_(std::move(work)) {}

ProgressJob::~ProgressJob() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ProgressJob::Start() {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: the step ends with nothing done, as a refresh with no worker would.
        Finish();
    }
}

void ProgressJob::Run() {
    work_(progress_);
    Finish();
}

void ProgressJob::Finish() {
    std::function<void()> callback;
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        // Taken out under the lock but run outside it, so the callback may itself call Wait or
        // OnFinished.
        callback.swap(onFinished_);
    }
    ended_.notify_all();
    if (callback) {
        callback();
    }
}

bool ProgressJob::WaitFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // The predicate covers an end that came before the wait.
    return ended_.wait_for(lock, wait, [this] { return finished_; });
}

void ProgressJob::Wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return finished_; });
}

void ProgressJob::OnFinished(std::function<void()> callback) {
    {
        const std::lock_guard lock(mutex_);
        if (!finished_) {
            onFinished_ = std::move(callback);
            return;
        }
    }
    callback();
}

} // namespace tarnwick
