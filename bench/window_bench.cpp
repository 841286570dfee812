// The main window's server list with the real document and widgets on the offscreen platform:
// filling it with 10,000 servers (the rows built from the records, sorted, laid out and
// painted), sorting those rows by a text and by a number column as a header click does, and
// how long the event loop stalls while a fast refresh of 5,000 servers in tarnwick-lab
// processes runs under the progress window (the largest gap between ticks of a 10 ms timer),
// and a live refresh of 5,000 lab servers (20 % silent, 30 +- 20 ms latency) in the list: how
// long after the engine's last send the last answering server's row is shown, and the event
// loop's largest stall (the worst gap of a 1 ms timer). Prints one line per figure with its
// target.
//
//   window_bench [--lab PATH]

#include "bench/lab_fleet.h"
#include "core/document/server_browser_doc.h"
#include "core/listfile/list_file.h"
#include "core/masters/create_master.h"
#include "core/servers/game_server.h"
#include "core/settings/settings_layout.h"
#include "platform/settings/qt_settings_store.h"
#include "ui/host/progress_dialog.h"
#include "ui/host/qt_ui_host.h"
#include "ui/views/server_list_view.h"
#include "ui/window/live_refresh_bar.h"
#include "ui/window/main_frame.h"
#include "ui/window/window_program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::bench {
namespace {

using ui::CMainFrame;
using ui::CommandId;
using ui::CServerBrowserView;
using ui::WindowProgram;
using ui::WindowProgramOptions;

constexpr int kListServers = 10000;
constexpr int kLabServers = 5000;
constexpr int kRuns = 7;

// A folder of its own for the settings file and the lists, removed afterwards.
class Workspace {
public:
    Workspace() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwick-window-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        dir_ = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The window program with Quake 3 installed and current, masters on a silent loopback port,
    // fast refresh on.
    std::unique_ptr<WindowProgram> Open(const std::string& name, bool live = false) {
        const std::filesystem::path folder = dir_ / name;
        std::filesystem::create_directories(folder / "data");
        // An empty list, so that the first start asks no master (whose silence it would report).
        SaveList(*CreateMaster(GAME_QUAKE3, nullptr, nullptr), folder / "data", nullptr);
        const std::string settingsFile = (folder / "settings.ini").string();
        {
            QtSettingsStore store(settingsFile, nullptr);
            for (const GameInfo& game : kGames) {
                const std::string key = GameSettingsKey(game.displayName);
                store.WriteString(key, kMasterHostValue, "127.0.0.1");
                store.WriteInt(key, kMasterPortValue, 9);
                store.WriteString(key, kMasterURLValue, "http://127.0.0.1:9/ipgetter/");
            }
            store.WriteInt(GameSettingsKey(GameInfoOf(GAME_QUAKE3).displayName), kIsInstalledValue,
                           1);
            WriteSetting(store, kCurrentGame, GAME_QUAKE3);
            WriteSetting(store, kFirstTimeSetup, 0);
            WriteSetting(store, kFastRefresh, 1);
            WriteSetting(store, kLiveRefresh, live ? 1 : 0);
            WriteSetting(store, kIsMaximised, 0);
            WriteSetting(store, kWindowWidth, 1280);
            WriteSetting(store, kWindowHeight, 800);
            store.Sync();
        }
        WindowProgramOptions options;
        options.dataFolder = folder / "data";
        options.settingsFile = settingsFile;
        options.secretService = false;
        options.searchPath = "";
        options.catchTerminationSignals = false;
        auto program = std::make_unique<WindowProgram>(options);
        program->Start();
        QApplication::processEvents();
        return program;
    }

private:
    std::filesystem::path dir_;
};

MasterServer& Master(WindowProgram& program) {
    return *program.Document().GetCurrentGame()->GetMasterServer();
}

// The rows take the document's visible servers, as after a refresh that changed the list.
void ShowServers(WindowProgram& program) {
    program.Document().ApplyFilter();
    program.Document().UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    QApplication::processEvents();
}

int ColumnTitled(CServerBrowserView& list, const QString& title) {
    for (int column = 0; column < list.Model()->columnCount(); ++column) {
        if (list.Model()->headerData(column, Qt::Horizontal).toString() == title) {
            return column;
        }
    }
    throw std::runtime_error("no column " + title.toStdString());
}

// Milliseconds of each run of work, followed by the painting it causes.
std::vector<double> Time(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        QApplication::processEvents();
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

void Print(const char* what, const std::vector<double>& runs, double target) {
    std::printf("%-44s median %7.1f ms  worst %7.1f ms  (target < %.0f ms, %d runs)\n", what,
                runs[runs.size() / 2], runs.back(), target, kRuns);
}

// Servers with replies of the shape real ones send: coloured names, maps, mods, players.
void FillRecords(MasterServer& master) {
    std::mt19937 random(7);
    const auto number = [&](unsigned below) { return std::to_string(random() % below); };
    for (int i = 0; i < kListServers; ++i) {
        GameServer* server =
            master.CreateServer("10." + std::to_string(i / 65536) + "." +
                                    std::to_string(i / 256 % 256) + "." + std::to_string(i % 256),
                                27960);
        std::string reply = "\xFF\xFF\xFF\xFFstatusResponse\n";
        std::string name = "^" + number(10) + "Server ";
        for (int letter = 0; letter < 14; ++letter) {
            name.push_back(static_cast<char>('a' + random() % 26));
        }
        reply += "\\sv_hostname\\" + name + "\\mapname\\q3dm" + number(19) + "\\gamename\\" +
                 (random() % 2 == 0 ? "baseq3" : "osp") + "\\g_gametype\\" + number(5) +
                 "\\sv_maxclients\\16\\g_needpass\\" + number(2) + "\\sv_punkbuster\\" + number(2) +
                 "\\protocol\\68\n";
        const int players = static_cast<int>(random() % 9);
        for (int player = 0; player < players; ++player) {
            reply += number(40) + " " + number(200) + " \"player" + std::to_string(player) + "\"\n";
        }
        server->FinishQueryWithReply(reply, 10 + static_cast<int>(random() % 390), -1);
    }
}

void FillAndSort(Workspace& workspace) {
    const std::unique_ptr<WindowProgram> program = workspace.Open("list");
    FillRecords(Master(*program));
    program->Document().ApplyFilter();
    CServerBrowserView& list = *program->Frame().GetServerListView();
    Print("fill the server list with 10,000 servers", Time([&] { list.FillList(); }), 100);
    if (list.Model()->RowCount() != kListServers) {
        std::printf("  (the list shows %d rows)\n", list.Model()->RowCount());
    }
    const int name = ColumnTitled(list, QStringLiteral("Name"));
    const int ping = ColumnTitled(list, QStringLiteral("Ping"));
    // Each click sorts all rows: the first by the new column, the next ones reversed again.
    Print("sort 10,000 rows by a text column (Name)",
          Time([&] { list.Model()->ClickColumn(name); }), 50);
    Print("sort 10,000 rows by a number column (Ping)",
          Time([&] { list.Model()->ClickColumn(ping); }), 50);
}

void EventLoopDuringRefresh(Workspace& workspace, const std::string& labProgram) {
    const LabFleet lab(labProgram, kLabServers, {"--game", "quake3", "--silent", "5"}, 17);
    const std::unique_ptr<WindowProgram> program = workspace.Open("refresh");
    for (const LabAddress& address : lab.Addresses()) {
        Master(*program).CreateServer(address.host, address.port);
    }
    ShowServers(*program);

    QElapsedTimer clock;
    qint64 last = -1;
    qint64 largestGap = 0;
    qint64 largestGapInProgress = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            largestGap = std::max(largestGap, now - last);
            if (program->Host().RunningProgress() != nullptr) {
                largestGapInProgress = std::max(largestGapInProgress, now - last);
            }
        }
        last = now;
        ++ticks;
    });
    clock.start();
    ticker.start();
    QTimer::singleShot(0, program->Frame().Action(CommandId::RefreshVisible), &QAction::trigger);
    // Until the refresh has ended and its rows are rewritten, and a little after.
    bool started = false;
    QObject::connect(&program->Host(), &ui::QtUiHost::ProgressShown, [&] { started = true; });
    while (!started || program->Document().IsBusy() ||
           program->Host().RunningProgress() != nullptr) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 ended = clock.nsecsElapsed();
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ticker.stop();

    int answered = 0;
    for (int row = 0; row < program->Frame().GetServerListView()->Model()->RowCount(); ++row) {
        answered +=
            program->Frame().GetServerListView()->ServerAt(row)->ping != GameServer::kNoReply ? 1
                                                                                              : 0;
    }
    std::printf("fast refresh of %d lab servers (5%% silent)     %7.2f s, %d answered\n",
                kLabServers, static_cast<double>(ended) / 1e9, answered);
    std::printf("largest gap between 10 ms timer ticks           %7.1f ms  (target < 50 ms, "
                "%d ticks)\n",
                static_cast<double>(largestGap) / 1e6, ticks);
    std::printf("  of which while the progress window was open   %7.1f ms\n",
                static_cast<double>(largestGapInProgress) / 1e6);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void LiveRefresh(Workspace& workspace, const std::string& labProgram) {
    constexpr int kLiveRuns = 3;
    const LabFleet lab(labProgram, kLabServers,
                       {"--game", "quake3", "--silent", "20", "--latency", "30", "--jitter", "20"},
                       23);
    std::vector<double> afterLastSend;
    std::vector<double> stalls;
    for (int run = 0; run < kLiveRuns; ++run) {
        const std::unique_ptr<WindowProgram> program =
            workspace.Open("live" + std::to_string(run), true);
        for (const LabAddress& address : lab.Addresses()) {
            Master(*program).CreateServer(address.host, address.port);
        }
        ShowServers(*program);
        auto* bar = program->Frame().findChild<ui::LiveRefreshBar*>();
        if (bar == nullptr) {
            throw std::runtime_error("the window has no live refresh bar");
        }

        QElapsedTimer clock;
        qint64 last = -1;
        qint64 largestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) {
                largestGap = std::max(largestGap, now - last);
            }
            last = now;
        });
        // When the rows of answering servers were last shown: after the batch's list update.
        qint64 lastLiveRow = 0;
        int batches = 0;
        QObject::connect(bar, &ui::LiveRefreshBar::Written, [&](const std::vector<GameServer*>& w) {
            ++batches;
            const bool answered = std::any_of(w.begin(), w.end(), [](const GameServer* server) {
                return server->LastOutcome() == QueryOutcome::Answered;
            });
            if (answered) {
                QTimer::singleShot(0, [&] { lastLiveRow = clock.nsecsElapsed(); });
            }
        });
        std::optional<RefreshResult> result;
        QObject::connect(bar, &ui::LiveRefreshBar::Ended,
                         [&](const RefreshResult& ended) { result = ended; });
        clock.start();
        ticker.start();
        program->Frame().Action(CommandId::RefreshVisible)->trigger();
        while (!result) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const qint64 ended = clock.nsecsElapsed();
        QApplication::processEvents();
        ticker.stop();
        // The engine starts as the command runs, so its last sends are about this far in: the
        // last first request, and the last of all (a resend to a silent server).
        const double lastSend =
            std::chrono::duration<double, std::milli>(result->engine.firstSending).count();
        const double lastResend =
            std::chrono::duration<double, std::milli>(result->engine.sending).count();
        const double shown = static_cast<double>(lastLiveRow) / 1e6;
        afterLastSend.push_back(shown - lastSend);
        stalls.push_back(static_cast<double>(largestGap) / 1e6);
        std::printf("  live run %d: last first request %6.0f ms, last resend %6.0f ms, last live "
                    "row %6.0f ms, end %6.0f ms, %d answered, %d batches, largest stall %5.1f "
                    "ms\n",
                    run + 1, lastSend, lastResend, shown, static_cast<double>(ended) / 1e6,
                    result->answered, batches, stalls.back());
    }
    std::printf("live refresh of %d lab servers (20%% silent): last live row after the last "
                "first request, median %6.0f ms  (target < 1300 ms, %d runs)\n",
                kLabServers, Median(afterLastSend), kLiveRuns);
    std::printf("largest stall of a 1 ms timer during the live refresh, median %5.1f ms  "
                "(target < 50 ms)\n",
                Median(stalls));
}

} // namespace
} // namespace tarnwick::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::string labProgram = TARNWICK_LAB_EXE;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--lab") {
            labProgram = argv[i + 1];
        }
    }
    QApplication app(argc, argv);
    try {
        tarnwick::bench::Workspace workspace;
        tarnwick::bench::FillAndSort(workspace);
        tarnwick::bench::EventLoopDuringRefresh(workspace, labProgram);
        tarnwick::bench::LiveRefresh(workspace, labProgram);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
