/*
 * Keeps one remote console per server in a map of guarded pointers, keyed by game and address.
 * Opening looks the server up first and builds a window only when none is alive, then brings the
 * window to the front either way.
 */
#include "ui/rcon/rcon_consoles.h"

#include <QRect>
#include <QWidget>

namespace tarnwick::ui {

namespace {

std::string KeyOf(const RconServer& server) {
    return std::string(GameInfoOf(server.game).shortName) + " " + server.AddressKey();
}

} // namespace

RconConsoles::~RconConsoles() {
    for (const auto& [key, console] : open_) {
        delete console.data();
    }
}

CRconConsole* RconConsoles::Find(const RconServer& server) const {
    const auto found = open_.find(KeyOf(server));
    // The entry of a destroyed console stays in the map, but its QPointer reads null, so callers
    // see the same as for a server never opened.
    return found == open_.end() ? nullptr : found->second.data();
}

CRconConsole* RconConsoles::Open(const RconServer& server) {
    CRconConsole* console = Find(server);
    if (console == nullptr) {
        console = new CRconConsole(server, store_ != nullptr ? *store_ : session_, owner_);
        open_[KeyOf(server)] = console;
        // Over the middle of the main window, rather than wherever the window manager likes.
        QRect placed(QPoint(), console->size());
        placed.moveCenter(owner_->frameGeometry().center());
        console->move(placed.topLeft());
        console->show();
    }
    console->raise();
    console->activateWindow();
    return console;
}

} // namespace tarnwick::ui
