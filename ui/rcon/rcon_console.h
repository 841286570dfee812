#pragma once

#include "core/base/game_id.h"
#include "core/rcon/rcon_session.h"
#include "core/rcon/rcon_target.h"
#include "core/transport/address_text.h"
#include "ui/rcon/command_history.h"

#include <QFutureWatcher>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QTimer;

namespace tarnwick {
class RconPasswordStore;
} // namespace tarnwick

namespace tarnwick::ui {

class RconOutput;

// The server a console talks to, copied when it opens: the console never reads the record
// again, so a refresh or a removal of the server cannot reach into it.
struct RconServer {
    GameId game = GAME_QUAKE3;
    std::string host;
    std::uint16_t port = 0;
    std::string name;

    // "host:port" as the server's record writes it ("[2001:db8::7]:27960" for IPv6): the key
    // of its password in the keyring, the same as tarnwick-cli rcon's.
    std::string AddressKey() const { return JoinHostPort(host, port); }
};

// "Remote console": a window of its own for one server's remote console. The output pane
// shows the commands and the server's replies; the command line keeps a history (Up, Down).
// The rcon password is asked once, in the window, and kept in the password store once the
// server took it; where no keyring runs, the window says that it lasts until Tarnwick closes.
// The password and the commands go to the server's one resolved address only, one command at
// a time and no more than one a second (RconSession).
//
// Child widgets by object name: "output", "password" (the field), "passwordNote" (how long a
// password will be kept, while one is asked for), "passwordKept" (where the one in use is
// kept), "changePassword", "command", "send", "status".
class CRconConsole : public QWidget {
    Q_OBJECT
public:
    CRconConsole(RconServer server, RconPasswordStore& passwords, QWidget* parent = nullptr,
                 const RconSession::Timing& timing = {});
    ~CRconConsole() override;

    const RconServer& Server() const { return server_; }
    // The session, once the server's address is known.
    const RconSession* Session() const { return session_.get(); }

    // What Send does: sends the command line's text when the rules allow it.
    void SendCommand();

signals:
    // A reply was shown (or no answer noted); for tests and the screenshots.
    void ReplyShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnResolved();
    void OnReadable();
    void OnDeadline();
    void ShowReply(const RconReply& reply);
    void AskPassword();
    void KeepPassword();
    void ArmTimers();
    void UpdateControls();
    void SetStatus(const QString& text);

    RconServer server_;
    RconPasswordStore& passwords_;
    RconSession::Timing timing_;
    std::unique_ptr<RconSession> session_;
    QFutureWatcher<RconTarget> lookup_;
    CommandHistory history_;

    // The password the window uses, once known: stored, or taken by the server.
    std::optional<std::string> password_;
    // The password of the command in flight when it came from the field: kept once it works.
    std::optional<std::string> trying_;
    // Whether the password in use is in the keyring, or only in memory until Tarnwick closes.
    bool keptInKeyring_ = false;

    RconOutput* output_;
    QLineEdit* passwordField_;
    QLabel* passwordNote_;
    QLabel* passwordKept_;
    QPushButton* changePassword_;
    QLineEdit* command_;
    QPushButton* send_;
    QLabel* status_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* deadline_;
    QTimer* spacing_;
};

} // namespace tarnwick::ui
