#pragma once

#include "core/secrets/rcon_password_store.h"
#include "ui/rcon/rcon_console.h"

#include <QPointer>
#include <map>
#include <string>

class QWidget;

namespace tarnwick::ui {

// The main window's remote consoles: one window per server, so that its rules (one command in
// flight, one a second) hold per server. Opening the console of a server whose window is open
// brings that window up again.
class RconConsoles {
public:
    // The consoles belong to owner's window and close with it. Without a password store,
    // passwords are kept for the run only.
    explicit RconConsoles(QWidget* owner) : owner_(owner) {}
    // Closes the consoles still open: they use this object's passwords.
    ~RconConsoles();
    RconConsoles(const RconConsoles&) = delete;
    RconConsoles& operator=(const RconConsoles&) = delete;

    void SetPasswordStore(RconPasswordStore* store) { store_ = store; }
    CRconConsole* Open(const RconServer& server);
    // The open console of the server, or null.
    CRconConsole* Find(const RconServer& server) const;

private:
    QWidget* owner_;
    RconPasswordStore* store_ = nullptr;
    SessionRconPasswords session_;
    std::map<std::string, QPointer<CRconConsole>> open_;
};

} // namespace tarnwick::ui
