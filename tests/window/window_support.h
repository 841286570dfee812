#pragma once

// What the window's tests share: the window program over a temporary settings file and data
// folder, Quake 3 installed and current, its list filled with servers from real status replies,
// and ways to answer the modal boxes and dialogs the window opens.

#include "core/document/server_browser_doc.h"
#include "core/listfile/list_file.h"
#include "core/servers/game_server.h"
#include "core/settings/settings_layout.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/document_support.h"
#include "tests/support/list_file_support.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/lists/row_shading.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/views/filter_view.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/window/main_frame.h"
#include "ui/window/window_program.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tarnwick::ui::test {

using tarnwick::test::TempFolder;

struct TestPlayer {
    std::string name;
    int score = 0;
    int ping = 50;
};

// A Quake 3 status reply with the settings (in order) and the players given.
inline std::string StatusReply(const std::vector<std::pair<std::string, std::string>>& info,
                               const std::vector<TestPlayer>& players = {}) {
    std::string reply = "\xFF\xFF\xFF\xFFstatusResponse\n";
    for (const auto& [key, value] : info) {
        reply += "\\" + key + "\\" + value;
    }
    reply += "\n";
    for (const TestPlayer& player : players) {
        reply += std::to_string(player.score) + " " + std::to_string(player.ping) + " \"" +
                 player.name + "\"\n";
    }
    return reply;
}

// Answers the modal windows that open while an action runs: each one the handler is given
// (a message box is closed with its default button after its text is kept).
class ModalAnswers : public QObject {
public:
    // handler returns true when it dealt with the window.
    explicit ModalAnswers(std::function<bool(QWidget*)> handler = {})
        : handler_(std::move(handler)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    std::vector<QString> messages;

private:
    void Look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (handler_ && handler_(modal)) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text());
            if (QPushButton* button = box->defaultButton()) {
                button->click();
            } else {
                box->accept();
            }
        }
    }

    std::function<bool(QWidget*)> handler_;
    QTimer timer_;
};

// The text of the message box open now (closed), or "" when none is.
inline QString TakeOpenMessage() {
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            const QString text = box->text();
            box->accept();
            return text;
        }
    }
    for (QWidget* window : QApplication::allWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            const QString text = box->text();
            box->accept();
            return text;
        }
    }
    return {};
}

// The tool tip a view shows where the mouse rests on the cell, as plain text ("" for none).
inline QString ToolTipAt(QAbstractItemView& view, const QModelIndex& index) {
    // A tool tip takes a moment to go.
    QToolTip::hideText();
    for (int wait = 0; wait < 100 && QToolTip::isVisible(); ++wait) {
        QTest::qWait(10);
    }
    view.scrollTo(index);
    const QPoint at = view.visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    if (!QToolTip::isVisible()) {
        return {};
    }
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
}

// Runs action (which opens a popup menu and waits in it) and hands the menu to answer, which
// should close it; returns the menu that opened, or null.
inline QMenu* WithPopupMenu(const std::function<void()>& action,
                            const std::function<void(QMenu&)>& answer) {
    QMenu* seen = nullptr;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menu != nullptr && seen == nullptr) {
            seen = menu;
            answer(*menu);
            menu->close();
        }
    });
    timer.start();
    action();
    return seen;
}

// Runs action while the dialog of type Dialog that it opens is handed to answer.
template <typename Dialog>
void WithDialog(const std::function<void()>& action, const std::function<void(Dialog&)>& answer) {
    bool seen = false;
    ModalAnswers answers([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<Dialog*>(modal); dialog != nullptr && !seen) {
            seen = true;
            answer(*dialog);
            return true;
        }
        return false;
    });
    action();
    EXPECT_TRUE(seen) << "the dialog did not open";
}

// The check box of a dialog with this text.
inline QCheckBox* BoxTitled(const QWidget& dialog, const QString& text) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == text) {
            return box;
        }
    }
    ADD_FAILURE() << "no box " << text.toStdString();
    return nullptr;
}

// A part of the window, found by its object name as a person's tools find it.
template <typename Part>
Part* PartOf(const QObject& window, const char* name) {
    Part* part = window.findChild<Part*>(QString::fromLatin1(name));
    EXPECT_NE(part, nullptr) << "the window has no " << name;
    return part;
}

// The window program over a temporary folder, with Quake 3 installed and current and an empty
// list file (so no master is asked), every master on a loopback port where nothing listens.
class WindowTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(DataFolder()); }
    void TearDown() override { Close(); }

    std::filesystem::path DataFolder() const { return folder_ / "data"; }
    std::string SettingsFile() const { return (folder_ / "settings.ini").string(); }

    // Settings written before the window opens.
    void Configure(const std::function<void(SettingsStore&)>& write = {}) {
        QtSettingsStore store(SettingsFile(), nullptr);
        tarnwick::test::PointMastersAt(store, 9);
        tarnwick::test::MarkInstalled(store, GAME_QUAKE3);
        WriteSetting(store, kCurrentGame, GAME_QUAKE3);
        WriteSetting(store, kFirstTimeSetup, 0);
        // The progress window's refresh; the live list's tests ask for theirs.
        WriteFlag(store, kLiveRefresh, false);
        // One ping sample, so that a server's requests count its queries.
        WriteSetting(store, kPingSamples, 1);
        if (write) {
            write(store);
        }
        store.Sync();
    }

    // Opens the window (Start shows it); Configure first unless it ran.
    void Open(bool withEmptyList = true) {
        if (!std::filesystem::exists(SettingsFile())) {
            Configure();
        }
        if (withEmptyList && !std::filesystem::exists(DataFolder() / "Q3Servers.xml")) {
            tarnwick::test::ListMaster empty;
            SaveList(empty, DataFolder(), nullptr);
        }
        WindowProgramOptions options;
        options.dataFolder = DataFolder();
        options.settingsFile = SettingsFile();
        options.secretService = false;
        options.searchPath = searchPath_;
        options.catchTerminationSignals = catchSignals_;
        options.trayAvailable = trayAvailable_;
        program_ = std::make_unique<WindowProgram>(options);
        program_->Start();
        QApplication::processEvents();
    }

    // Closes the window as Exit does and ends the program (everything saved).
    void Close() {
        if (program_ != nullptr) {
            program_->Frame().close();
            program_.reset();
        }
    }

    CMainFrame& Frame() { return program_->Frame(); }
    CServerBrowserDoc& Document() { return program_->Document(); }
    MasterServer& Master() { return *Document().GetCurrentGame()->GetMasterServer(); }

    // A server of the current game filled from a status reply, with the ping given.
    GameServer* AddServer(int port, const std::vector<std::pair<std::string, std::string>>& info,
                          const std::vector<TestPlayer>& players = {}, int ping = 40) {
        GameServer* server = Master().CreateServer("127.0.0.1", port);
        server->FinishQueryWithReply(StatusReply(info, players), ping, -1);
        return server;
    }

    CServerBrowserView* List() { return Frame().GetServerListView(); }
    CFilterView* FilterTreePane() {
        return PartOf<CFilterView>(Frame(), CMainFrame::kFilterTreeName);
    }
    CServerInfoView* InfoPane() {
        return PartOf<CServerInfoView>(Frame(), CMainFrame::kServerInfoName);
    }
    CPlayerInfoView* PlayersPane() {
        return PartOf<CPlayerInfoView>(Frame(), CMainFrame::kPlayersName);
    }
    QSplitter* OuterSplitter() {
        return PartOf<QSplitter>(Frame(), CMainFrame::kOuterSplitterName);
    }
    QSplitter* InnerSplitter() {
        return PartOf<QSplitter>(Frame(), CMainFrame::kInnerSplitterName);
    }
    QMenu* ServerMenu() { return PartOf<QMenu>(Frame(), CMainFrame::kServerMenuName); }
    QToolBar* ToolBar() { return PartOf<QToolBar>(Frame(), CMainFrame::kToolBarName); }
    QComboBox* VersionSelector() {
        return PartOf<QComboBox>(Frame(), CMainFrame::kVersionSelectorName);
    }
    QComboBox* FavouriteGroupSelector() {
        return PartOf<QComboBox>(Frame(), CMainFrame::kGroupSelectorName);
    }
    QSystemTrayIcon* TrayIcon() {
        return PartOf<QSystemTrayIcon>(Frame(), CMainFrame::kTrayIconName);
    }
    RowShading* Shading() { return PartOf<RowShading>(Frame(), CMainFrame::kRowShadingName); }
    // Whether the Settings dialog, opened from the menu and cancelled, shows the box ticked.
    bool SettingTicked(const QString& box) {
        bool ticked = false;
        WithDialog<CSettingsDlg>([&] { Frame().Action(CommandId::Settings)->trigger(); },
                                 [&](CSettingsDlg& dialog) {
                                     ticked = BoxTitled(dialog, box)->isChecked();
                                     dialog.reject();
                                 });
        return ticked;
    }
    // The status bar's panes: 0 the prompt ("Ready", or the highlighted command's), 1 the
    // servers, 2 the players.
    QString StatusText(int pane) {
        switch (pane) {
        case 0: {
            const QString message = Frame().statusBar()->currentMessage();
            return message.isEmpty()
                       ? PartOf<QLabel>(Frame(), CMainFrame::kStatusPromptName)->text()
                       : message;
        }
        case 1:
            return PartOf<QLabel>(Frame(), CMainFrame::kStatusServersName)->text();
        default:
            return PartOf<QLabel>(Frame(), CMainFrame::kStatusPlayersName)->text();
        }
    }
    // The server list's column with this title (-1 when none has it).
    int Column(const QString& title) {
        for (int column = 0; column < List()->Model()->columnCount(); ++column) {
            if (List()->Model()->headerData(column, Qt::Horizontal).toString() == title) {
                return column;
            }
        }
        return -1;
    }

    // Exactly these rows of the server list become selected.
    void SelectRows(const std::vector<int>& rows) {
        SortedTableView* list = Frame().GetServerListView();
        list->clearSelection();
        for (const int row : rows) {
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // The views take the servers as after a refresh that changed the list.
    void ShowServers() {
        Document().ApplyFilter();
        Document().UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
        QApplication::processEvents();
    }

    TempFolder folder_;
    // Whether the program turns SIGTERM and SIGINT into a close.
    bool catchSignals_ = false;
    // Whether the window finds a tray on the desktop; empty: the platform's answer.
    std::function<bool()> trayAvailable_;
    // Where installed games are looked for (nowhere by default).
    std::string searchPath_;
    std::unique_ptr<WindowProgram> program_;
};

} // namespace tarnwick::ui::test
