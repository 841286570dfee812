#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarnwick {
class CServerBrowserDoc;
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

// "Add Server": a host with an optional ":port" and a favourite group. OK looks the host up
// (off the interface thread) and hands its IPv4 address to the document, which queries a new
// server and asks whether to keep one that does not answer; the dialog closes once the server
// is in the list, and stays open on a name that does not resolve or a server declined.
class CAddServerDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr std::string_view kInvalidHostname =
        "Invalid hostname - please check for typos";
    static constexpr std::string_view kInvalidPort =
        "Invalid port - please give a port from 1 to 65535";

    // The groups offered are those of the document's favourite-group selector.
    explicit CAddServerDlg(CServerBrowserDoc& document, QWidget* parent = nullptr);

    // The server added or found, once the dialog was closed with OK.
    GameServer* Server() const { return server_; }
    QLineEdit* HostField() const { return host_; }
    QComboBox* GroupField() const { return group_; }
    QPushButton* OkButton() const { return ok_; }
    bool IsLookingUp() const { return lookupWanted_; }

    // OK: reads the host, then looks it up.
    void accept() override;
    // Cancel, also while the host is looked up.
    void reject() override;

signals:
    // A look-up ended and its answer was dealt with (the dialog closed, or a message shows).
    void LookupDone();

private:
    void LookedUp();
    void UpdateEnabling();
    void SetLookingUp(bool lookingUp);

    CServerBrowserDoc& document_;
    QLineEdit* host_;
    QComboBox* group_;
    QPushButton* ok_;
    QFutureWatcher<std::optional<std::string>>* lookup_;
    // Set while OK waits for a look-up whose answer is still wanted.
    bool lookupWanted_ = false;
    // What OK read, kept while the host is looked up.
    int port_ = 0;
    std::string chosenGroup_;
    GameServer* server_ = nullptr;
};

} // namespace tarnwick::ui
