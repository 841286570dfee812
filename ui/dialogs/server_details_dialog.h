#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace tarnwick {
class CServerBrowserDoc;
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

class HistoryChart;
class SortedListModel;
class SortedTableView;

// "Server Details: " and the server's name: everything known about one server. Its address,
// its settings and its players in two sortable lists that grow with the dialog, and eight
// value texts (name, mod, game type, map, players, PunkBuster, password, ping). Refresh queries
// the server again with the progress over this dialog; Connect starts the game joined to it
// and leaves the window as it is; Close ends the dialog. Never smaller than 400 x 300 pixels.
class CServerDetailsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 300;

    // The server must stay listed while the dialog is open.
    CServerDetailsDlg(CServerBrowserDoc& document, GameServer& server, QWidget* parent = nullptr);

    // Shows the record's current values.
    void Fill();
    // Queries the server once more, then shows the new values.
    void Refresh();
    // Starts the current game joined to the server; a failure is reported by the document.
    void Connect();

    QLineEdit* AddressField() const { return address_; }
    SortedListModel* InfoModel() const { return infoModel_; }
    SortedListModel* PlayerModel() const { return playerModel_; }
    SortedTableView* InfoList() const { return infoList_; }
    SortedTableView* PlayerList() const { return playerList_; }
    // The "Details" and "History" pages, and the chart of the server's pings and players.
    QTabWidget* Pages() const { return tabs_; }
    HistoryChart* History() const { return history_; }
    // The value text after the caption ("Name:", ..., "Ping:").
    QString ValueText(const QString& caption) const;

signals:
    // Refresh queried the server: its row in the server list may show old values.
    void Refreshed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* AddValue(QGridLayout* grid, const QString& caption);
    void SetValue(QLabel* label, const QString& text);
    void SizeColumns();

    CServerBrowserDoc& document_;
    GameServer& server_;
    QLineEdit* address_;
    SortedListModel* infoModel_;
    SortedListModel* playerModel_;
    SortedTableView* infoList_;
    SortedTableView* playerList_;
    // Each player column shows the player's value under its title.
    std::vector<std::string> playerKeys_;
    std::vector<std::pair<QString, QLabel*>> values_;
    QLabel* name_ = nullptr;
    QLabel* mod_ = nullptr;
    QLabel* gameType_ = nullptr;
    QLabel* map_ = nullptr;
    QLabel* players_ = nullptr;
    QLabel* punkBuster_ = nullptr;
    QLabel* passworded_ = nullptr;
    QLabel* ping_ = nullptr;
    bool columnsSized_ = false;
    QTabWidget* tabs_ = nullptr;
    HistoryChart* history_ = nullptr;
};

} // namespace tarnwick::ui
