// The main window itself: its first-start layout and the sizes it keeps, the status counts,
// Copy IP and Copy Details, Import servers, Connect with the window behaviours, the tray and
// the pane keys.
#include "core/settings/memory_settings_store.h"
#include "tests/window/window_support.h"
#include "ui/host/progress_dialog.h"
#include "ui/host/qt_ui_host.h"
#include "ui/views/filter_view.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QSystemTrayIcon>
#include <QTest>
#include <sys/stat.h>

namespace tarnwick::ui::test {
namespace {

using tarnwick::test::ReadFile;
using tarnwick::test::WriteFile;

TEST_F(WindowTest, FirstStartTakesTheDefaultLayout) {
    Open();
    EXPECT_EQ(Frame().normalGeometry(), QRect(30, 30, 600, 400));
    EXPECT_TRUE(Frame().isMaximized());
    EXPECT_EQ(OuterSplitter()->sizes().value(0), 200);
    // The filter tree, the server information and the players each take a third of the
    // maximised window's client height.
    const int client = Frame().centralWidget()->height();
    const QList<int> rows = InnerSplitter()->sizes();
    EXPECT_GT(client, 600);
    EXPECT_EQ(rows.value(0), client / 3);
    EXPECT_EQ(rows.value(1), client / 3);
    EXPECT_GT(rows.value(2), client / 3 - 20);
    EXPECT_EQ(StatusText(1), "Servers: 0");
    EXPECT_EQ(StatusText(2), "Players: 0");
}

// The positions in use: the stored ones, else their defaults (a pane height never stored reads
// 0, so a height written where none was shows).
std::vector<int> StoredPositions(const std::string& file) {
    QtSettingsStore store(file, nullptr);
    std::vector<int> values;
    for (const IntSetting* setting : kApplicationSettings) {
        if (setting->section == kPositionsSection) {
            values.push_back(ReadSetting(store, *setting));
        }
    }
    return values;
}

// Drags the divider after the splitter's pane `index` by `distance` pixels, as a person does.
void DragDivider(QSplitter* splitter, int index, int distance) {
    QSplitterHandle* handle = splitter->handle(index + 1);
    const QPoint from = handle->rect().center();
    const QPoint to = splitter->orientation() == Qt::Vertical ? from + QPoint(0, distance)
                                                              : from + QPoint(distance, 0);
    const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Starts and closes without touching anything leave every stored size as it was, maximised or
// not, with sizes stored or at a first start, and every left pane shows.
TEST_F(WindowTest, StartsAndClosesWithoutAnyActionKeepEveryStoredSize) {
    const struct {
        const char* name;
        bool maximised;
        std::optional<int> tree, info;
    } cases[] = {
        {"maximised, first start", true, {}, {}},
        {"maximised, stored", true, 250, 300},
        {"normal, first start", false, {}, {}},
        {"normal, stored", false, 150, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SettingsFile());
        Configure([&c](SettingsStore& store) {
            WriteFlag(store, kIsMaximised, c.maximised);
            // Within the offscreen platform's screen of 800 by 800 pixels.
            WriteSetting(store, kWindowWidth, 760);
            WriteSetting(store, kWindowHeight, 700);
            if (c.tree) {
                WriteSetting(store, kFilterTreeWidth, 230);
                WriteSetting(store, kFilterTreeHeight, *c.tree);
                WriteSetting(store, kServerInfoHeight, *c.info);
            }
        });
        const std::vector<int> before = StoredPositions(SettingsFile());
        for (int cycle = 0; cycle < 3; ++cycle) {
            Open();
            EXPECT_EQ(Frame().isMaximized(), c.maximised);
            const QList<int> rows = InnerSplitter()->sizes();
            if (c.tree) {
                EXPECT_EQ(rows.value(0), *c.tree);
                EXPECT_EQ(rows.value(1), *c.info);
            }
            for (const int row : rows) {
                EXPECT_GT(row, 50) << "cycle " << cycle;
            }
            Close();
            EXPECT_EQ(StoredPositions(SettingsFile()), before) << "cycle " << cycle;
        }
    }
}

// A players pane dragged open is there again after a restart, at the size it was left.
TEST_F(WindowTest, DividersThePersonDraggedKeepTheirPlace) {
    Configure([](SettingsStore& store) {
        WriteSetting(store, kFilterTreeHeight, 300);
        WriteSetting(store, kServerInfoHeight, 2000);
    });
    Open();
    ASSERT_TRUE(Frame().isMaximized());
    // The stored heights leave the players no room.
    EXPECT_EQ(InnerSplitter()->sizes().value(2), 0);
    DragDivider(InnerSplitter(), 1, -200);
    DragDivider(OuterSplitter(), 0, 40);
    const QList<int> rows = InnerSplitter()->sizes();
    const QList<int> columns = OuterSplitter()->sizes();
    EXPECT_GT(rows.value(2), 150);
    EXPECT_EQ(columns.value(0), 240);
    Close();
    for (int cycle = 0; cycle < 2; ++cycle) {
        Open();
        EXPECT_EQ(InnerSplitter()->sizes(), rows) << "cycle " << cycle;
        EXPECT_EQ(OuterSplitter()->sizes(), columns) << "cycle " << cycle;
        Close();
    }
}

TEST_F(WindowTest, ARectangleNoScreenShowsStartsWhereAFirstStartDoes) {
    Configure([](SettingsStore& store) {
        WriteSetting(store, kWindowLeft, 20000);
        WriteSetting(store, kWindowTop, 20000);
        WriteSetting(store, kWindowWidth, 900);
        WriteSetting(store, kWindowHeight, 700);
        WriteFlag(store, kIsMaximised, false);
    });
    Open();
    EXPECT_EQ(Frame().normalGeometry(), QRect(30, 30, 600, 400));
}

// Stored sizes no screen can show (written by hand, or left by a broken run) are cut to the
// screens: the window fits them, both left panes show, and what is written back fits too.
TEST_F(WindowTest, SizesBeyondTheScreenAreCutToIt) {
    const QSize screen = AvailableDesktop();
    ASSERT_FALSE(screen.isEmpty());
    const struct {
        int size;
        int width;  // what the window then gets
        int height; // and the panes at most
    } cases[] = {
        {2147483647, 600, screen.height()}, // beyond any screen: the first start's size
        {30000, screen.width(), screen.height()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove(SettingsFile());
        Configure([&c](SettingsStore& store) {
            WriteSetting(store, kIsMaximised, 0);
            store.WriteInt("Positions", "width", c.size);
            store.WriteInt("Positions", "height", c.size);
            store.WriteInt("Positions", "FilterTreeHeight", c.size);
            store.WriteInt("Positions", "ServerInfoHeight", c.size);
            store.WriteInt("Positions", "FilterTreeWidth", c.size);
        });
        Open();
        EXPECT_LE(Frame().normalGeometry().width(), std::max(c.width, 600));
        EXPECT_LE(Frame().normalGeometry().height(), screen.height());
        const QList<int> rows = InnerSplitter()->sizes();
        EXPECT_GT(rows.value(0), 0);
        EXPECT_GT(rows.value(1), 0);
        EXPECT_LE(OuterSplitter()->sizes().value(0), screen.width());
        Close();
        QtSettingsStore store(SettingsFile(), nullptr);
        for (const char* name :
             {"width", "height", "FilterTreeHeight", "ServerInfoHeight", "FilterTreeWidth"}) {
            EXPECT_LE(store.GetInt("Positions", name).value_or(0),
                      std::max(screen.width(), screen.height()))
                << name;
        }
    }
    // Read with a screen of 1000 by 700, each is cut to it.
    MemorySettingsStore stored;
    for (const char* name :
         {"width", "height", "FilterTreeHeight", "ServerInfoHeight", "FilterTreeWidth"}) {
        stored.WriteInt("Positions", name, 20000);
    }
    const WindowSettings read = ReadWindowSettings(stored, QSize(1000, 700));
    EXPECT_EQ(read.restored.size(), QSize(1000, 700));
    EXPECT_EQ(read.filterTreeWidth, 1000);
    EXPECT_EQ(read.filterTreeHeight, 700);
    EXPECT_EQ(read.serverInfoHeight, 700);
}

TEST_F(WindowTest, KeepsItsRectangleSizesAndSettingsFromOneRunToTheNext) {
    Configure([](SettingsStore& store) {
        WriteSetting(store, kIsMaximised, 0);
        WriteSetting(store, kWindowLeft, 50);
        WriteSetting(store, kWindowTop, 60);
        // Within the offscreen platform's screen of 800 by 800 pixels.
        WriteSetting(store, kWindowWidth, 760);
        WriteSetting(store, kWindowHeight, 700);
        WriteSetting(store, kMinimiseOnConnect, 1);
        WriteSetting(store, kFullColour, 0x00FF00);
        WriteSetting(store, kShadeAlternateRows, 0);
    });
    Open();
    EXPECT_FALSE(Frame().isMaximized());
    EXPECT_EQ(Frame().geometry(), QRect(50, 60, 760, 700));
    EXPECT_TRUE(SettingTicked("Minimise on connect:"));
    EXPECT_FALSE(SettingTicked("Close on connect:"));
    EXPECT_EQ(Frame().GetServerListView()->Model()->FullColour(), QColor(0, 255, 0));
    EXPECT_FALSE(PlayersPane()->alternatingRowColors());

    OuterSplitter()->setSizes({260, 600});
    InnerSplitter()->setSizes({150, 200, 250});
    const QList<int> rows = InnerSplitter()->sizes();
    Close();
    {
        QtSettingsStore store(SettingsFile(), nullptr);
        EXPECT_EQ(ReadSetting(store, kFilterTreeWidth), 260);
        EXPECT_EQ(ReadSetting(store, kFilterTreeHeight), rows.value(0));
        EXPECT_EQ(ReadSetting(store, kServerInfoHeight), rows.value(1));
        EXPECT_EQ(ReadSetting(store, kWindowLeft), 50);
        EXPECT_EQ(ReadSetting(store, kWindowHeight), 700);
        EXPECT_EQ(ReadSetting(store, kIsMaximised), 0);
        EXPECT_EQ(ReadSetting(store, kMinimiseOnConnect), 1);
        EXPECT_EQ(ReadSetting(store, kFullColour), 0x00FF00);
        EXPECT_EQ(ReadSetting(store, kShadeAlternateRows), 0);
        EXPECT_EQ(ReadSetting(store, kFirstTimeSetup), 0);
        EXPECT_EQ(ReadSetting(store, kCurrentGame), GAME_QUAKE3);
    }
    Open();
    EXPECT_EQ(OuterSplitter()->sizes().value(0), 260);
    EXPECT_EQ(InnerSplitter()->sizes().value(0), rows.value(0));
    EXPECT_EQ(InnerSplitter()->sizes().value(2), rows.value(2));
    // The information pane's columns are cut from the stored left column.
    EXPECT_EQ(InfoPane()->columnWidth(0), (260 - 32) / 2);
}

TEST_F(WindowTest, StatusCountsShowBotsOnlyWhenThereAreSome) {
    Open();
    Frame().SetStatusCounts(12, 30, 0);
    EXPECT_EQ(StatusText(1), "Servers: 12");
    EXPECT_EQ(StatusText(2), "Players: 30");
    Frame().SetStatusCounts(12, 30, 4);
    EXPECT_EQ(StatusText(2), "Players: 30+4");
}

TEST_F(WindowTest, CopyIPAndCopyDetailsPutTheServersTextsOnTheClipboard) {
    Open();
    GameServer* plain = Master().CreateServer("127.0.0.1", 27960);
    GameServer* tv = AddServer(
        27961,
        {{"sv_hostname", "Watch"}, {"mapname", "q3dm17"}, {"si_tv", "1"}, {"sv_maxclients", "8"}},
        {{"a", 1, 20}});
    ShowServers();
    CServerBrowserView* list = Frame().GetServerListView();
    const auto select = [&](const GameServer* server) {
        for (int row = 0; row < list->Model()->RowCount(); ++row) {
            if (list->ServerAt(row) == server) {
                SelectRows({row});
            }
        }
    };
    select(plain);
    Frame().Action(CommandId::CopyIP)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "127.0.0.1:27960");
    Frame().Action(CommandId::CopyDetails)->trigger();
    // No "si_tv" and no "players" value: the label is Players and nothing follows it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(
                  "IP: 127.0.0.1:27960 | Ping: 9999 | Name: " + plain->GetName() +
                  " | Mod: " + plain->GetMod() + " | GameType: " + plain->GetGameType() +
                  " | Map: " + plain->GetMap() + " | Players: "));
    select(tv);
    Frame().Action(CommandId::CopyDetails)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString("IP: 127.0.0.1:27961 | Ping: 40 | Name: Watch | Mod: " +
                                     tv->GetMod() + " | GameType: " + tv->GetGameType() +
                                     " | Map: q3dm17 | Viewers: " + tv->info.Get("players", "")));
}

// Import servers from the menu: the file chooser offers text files, "servers.txt" first, and
// the file is chosen in it (and removed before the window reads it, when so asked). The choice
// is made again until the chooser holds it. The caller answers the messages that follow.
void ImportFile(CMainFrame& frame, const std::filesystem::path& file,
                bool removeOnceChosen = false) {
    const QString path = QString::fromStdString(file.string());
    bool looked = false;
    bool chosen = false;
    const ModalAnswers answers([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            return true; // the messages are the caller's to answer and keep
        }
        if (!looked) {
            looked = true;
            EXPECT_EQ(dialog->windowTitle(), "Import servers");
            EXPECT_EQ(dialog->nameFilters(), (QStringList{"Text files (*.txt)", "All files (*)"}));
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog->defaultSuffix(), "txt");
            EXPECT_TRUE(!dialog->selectedFiles().isEmpty() &&
                        dialog->selectedFiles().front().endsWith("servers.txt"));
        }
        // The chooser writes a chosen file into its name field only while the field has no
        // focus.
        if (QWidget* focused = dialog->focusWidget()) {
            focused->clearFocus();
        }
        dialog->selectFile(path);
        if (dialog->selectedFiles() == QStringList{path}) {
            // The chooser's own Open, which checks that the file is there.
            static_cast<QDialog*>(dialog)->accept();
            chosen = !dialog->isVisible();
            if (chosen && removeOnceChosen) {
                std::filesystem::remove(file);
            }
        }
        return true;
    });
    frame.Action(CommandId::ImportServers)->trigger();
    EXPECT_TRUE(chosen) << "the file chooser did not take " << file;
}

TEST_F(WindowTest, ImportReadsTheFilesLinesAndReportsAFileThatCannotBeRead) {
    tarnwick::test::Quake3Lab lab(std::vector<lab::Behaviour>(3, lab::Behaviour::Normal));
    Open();
    Master().CreateServer("127.0.0.1", lab.PortOf(0));
    ShowServers();
    // The last line has no line end.
    const std::filesystem::path file = folder_ / "servers.txt";
    WriteFile(file, lab.AddressLines(0, 3).substr(0, lab.AddressLines(0, 3).size() - 1));
    ModalAnswers answers;
    ImportFile(Frame(), file);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Successfully imported 2 servers");
    EXPECT_EQ(Master().Servers().size(), 3u);
    EXPECT_EQ(Frame().GetServerListView()->Model()->RowCount(),
              static_cast<int>(Document().GetVisibleServers().size()));
    EXPECT_EQ(lab.farm.RequestCount(0), 0);
    EXPECT_EQ(lab.farm.RequestCount(1), 1);
    EXPECT_EQ(lab.farm.RequestCount(2), 1);

    // A file gone between the choice and the reading.
    const std::filesystem::path gone = folder_ / "gone.txt";
    WriteFile(gone, lab.AddressLines(0, 1));
    ImportFile(Frame(), gone, true);
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1], "Unable to open gone.txt to import servers");
}

// A game program that writes its arguments to a file beside it.
class Connect : public WindowTest {
protected:
    void Install(bool programExists, bool minimise, bool close) {
        const std::filesystem::path game = folder_ / "game";
        std::filesystem::create_directories(game);
        if (programExists) {
            const std::filesystem::path program = game / "fakequake3";
            WriteFile(program, "#!/bin/sh\necho \"$@\" > \"" + (game / "joined").string() + "\"\n");
            ::chmod(program.c_str(), 0755);
        }
        Configure([&](SettingsStore& store) {
            const std::string key = GameSettingsKey("Quake 3");
            store.WriteString(key, kInstallDirValue, game.string());
            store.WriteString(key, kExeNameValue, "fakequake3");
            WriteSetting(store, kMinimiseOnConnect, minimise ? 1 : 0);
            WriteSetting(store, kCloseOnConnect, close ? 1 : 0);
            WriteSetting(store, kIsMaximised, 0);
        });
        Open();
        AddServer(27960, {{"sv_hostname", "join me"}, {"gamename", "osp"}});
        ShowServers();
        SelectRows({0});
    }
    std::filesystem::path Joined() { return folder_ / "game" / "joined"; }
};

TEST_F(Connect, StartsTheGameJoinedToTheServerThenMinimises) {
    Install(true, true, false);
    Frame().Action(CommandId::Connect)->trigger();
    QTRY_VERIFY(std::filesystem::exists(Joined()) &&
                ReadFile(Joined()).find('\n') != std::string::npos);
    EXPECT_NE(ReadFile(Joined()).find("+connect 127.0.0.1:27960"), std::string::npos);
    EXPECT_TRUE(Frame().isMinimized());
}

TEST_F(Connect, CloseWinsOverMinimise) {
    Install(true, true, true);
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    Frame().Action(CommandId::Connect)->trigger();
    QTRY_COMPARE(closed.count(), 1);
    EXPECT_FALSE(Frame().isMinimized());
}

TEST_F(Connect, AFailedLaunchShowsItsMessageAndChangesNothing) {
    Install(false, true, true);
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    ModalAnswers answers;
    Frame().Action(CommandId::Connect)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].startsWith("Failed to launch "));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(Frame().isMinimized());
    EXPECT_TRUE(Frame().isVisible());
}

TEST_F(WindowTest, MinimisingGoesToTheTrayWhenThereIsOneAndALeftClickBringsItBack) {
    Configure([](SettingsStore& store) {
        WriteSetting(store, kMinimiseToSysTray, 1);
        WriteSetting(store, kIsMaximised, 0);
    });
    bool tray = true;
    trayAvailable_ = [&tray] { return tray; };
    Open();
    EXPECT_EQ(TrayIcon()->toolTip(), "Tarnwick");
    EXPECT_FALSE(TrayIcon()->icon().isNull());
    // In the tray: the window hidden behind the icon.
    const auto inTray = [&] { return !Frame().isVisible() && TrayIcon()->isVisible(); };
    Frame().showMinimized();
    QTRY_VERIFY(inTray());
    // Other clicks on the icon do nothing.
    emit TrayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(inTray());
    emit TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(inTray());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_FALSE(Frame().isMinimized());
    EXPECT_FALSE(TrayIcon()->isVisible());

    // Without a tray, minimising is ordinary.
    tray = false;
    Frame().showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(inTray());
    EXPECT_FALSE(TrayIcon()->isVisible());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().isMinimized());
}

TEST_F(WindowTest, TheTrayIconsMenuRestoresRefreshesAndExits) {
    Configure([](SettingsStore& store) {
        WriteSetting(store, kMinimiseToSysTray, 1);
        WriteSetting(store, kIsMaximised, 0);
    });
    trayAvailable_ = [] { return true; };
    Open();
    QMenu* menu = TrayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> texts;
    for (const QAction* action : menu->actions()) {
        texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (std::vector<QString>{"&Restore", "Refresh &all servers", "-", "E&xit"}));
    const auto inTray = [&] { return !Frame().isVisible() && TrayIcon()->isVisible(); };
    const auto toTray = [&] {
        Frame().showMinimized();
        QTRY_VERIFY(inTray());
    };

    toTray();
    menu->actions()[0]->trigger();
    EXPECT_FALSE(inTray());
    EXPECT_TRUE(Frame().isVisible());

    // The window comes back and the refresh runs over it (cancelled here at once).
    toTray();
    bool refreshed = false;
    const QObject scope;
    QObject::connect(&program_->Host(), &QtUiHost::ProgressShown, &scope,
                     [&](CProgressDlg* dialog) {
                         refreshed = Frame().isVisible();
                         QTimer::singleShot(0, dialog, &CProgressDlg::reject);
                     });
    emit menu->aboutToShow();
    ASSERT_TRUE(menu->actions()[1]->isEnabled());
    {
        // The master (where nothing answers) is named in a message box.
        ModalAnswers answers;
        menu->actions()[1]->trigger();
    }
    EXPECT_TRUE(refreshed);
    EXPECT_FALSE(inTray());

    toTray();
    QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    menu->actions()[3]->trigger();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(WindowTest, F6AndShiftF6MoveTheFocusThroughTheShownPanes) {
    Open();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    FilterTreePane()->setFocus();
    const auto focused = [&] { return QApplication::focusWidget(); };
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), InfoPane());
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), PlayersPane());
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), Frame().GetServerListView());
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), FilterTreePane());
    QTest::keyClick(focused(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(focused(), Frame().GetServerListView());

    // A collapsed pane is passed over.
    const QList<int> rows = InnerSplitter()->sizes();
    InnerSplitter()->setSizes({rows.value(0), rows.value(1) + rows.value(2), 0});
    InfoPane()->setFocus();
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), Frame().GetServerListView());
}

} // namespace
} // namespace tarnwick::ui::test
