#pragma once

#include "core/base/game_id.h"
#include "core/watch/slot_wait.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

namespace tarnwick {
class GameDefinition;
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

// Waits for a free slot on one server while the window goes on working: queries a record of its
// own for that server (never the list's, which only the interface thread writes) on a worker
// thread, in the rhythm of SlotWait, and says what it sees. Destroying it ends the wait; a query
// still out is then dropped when it ends.
class SlotWaiter : public QObject {
    Q_OBJECT
public:
    // Starts at once with a first query. game must outlive the waiter.
    SlotWaiter(const GameDefinition& game, const GameServer& server, QObject* parent = nullptr);
    ~SlotWaiter() override;
    SlotWaiter(const SlotWaiter&) = delete;
    SlotWaiter& operator=(const SlotWaiter&) = delete;

    const GameDefinition& Game() const { return game_; }
    const std::string& Host() const { return host_; }
    std::uint16_t Port() const { return port_; }
    // The server's name as the wait shows it (wire bytes).
    const std::string& Name() const { return name_; }
    // The server's latest answer (after SlotOpened: the one that showed the free slot).
    const GameServer& Latest() const { return *latest_; }
    // "Waiting for a slot on NAME - 1:23".
    QString StatusText() const;

signals:
    // Every second, and when the name becomes known.
    void StatusChanged(const QString& text);
    void SlotOpened();
    void FellSilent();

private:
    // The worker's end of a query: the copy it asked with, whether it answered.
    void OnQueryEnded(const std::shared_ptr<GameServer>& asked, bool answered);
    void Tick();
    void SendQuery();

    // Which waiter a worker's result goes to; cleared when the waiter goes (interface thread
    // only).
    struct Link {
        SlotWaiter* waiter = nullptr;
    };

    const GameDefinition& game_;
    GameId gameId_;
    std::string host_;
    std::uint16_t port_;
    std::string name_;
    std::shared_ptr<GameServer> latest_;
    SlotWait wait_;
    std::shared_ptr<Link> link_;
    QTimer ticker_;
};

} // namespace tarnwick::ui
