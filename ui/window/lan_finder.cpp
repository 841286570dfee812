/*
 * Runs SearchLan away from the window's thread and signals its result, or cancels it on
 * destruction.
 */
#include "ui/window/lan_finder.h"

#include "ui/dialogs/host_lookup.h"

namespace tarnwick::ui {

LanFinder::LanFinder(GameId game, std::vector<SocketAddress> targets, QObject* parent)
    : QObject(parent), game_(game), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    connect(&watcher_, &QFutureWatcher<LanSearch>::finished, this,
            [this] { emit Finished(watcher_.result()); });
    // The task holds its own share of the flag, which must outlive a finder deleted during the
    // search.
    watcher_.setFuture(
        RunDetached<LanSearch>([game, targets = std::move(targets), cancel = cancel_] {
            return SearchLan(game, targets, kLanWait, cancel.get());
        }));
}

LanFinder::~LanFinder() {
    cancel_->store(true);
}

} // namespace tarnwick::ui
