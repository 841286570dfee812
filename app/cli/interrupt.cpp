#include "app/cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace tarnwick::cli {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Set while a catcher lives (on the main thread).
bool catching = false;
struct sigaction previousAction {};
sigset_t previousMask;

// Only what is safe in a signal handler: one store to a lock-free atomic.
extern "C" void OnInterrupt(int) {
    interrupted.store(true, std::memory_order_relaxed);
}

sigset_t InterruptSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

InterruptCatcher::InterruptCatcher() {
    interrupted.store(false);
    catching = true;
    const sigset_t set = InterruptSet();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler gives way to the default after the first Ctrl-C.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousAction);
}

InterruptCatcher::~InterruptCatcher() {
    // A Ctrl-C that came while blocked counts, and must not end the program afterwards.
    const sigset_t set = InterruptSet();
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) == SIGINT) {
        interrupted.store(true);
    }
    sigaction(SIGINT, &previousAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    catching = false;
}

bool InterruptCatcher::Caught() {
    return catching && interrupted.load(std::memory_order_relaxed);
}

InterruptCatcher::Listening::Listening() : active_(catching) {
    if (active_) {
        const sigset_t set = InterruptSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

InterruptCatcher::Listening::~Listening() {
    if (active_) {
        const sigset_t set = InterruptSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
}

} // namespace tarnwick::cli

namespace tarnwick::cli {

InterruptCatcher::Ordinary::Ordinary() : active_(catching) {
    if (active_) {
        sigaction(SIGINT, &previousAction, &handler_);
        const sigset_t set = InterruptSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

InterruptCatcher::Ordinary::~Ordinary() {
    if (active_) {
        const sigset_t set = InterruptSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        sigaction(SIGINT, &handler_, nullptr);
    }
}

} // namespace tarnwick::cli
