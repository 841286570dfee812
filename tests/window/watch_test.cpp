// Watched servers in the window: the Watch server toggle and its conditions, background rounds
// that write answers into the list on the interface thread only, one notification per rise
// through a real notification daemon with Join connecting, and no round while a person's
// refresh or a modal window runs, or while "WatchInterval" is 0.

#include "core/watch/watch_list.h"
#include "lab/server_farm.h"
#include "tests/support/empty_lab_server.h"
#include "tests/support/notification_daemon.h"
#include "tests/support/recording_game.h"
#include "tests/window/window_support.h"
#include "ui/dialogs/watch_conditions_dialog.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/window/server_watcher.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QThread>

namespace tarnwick::ui::test {
namespace {

class WatchWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        watched_ = farm_.Add(tarnwick::test::EmptyLabServer(8, "Watched", "q3dm17"));
        farm_.Start();
        farm_.SetHumans(watched_, 0);
    }

    // Opens the window with the interval given, the watched server listed (and selected).
    void OpenWith(int interval, bool watchedAtStart = false) {
        Configure([&](SettingsStore& store) {
            game_ = std::make_unique<tarnwick::test::RecordingGame>(store);
            WriteSetting(store, kWatchInterval, interval);
            if (watchedAtStart) {
                WriteWatch(store, "Quake 3", {"127.0.0.1", farm_.PortOf(watched_)});
            }
        });
        Open();
        listed_ =
            AddServer(farm_.PortOf(watched_), {{"sv_hostname", "Watched"}, {"sv_maxclients", "8"}});
        ShowServers();
        SelectRows({0});
    }
    ServerWatcher& Watcher() { return *Frame().Watches(); }
    std::vector<WatchedServer> StoredWatches() {
        QtSettingsStore store(SettingsFile(), nullptr);
        return ReadWatches(store, "Quake 3");
    }
    // Runs a round and waits for it: the answers it had.
    int Round() {
        QSignalSpy ended(&Watcher(), &ServerWatcher::RoundEnded);
        Watcher().RunRound();
        if (!ended.wait(10000)) {
            ADD_FAILURE() << "the round never ended";
            return -1;
        }
        return ended.takeFirst().at(0).toInt();
    }

    lab::ServerFarm farm_;
    std::size_t watched_ = 0;
    GameServer* listed_ = nullptr;
    std::unique_ptr<tarnwick::test::RecordingGame> game_;
};

TEST_F(WatchWindow, WatchServerTogglesAWatchAndItsConditionsAreKept) {
    OpenWith(3600);
    QAction* watch = Frame().Action(CommandId::WatchServer);
    ASSERT_TRUE(ServerMenu()->actions().contains(watch));
    EXPECT_TRUE(ServerMenu()->actions().contains(Frame().Action(CommandId::WatchConditions)));
    EXPECT_TRUE(watch->isEnabled());
    EXPECT_FALSE(watch->isChecked());

    // One click: the default condition, at least one human player.
    watch->trigger();
    EXPECT_TRUE(watch->isChecked());
    std::vector<WatchedServer> stored = StoredWatches();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].port, farm_.PortOf(watched_));
    EXPECT_EQ(stored[0].humans, 1);
    EXPECT_FALSE(stored[0].freeSlot);

    WithDialog<WatchConditionsDialog>(
        [&] { Frame().Action(CommandId::WatchConditions)->trigger(); },
        [](WatchConditionsDialog& dialog) {
            EXPECT_TRUE(dialog.HumansBox()->isChecked());
            EXPECT_EQ(dialog.HumansCount()->value(), 1);
            dialog.HumansCount()->setValue(3);
            dialog.FreeSlotBox()->setChecked(true);
            dialog.accept();
        });
    stored = StoredWatches();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].humans, 3);
    EXPECT_TRUE(stored[0].freeSlot);

    // A watch waits for something: OK stays disabled without a condition.
    WithDialog<WatchConditionsDialog>(
        [&] { Frame().Action(CommandId::WatchConditions)->trigger(); },
        [](WatchConditionsDialog& dialog) {
            dialog.HumansBox()->setChecked(false);
            dialog.FreeSlotBox()->setChecked(false);
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible());
            dialog.reject();
        });
    EXPECT_EQ(StoredWatches()[0].humans, 3);

    Frame().Action(CommandId::WatchServer)->trigger();
    EXPECT_FALSE(watch->isChecked());
    EXPECT_TRUE(StoredWatches().empty());
}

// "<Watched servers>" in the favourite-group selector lists the watched servers alone and
// follows the watches.
TEST_F(WatchWindow, TheSelectorShowsWatchedServers) {
    OpenWith(3600);
    AddServer(farm_.PortOf(watched_) == 1 ? 2 : 1, {{"sv_hostname", "Other"}});
    ShowServers();
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        if (List()->Model()->ServerAt(row) == listed_) {
            SelectRows({row});
        }
    }
    Frame().Action(CommandId::WatchServer)->trigger();

    QComboBox* groups = FavouriteGroupSelector();
    ASSERT_EQ(groups->itemText(2), "<Watched servers>");
    groups->setCurrentIndex(2);
    emit groups->activated(2);
    ASSERT_EQ(List()->Model()->RowCount(), 1);
    EXPECT_EQ(List()->Model()->ServerAt(0), listed_);
    // Unwatched, it leaves the list.
    SelectRows({0});
    Frame().Action(CommandId::WatchServer)->trigger();
    EXPECT_EQ(List()->Model()->RowCount(), 0);
    EXPECT_EQ(Document().GetFavouritesFilter(), "<Watched servers>");
}

// The eye column: first of all columns wherever another is dragged, narrow, untitled with a tool
// tip, no sort of its own; it marks the watched servers from the start and follows Watch server
// and the rounds' rewrites.
TEST_F(WatchWindow, TheEyeColumnMarksWatchedServers) {
    OpenWith(3600, true);
    AddServer(farm_.PortOf(watched_) == 1 ? 2 : 1, {{"sv_hostname", "Other"}});
    ShowServers();
    QAbstractItemModelTester tester(List()->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int eye = List()->EyeColumn();
    ServerListModel* model = List()->Model();
    QHeaderView* header = List()->horizontalHeader();
    EXPECT_EQ(model->headerData(eye, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model->headerData(eye, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Watched server"));
    EXPECT_EQ(model->index(0, eye).data(SortedListModel::CellIconRole).toInt(),
              static_cast<int>(CellIcon::Eye));
    EXPECT_EQ(header->visualIndex(eye), 0);
    EXPECT_LE(List()->columnWidth(eye), 40) << "a narrow one";
    const auto marked = [&](const char* name) {
        for (int row = 0; row < model->RowCount(); ++row) {
            if (model->ServerAt(row)->GetName() == name) {
                return model->Cell(row, eye) == "1";
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return false;
    };
    const auto selectNamed = [&](const char* name) {
        for (int row = 0; row < model->RowCount(); ++row) {
            if (model->ServerAt(row)->GetName() == name) {
                SelectRows({row});
            }
        }
    };
    EXPECT_TRUE(marked("Watched")) << "watched before the window opened";
    EXPECT_FALSE(marked("Other"));

    selectNamed("Other");
    Frame().Action(CommandId::WatchServer)->trigger();
    EXPECT_TRUE(marked("Other"));
    selectNamed("Other");
    Frame().Action(CommandId::WatchServer)->trigger();
    EXPECT_FALSE(marked("Other"));
    EXPECT_TRUE(marked("Watched"));

    // A round rewrites the watched row: the eye stays.
    farm_.SetHumans(watched_, 2);
    EXPECT_EQ(Round(), 1);
    EXPECT_EQ(listed_->GetPlayerCount(), 2);
    EXPECT_TRUE(marked("Watched"));

    // A click on its header sorts nothing.
    const int sortColumn = model->SortColumn();
    const bool reverse = model->IsReverse();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(eye) + header->sectionSize(eye) / 2, 5));
    EXPECT_EQ(model->SortColumn(), sortColumn);
    EXPECT_EQ(model->IsReverse(), reverse);
    // A column dragged to the front lands behind it.
    const int name = Column("Name");
    header->moveSection(header->visualIndex(name), 0);
    EXPECT_EQ(header->visualIndex(eye), 0);
    EXPECT_EQ(header->visualIndex(name), 1);
}

// The rounds go through the window's own notifier on the session bus, here a private one where
// dunst serves: one notification when the players come, none while they stay, none for a flap
// within ten minutes; Join on it starts the game on that server.
TEST_F(WatchWindow, OneNotificationPerRiseAndJoinConnects) {
    tarnwick::test::DunstDaemon daemon;
    if (daemon.Missing()) {
        GTEST_SKIP() << daemon.Why().toStdString();
    }
    ASSERT_TRUE(daemon.Ready()) << daemon.Why().toStdString();
    // The window's notifier takes the session bus it finds at its first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.Address().toUtf8());
    OpenWith(3600);
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(DesktopNotifier::kService))) {
        GTEST_SKIP() << "this process met another session bus first (ctest runs each test alone)";
    }
    QSignalSpy shown(Frame().Notifier(), &DesktopNotifier::Shown);
    QSignalSpy joins(Frame().Notifier(), &DesktopNotifier::JoinRequested);
    Frame().Action(CommandId::WatchServer)->trigger();

    EXPECT_EQ(Round(), 1);
    QTest::qWait(300);
    EXPECT_TRUE(shown.isEmpty()) << "no players yet";
    EXPECT_EQ(listed_->GetPlayerCount(), 0);

    farm_.SetHumans(watched_, 3);
    EXPECT_EQ(Round(), 1);
    ASSERT_TRUE(shown.wait(DesktopNotifier::kServiceTimeoutMilliseconds + 2000));
    EXPECT_EQ(shown.takeFirst().at(0).value<DesktopNotifier::Route>(),
              DesktopNotifier::Route::Service);
    // The answer reached the listed record and its row.
    EXPECT_EQ(listed_->GetPlayerCount(), 3);

    // Join, as the person clicks it.
    tarnwick::test::Dunstctl(daemon.Address(), {QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(joins.wait(5000));
    const std::string arguments = game_->WaitForArguments();
    EXPECT_NE(arguments.find("127.0.0.1:" + std::to_string(farm_.PortOf(watched_))),
              std::string::npos)
        << arguments;
    const auto newest = tarnwick::test::Newest(daemon.Address());
    EXPECT_EQ(newest("summary"), QStringLiteral("Tarnwick: 3 players on Watched (q3dm17)"));

    // Staying true, then a flap (0, then 4) within ten minutes: nothing more.
    for (const int humans : {3, 0, 4}) {
        farm_.SetHumans(watched_, humans);
        EXPECT_EQ(Round(), 1);
        EXPECT_EQ(listed_->GetPlayerCount(), humans);
    }
    QTest::qWait(500);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(tarnwick::test::Dunstctl(daemon.Address(),
                                         {QStringLiteral("count"), QStringLiteral("history")})
                    .startsWith("1"));
}

// Answers reach the listed records on the interface thread only, while the interface reads
// those records all along (under ThreadSanitizer a write from the worker would be a race).
TEST_F(WatchWindow, RoundsWriteRecordsOnTheInterfaceThreadOnly) {
    std::vector<std::size_t> more;
    for (int i = 0; i < 8; ++i) {
        more.push_back(farm_.Add(tarnwick::test::EmptyLabServer(8, "More " + std::to_string(i))));
    }
    OpenWith(3600);
    std::vector<GameServer*> records{listed_};
    for (const std::size_t server : more) {
        records.push_back(AddServer(farm_.PortOf(server), {{"sv_hostname", "More"}}));
    }
    ShowServers();
    List()->selectAll();
    Frame().Action(CommandId::WatchServer)->trigger();

    int updates = 0;
    QObject::connect(
        &Watcher(), &ServerWatcher::ServerUpdated, &Watcher(), [&](GameServer* record) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            EXPECT_NE(std::find(records.begin(), records.end(), record), records.end());
            ++updates;
        });
    QTimer reader;
    std::size_t seen = 0;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        for (const GameServer* record : records) {
            seen += record->players.size() + record->info.Get("sv_hostname", "").size();
        }
    });
    reader.start(0);
    for (int round = 1; round <= 3; ++round) {
        for (std::size_t i = 0; i < farm_.Size(); ++i) {
            farm_.SetHumans(i, round);
        }
        EXPECT_EQ(Round(), static_cast<int>(records.size()));
        for (const GameServer* record : records) {
            EXPECT_EQ(record->GetPlayerCount(), round);
        }
    }
    EXPECT_EQ(updates, 3 * static_cast<int>(records.size()));
    EXPECT_GT(seen, 0u);
}

// A person's refresh and a modal window come first: the round waits for them to end.
TEST_F(WatchWindow, NoRoundWhileARefreshRunsOrAModalWindowIsOpen) {
    const std::size_t silent = farm_.Add(tarnwick::test::EmptyLabServer(8, "Silent"));
    farm_.SetBehaviour(silent, lab::Behaviour::Silent);
    OpenWith(3600);
    Frame().Action(CommandId::WatchServer)->trigger();
    AddServer(farm_.PortOf(silent), {{"sv_hostname", "Silent"}});
    ShowServers();

    QSignalSpy started(&Watcher(), &ServerWatcher::RoundStarted);
    int startedWhileBusy = -1;
    int requestsBefore = -1;
    ModalAnswers answers;
    QTimer::singleShot(300, [&] {
        EXPECT_TRUE(Document().IsBusy()) << "the refresh waits for its silent server";
        requestsBefore = farm_.RequestCount(watched_);
        Watcher().RunRound();
        QTimer::singleShot(1500, [&] {
            startedWhileBusy = static_cast<int>(started.size());
            EXPECT_EQ(farm_.RequestCount(watched_), requestsBefore) << "no watch query";
        });
    });
    Frame().Action(CommandId::RefreshVisible)->trigger();
    EXPECT_FALSE(Document().IsBusy());
    EXPECT_EQ(startedWhileBusy, 0);
    // Once the refresh is over the round goes.
    EXPECT_TRUE(started.size() > 0 || started.wait(ServerWatcher::kRetryMilliseconds + 2000));
    QSignalSpy ended(&Watcher(), &ServerWatcher::RoundEnded);
    EXPECT_TRUE(ended.wait(10000));

    started.clear();
    QDialog modal(&Frame());
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    Watcher().RunRound();
    QTest::qWait(ServerWatcher::kRetryMilliseconds + 500);
    EXPECT_TRUE(started.isEmpty());
    modal.close();
    EXPECT_TRUE(started.wait(ServerWatcher::kRetryMilliseconds + 2000));
}

// "WatchInterval" 0: no round at all; watching again starts one at once and stores the value.
TEST_F(WatchWindow, IntervalZeroStopsWatching) {
    OpenWith(0, true);
    QSignalSpy started(&Watcher(), &ServerWatcher::RoundStarted);
    Watcher().RunRound();
    QTest::qWait(1500);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(farm_.RequestCount(watched_), 0);

    Watcher().SetInterval(5);
    EXPECT_EQ(Watcher().Interval(), kMinWatchInterval) << "never more often than every 10 s";
    ASSERT_TRUE(started.wait(3000));
    QSignalSpy ended(&Watcher(), &ServerWatcher::RoundEnded);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(farm_.RequestCount(watched_), 1);

    Watcher().SetInterval(0);
    Close();
    QtSettingsStore store(SettingsFile(), nullptr);
    EXPECT_EQ(ReadWatchInterval(store), 0);
}

} // namespace
} // namespace tarnwick::ui::test
