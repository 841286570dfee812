#pragma once

#include "core/base/game_id.h"
#include "core/lan/lan_discovery.h"

#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <memory>
#include <vector>

namespace tarnwick::ui {

// One search of the local network for a game's servers, on a thread of its own so that the
// window keeps working for the wait. Deleting it drops the answer, and the search ends within
// a moment.
class LanFinder : public QObject {
    Q_OBJECT

public:
    LanFinder(GameId game, std::vector<SocketAddress> targets, QObject* parent);
    ~LanFinder() override;

    GameId Game() const { return game_; }

signals:
    // The search is over; what it found.
    void Finished(const tarnwick::LanSearch& search);

private:
    GameId game_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QFutureWatcher<LanSearch> watcher_;
};

} // namespace tarnwick::ui
