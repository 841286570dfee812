#pragma once

#include <QObject>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace tarnwick::ui {

// Turns SIGTERM and SIGINT (a session ending, kill, Ctrl-C in the terminal) into a Qt signal on
// the interface thread, so that the window can close as Exit does. The handler only writes the
// signal's number into a pipe; the event loop reads it. One at a time; the handlers that were
// there before come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (signals then act as before).
    bool IsActive() const { return notifier_ != nullptr; }

signals:
    void Received(int signalNumber);

private:
    void ReadPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

} // namespace tarnwick::ui
