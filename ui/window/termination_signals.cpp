/*
 * Carries SIGTERM and SIGINT out of the signal handler into the Qt event loop through a
 * non-blocking pipe. The handler writes one byte, the notifier wakes on the read end, and ReadPipe
 * emits the number. A handler receives no object pointer, so the descriptors are shared by the
 * whole file and one instance at a time can own them.
 */
#include "ui/window/termination_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick::ui {

namespace {

// The pipe the handler writes to: [0] read by the event loop, [1] written by the handler.
int pipeEnds[2] = {-1, -1};

void OnSignal(int signalNumber) {
    // Only async-signal-safe calls here; a full pipe just loses the byte, and one is enough.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    // The interrupted code may be about to look at errno, which write can change.
    errno = saved;
}

void ClosePipe() {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // A descriptor of 0 or more means another instance owns the pipe; this one then stays inactive
    // and its destructor touches nothing.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The pipe exists before the first handler is installed, so OnSignal has somewhere to write
    // from the start.
    if (::sigaction(SIGTERM, &action, &oldTerm_) != 0) {
        ClosePipe();
        return;
    }
    if (::sigaction(SIGINT, &action, &oldInt_) != 0) {
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ClosePipe();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    // The notifier goes before its descriptor is closed, and the old handlers return before the
    // pipe closes, so OnSignal never writes to a closed end.
    notifier_.reset();
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ClosePipe();
}

void TerminationSignals::ReadPipe() {
    unsigned char byte = 0;
    // Drains every waiting byte; on an empty pipe the non-blocking read returns -1 and ends the
    // loop.
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        emit Received(byte);
    }
}

} // namespace tarnwick::ui
