// Takes a picture of every dialog and of a sample list, for the documentation:
//   scripts/screenshots.sh   (runs this under Xvfb and writes docs/screenshots/)
#include "core/country/country_lookup.h"
#include "core/document/progress_job.h"
#include "core/document/server_browser_doc.h"
#include "core/document/ui_host.h"
#include "core/games/game_definition.h"
#include "core/masters/create_master.h"
#include "core/secrets/rcon_password_store.h"
#include "core/settings/memory_settings_store.h"
#include "lab/server_farm.h"
#include "tests/ui/sample_server.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/add_server_dialog.h"
#include "ui/dialogs/configure_games_dialog.h"
#include "ui/dialogs/customise_filter_dialog.h"
#include "ui/dialogs/editable_tree.h"
#include "ui/dialogs/favourites_dialog.h"
#include "ui/dialogs/find_server_dialog.h"
#include "ui/dialogs/game_config_page.h"
#include "ui/dialogs/game_config_popup.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/dialogs/select_columns_dialog.h"
#include "ui/dialogs/server_details_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/host/progress_dialog.h"
#include "ui/icons/app_icon.h"
#include "ui/icons/flag_pictures.h"
#include "ui/icons/list_icons.h"
#include "ui/lists/row_shading.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/rcon/rcon_console.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <thread>

namespace tarnwick::ui {
namespace {

// Set once by main, which also creates the directory, before any picture is taken. Save and
// Pictures build their file paths from it.
QString folder;

// Shows the widget, lets it settle and writes it to the folder as name.png, then prints the path
// for the calling script. A failure goes to stderr and the run carries on with the next picture.
// The widget is still shown on return, so it is up to the caller to close or destroy it.
void Save(QWidget* widget, const QString& name) {
    widget->show();
    // Runs the event loop until the window system has put the window on screen; before that, its
    // layout and size may not be final.
    if (!QTest::qWaitForWindowExposed(widget)) {
        std::fprintf(stderr, "%s was not shown\n", qPrintable(name));
    }
    // Gives events posted while showing, such as late layouts and repaints, time to be handled
    // before the picture is taken.
    QTest::qWait(100);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    // grab() has the widget paint itself and its children into a pixmap, so neither the window
    // frame nor another window lying over it appears.
    if (!widget->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    std::printf("%s\n", qPrintable(file));
}

std::vector<std::unique_ptr<GameDefinition>> Games() {
    std::vector<std::unique_ptr<GameDefinition>> games;
    // The order matters: Dialogs takes index 3 of this list, and page 3 of the configuration
    // dialog, to be Quake 3. A game inserted before it shifts both.
    for (const GameId id :
         {GAME_QUAKE4, GAME_DOOM3, GAME_PREY, GAME_QUAKE3, GAME_ET, GAME_ETQW, GAME_WARSOW}) {
        games.push_back(
            std::make_unique<GameDefinition>(id, CreateMaster(id, nullptr, nullptr), ""));
    }
    return games;
}

void SampleList() {
    SortedListModel model;
    model.SetColumns({{QStringLiteral("Nationality"), SortKind::Text, CellIcon::CountryFlag},
                      {QStringLiteral("Passworded"), SortKind::WholeNumber, CellIcon::Padlock},
                      {QStringLiteral("Punkbuster"), SortKind::WholeNumber, CellIcon::PunkBuster},
                      {QStringLiteral("Name"), SortKind::Text},
                      {QStringLiteral("Map"), SortKind::Text},
                      {QStringLiteral("Players"), SortKind::WholeNumber},
                      {QStringLiteral("Ping"), SortKind::WholeNumber}});
    const FlagPictures flags;
    model.SetFlagPictures(&flags);
    // Columns count from 0, so 6 is Ping. It is sorted as a whole number; as text, "121" would
    // come before "38".
    model.SetSortColumn(6);
    // Cells follow the column order above. The rows include awkward content on purpose: markup and
    // %1 that should appear as typed, a lone E9 byte (e acute in Latin-1, not valid UTF-8 here),
    // an empty country and a four-digit ping.
    model.SetRows({{{"de", "0", "1", "Frag Fest", "q3dm17", "12/16", "38"}},
                   {{"se", "1", "0", "Clan [*] practice", "q3tourney2", "2/4", "52"}},
                   {{"us", "0", "0", "<b>not bold</b> %1", "q3dm6", "0/12", "121"}},
                   {{"fr", "0", "1", "caf\xE9 du rail", "q3dm13", "7/10", "44"}},
                   {{"gb", "1", "1", "Late night CTF", "q3ctf4", "16/16", "61"}},
                   {{"", "0", "0", "No country", "q3dm1", "1/8", "9999"}}});
    RowShading shading(true);
    // Declared last and so destroyed first, while the model and the shading it was given by
    // pointer still exist.
    SortedTableView view;
    view.SetListModel(&model);
    view.SetRowShading(&shading);
    // The widths add up to 580, which leaves 40 of the 620 pixels set below for the frame and a
    // scroll bar.
    view.SetColumnWidths({70, 70, 70, 170, 90, 60, 50});
    view.selectRow(1);
    view.resize(620, 190);
    Save(&view, QStringLiteral("sorted_list"));
}

// The application icon at the usual sizes, and the two list pictures as drawn and enlarged.
void Pictures() {
    QPixmap sheet(420, 140);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 8;
    for (const int size : {16, 24, 32, 48, 128}) {
        // Each icon stands on the same base line, y = 136, so the 128 pixel one starts at y = 8.
        // With 8 pixels between them, x runs 8, 32, 64, 104, 160 and ends at 296.
        painter.drawPixmap(x, 136 - size, ApplicationIcon().pixmap(size, size));
        x += size + 8;
    }
    const QPixmap padlock = PadlockPixmap();
    const QPixmap punkBuster = PunkBusterPixmap();
    painter.drawPixmap(x, 8, padlock);
    painter.drawPixmap(x, 28, punkBuster);
    // With x at 296 the enlargements cover 316 to 376, inside the 420 pixel sheet. They run from y
    // = 8 to 68 and from 76 to 136, ending level with the icons.
    painter.drawPixmap(x + 20, 8, padlock.scaled(60, 60));
    painter.drawPixmap(x + 20, 76, punkBuster.scaled(60, 60));
    // The painter has to let go of the sheet before the sheet is saved.
    painter.end();
    const QString file = QDir(folder).filePath(QStringLiteral("icons.png"));
    sheet.save(file);
    std::printf("%s\n", qPrintable(file));
}

// Pictures the dialogs that need no document. Each dialog has its own block, so it is gone before
// the next one opens. The games outlive them all, and what is set on Quake 3 here is there for
// every block that follows.
void Dialogs() {
    auto games = Games();
    GameDefinition& quake3 = *games[3];
    quake3.SetInstalled(true);
    // This is a copy: the entries set on it reach the game only through SetInstallations below.
    Installations installations = quake3.GetInstallations();
    // The key 68 is also the protocol of the first server made below; 43 and 71 have no entry of
    // their own.
    installations.Set("68", {"quake3.x86_64", "/opt/quake3/", "+set com_hunkmegs 128"});
    installations.Set("<default>", {"quake3", "/usr/games/quake3/", ""});
    quake3.SetInstallations(installations);
    for (const char* version : {"68", "43", "71"}) {
        // Static, so the value survives from one pass to the next: the three servers share an
        // address but get ports 27960, 27961 and 27962.
        static int port = 27960;
        quake3.GetMasterServer()->CreateServer("10.0.0.1", port++)->info.SetAt("protocol", version);
    }

    {
        CSelectColumnsDlg dialog(quake3.GetColumns());
        // Selects the second available column, so that the picture shows a selection and an
        // enabled ">>" button.
        dialog.findChild<QListWidget*>(QStringLiteral("available"))->setCurrentRow(1);
        Save(&dialog, QStringLiteral("select_columns"));
    }
    {
        CCustomiseFilterDlg dialog(quake3.GetFilterLevels());
        // Goes down to the third level of the tree. Qt returns null for an item that does not
        // exist, so the filter levels must be at least this deep.
        QTreeWidgetItem* level = dialog.Tree()->topLevelItem(0)->child(0)->child(0);
        dialog.Tree()->SelectItem(level);
        Save(&dialog, QStringLiteral("customise_filter"));
    }
    {
        // The dialog takes plain pointers; ownership stays with games, which outlives it.
        std::vector<GameDefinition*> pointers;
        for (const auto& game : games) {
            pointers.push_back(game.get());
        }
        MemorySettingsStore store;
        CConfigureGamesDlg dialog(pointers, store);
        dialog.ShowGame(GAME_QUAKE3);
        Save(&dialog, QStringLiteral("configure_games"));
        // Pages follow the order of the pointers passed in, so index 3 is Quake 3 again.
        CGameConfigPage* page = dialog.Pages()[3];
        // This has to leave a popup open without blocking, since Save uses the result of OpenPopup
        // straight away.
        page->AddInstallation();
        Save(page->OpenPopup(), QStringLiteral("game_config_popup"));
        // Closes the popup before the dialog beneath it is changed and pictured a second time.
        page->OpenPopup()->reject();
        // A master field that names no master, as it is being typed.
        page->MasterField()->setText(QStringLiteral("master.example.org:279500"));
        Save(&dialog, QStringLiteral("configure_games_master"));
    }
    {
        SettingsValues values;
        values.minimiseToSysTray = true;
        values.fastRefresh = false;
        values.queryServerCount = 12;
        CSettingsDlg dialog(values);
        Save(&dialog, QStringLiteral("settings"));
    }
    {
        // The server name holds a Quake colour code, HTML tags and a QString::arg place marker,
        // each of which could be taken for formatting on its way to the label.
        CPasswordDlg dialog("203.0.113.7", 27960, "^1Late <b>night</b> CTF %1", "secret");
        Save(&dialog, QStringLiteral("password"));
    }
    {
        CFavouritesDlg dialog({"clan", "LAN party", "friends"});
        Save(&dialog, QStringLiteral("favourites"));
    }
    {
        CFindServerDlg dialog;
        // Asks for a line edit without naming it, so this relies on the search field being the
        // first one found.
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("clan"));
        Save(&dialog, QStringLiteral("find_server"));
    }
    {
        CAboutDlg dialog;
        Save(&dialog, QStringLiteral("about"));
    }
}

// The document's dialogs need a document; this one has a few servers made up on the spot and
// reaches no network.
class SilentHost : public UiHost {
public:
    // Messages are dropped and questions get a fixed answer, because a modal box would wait for a
    // click that never comes in an unattended run.
    void ShowMessage(const std::string&, const std::string&, MessageKind) override {}
    bool AskYesNo(const std::string&) override { return false; }
    SaveFailureChoice AskAfterFailedSave(const std::string&) override {
        return SaveFailureChoice::Discard;
    }
    void ShowStatus(const std::string&) override {}
    // The job must be finished when this returns. Waiting blocks the calling thread and handles no
    // events meanwhile.
    void RunProgress(ProgressJob& job) override { job.Wait(); }
    void PostConfigureGames() override {}
};

void DocumentDialogs() {
    // The order of these declarations counts: whatever the document is given comes before it and
    // so outlives it, and the temporary folder is removed last of all.
    QTemporaryDir data;
    MemorySettingsStore settings;
    CountryLookup countries;
    SilentHost host;
    DocumentServices services{settings, countries, host};
    // Must be set before the document is constructed from the services; it points the document at
    // the temporary folder instead of a user's own data.
    services.dataFolder = data.path().toStdString();
    CServerBrowserDoc document(services);
    // Has to come first: the current game it opens is dereferenced on the next line.
    document.OpenSingleGame(GAME_QUAKE3);
    MasterServer& master = *document.GetCurrentGame()->GetMasterServer();

    GameServer& server = *master.CreateServer("203.0.113.7", 27960);
    // The values are kept consistent by hand: "5 / 16" matches the five players listed and
    // sv_maxclients. The last argument is the server's own ping, separate from the players' pings.
    test::FillAsQueried(server,
                        {{"sv_hostname", "Late <b>night</b> CTF %1"},
                         {"gamename", "osp"},
                         {"g_gametype", "4"},
                         {"mapname", "q3ctf4"},
                         {"sv_maxclients", "16"},
                         {"players", "5 / 16"},
                         {"sv_punkbuster", "1"},
                         {"g_needpass", "1"},
                         {"protocol", "68"},
                         {"version", "ioq3 1.36_GIT linux-x86_64"},
                         {"capturelimit", "8"},
                         {"timelimit", "20"}},
                        {{"Anarki", "24", "38"},
                         {"Sarge", "17", "45"},
                         {"Klesk", "9", "61"},
                         {"Hunter", "3", "52"},
                         {"Visor", "-1", "120"}},
                        38);
    server.password = "secret";
    GameServer* members[] = {&server};
    document.AddToFavourites(members, "clan");
    document.AddToFavourites(members, "LAN party");

    {
        CAddServerDlg dialog(document);
        dialog.HostField()->setText(QStringLiteral("quake.example.org:27961"));
        Save(&dialog, QStringLiteral("add_server"));
    }
    {
        CServerDetailsDlg dialog(document, server);
        Save(&dialog, QStringLiteral("server_details"));
    }
}

// The progress window part way through a refresh of 5,000 servers.
void Progress() {
    // The worker reports 1830 of 5000 servers, about 37 per cent, and then idles until cancelled,
    // so the window stays at the same point however long the picture takes.
    ProgressJob job("", 5000, [](RefreshProgress& progress) {
        progress.queried.store(1830);
        while (!progress.cancel.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    job.Start();
    {
        // The inner block destroys the dialog before the job it refers to is cancelled and goes
        // away.
        CProgressDlg dialog(job);
        QTest::qWait(150);
        Save(&dialog, QStringLiteral("progress"));
    }
    // Cancel must come before Wait: the worker leaves its loop only when cancelled, so waiting
    // first would never end.
    job.Cancel();
    job.Wait();
}

// A remote console after a few commands to a lab server.
void RemoteConsole() {
    lab::SimServer simulated = lab::GenerateServer(lab::LabGame::Quake3, 7, 1);
    // Set before the server joins the farm. The same password is kept for the console below, so
    // that its commands are accepted.
    simulated.rconPassword = "demo";
    lab::ServerFarm farm;
    const std::size_t index = farm.Add(simulated);
    farm.Start();
    // The port is asked for once the farm has been started.
    const RconServer server{GAME_QUAKE3, "127.0.0.1", farm.PortOf(index), "DE | Team DM | Pro"};
    SessionRconPasswords passwords;
    passwords.Keep(GAME_QUAKE3, server.AddressKey(), "demo");
    CRconConsole console(server, passwords);
    // The console is a local variable; with this attribute set, closing it would make Qt delete an
    // object that is not on the heap.
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    console.show();
    // Runs the event loop until the console has a session, for five seconds at most. After a
    // timeout the run goes on, with a note on stderr.
    if (!QTest::qWaitFor([&] { return console.Session() != nullptr; }, 5000)) {
        std::fprintf(stderr, "the console did not find its server\n");
    }
    auto* command = console.findChild<QLineEdit*>(QStringLiteral("command"));
    for (const char* typed : {"status", "say Server restarts in 5 minutes", "banner"}) {
        // Send is held for a second after each command.
        static_cast<void>(QTest::qWaitFor(
            [&] { return console.findChild<QPushButton*>("send")->isEnabled(); }, 3000));
        // A new spy for each command, connected before it is sent, so that wait() below counts
        // only a reply to this command.
        QSignalSpy shown(&console, &CRconConsole::ReplyShown);
        command->setText(QString::fromUtf8(typed));
        console.SendCommand();
        if (!shown.wait(5000)) {
            std::fprintf(stderr, "no reply to %s\n", typed);
        }
    }
    // Typed but not sent, so the picture shows the command line in use.
    command->setText(QStringLiteral("kick all"));
    Save(&console, QStringLiteral("remote_console"));
}

} // namespace
} // namespace tarnwick::ui

int main(int argc, char** argv) {
    // Must exist before any pixmap or widget is made, which includes the icon on the next line.
    QApplication app(argc, argv);
    QApplication::setWindowIcon(tarnwick::ui::ApplicationIcon());
    tarnwick::ui::folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates missing parent folders too and accepts an existing one. Saving a picture does not
    // create folders, so this comes before the first of them.
    QDir().mkpath(tarnwick::ui::folder);
    tarnwick::ui::Pictures();
    tarnwick::ui::SampleList();
    tarnwick::ui::Dialogs();
    tarnwick::ui::DocumentDialogs();
    tarnwick::ui::Progress();
    tarnwick::ui::RemoteConsole();
    return 0;
}
