#pragma once

#include <csignal>

namespace tarnwick::cli {

// While it lives, Ctrl-C (SIGINT) only raises a flag that long work polls, so the work can stop
// like the progress window's Cancel and still save what it did. The signal is blocked in this
// thread, and so in every thread started after it, except while a Listening scope is open: the
// handler then runs on the waiting thread and never interrupts a query. A second Ctrl-C while
// listening ends the program as usual; one that comes while not listening is kept for the next
// scope (or taken when the catcher ends).
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Whether Ctrl-C came since the catcher was made (false without a catcher).
    static bool Caught();

    // Lets Ctrl-C reach this thread while it lives; does nothing without a catcher.
    class Listening {
    public:
        Listening();
        ~Listening();
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        bool active_;
    };

    // While it lives, Ctrl-C ends the program as usual (for waiting on the person's typing);
    // does nothing without a catcher.
    class Ordinary {
    public:
        Ordinary();
        ~Ordinary();
        Ordinary(const Ordinary&) = delete;
        Ordinary& operator=(const Ordinary&) = delete;

    private:
        bool active_;
        struct sigaction handler_ {};
    };
};

} // namespace tarnwick::cli
