// Server Details over a document whose current game is Quake 3: the values and lists of a
// record, plain text throughout, the password and PunkBuster texts, resizing, Refresh against
// the lab with the progress over the dialog, Connect, and Close.

#include "tests/support/document_support.h"
#include "tests/support/recording_game.h"
#include "tests/ui/dialog_support.h"
#include "tests/ui/qt_test_host.h"
#include "tests/ui/sample_server.h"
#include "ui/dialogs/server_details_dialog.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/widgets/history_chart.h"

#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using lab::Behaviour;
using tarnwick::test::DocumentBench;
using tarnwick::test::Quake3Lab;
using test::Button;
using test::Click;
using test::QtTestHost;

// The tags would change the look of anything that renders rich text, and %1 and %n would be eaten
// by a text built with QString::arg or a printf-style format. The tests compare it whole, so a
// view that interprets any part of it fails.
const std::string kHostile = "<b>bold</b><img src=\"x\"> %1 %n";

// Reads the cells through the model in its current row order, so one comparison with a literal
// list checks both the contents and the sorting.
std::vector<std::string> Column(const SortedListModel& model, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < model.RowCount(); ++row) {
        cells.push_back(model.Cell(row, column));
    }
    return cells;
}

// Each test gets a fresh bench, host and document. The document is made on the first call of
// Doc(), which leaves a test room to change bench_.settings beforehand; Master() and
// SampleServer() both go through Doc() and so count as such a call.
class ServerDetailsDialogTest : public ::testing::Test {
protected:
    ServerDetailsDialogTest() {
        // The host and the setting are on the bench before Doc() makes the document from it.
        bench_.ui = &host_;
        bench_.settings.WriteInt("Settings", "FastRefresh", 0);
    }

    // Makes the document and opens Quake 3 once, then returns the same one. The check is an EXPECT
    // because gtest's ASSERT macros return without a value and do not compile in a function that
    // returns a reference.
    CServerBrowserDoc& Doc() {
        if (!doc_) {
            doc_ = bench_.Make();
            EXPECT_TRUE(doc_->OpenSingleGame(GAME_QUAKE3));
        }
        return *doc_;
    }
    MasterServer& Master() { return *Doc().GetCurrentGame()->GetMasterServer(); }

    // A queried Quake 3 server as the list holds it, named with markup.
    GameServer& SampleServer() {
        GameServer& server = *Master().CreateServer("10.0.0.5", 27960);
        // The markup stands in for the server's name and for a player's name, and the version
        // holds a tag too, so labels, title and both lists are put to the test. The closing 48 is
        // the ping that the dialog is expected to show.
        test::FillAsQueried(server,
                            {{"sv_hostname", kHostile},
                             {"gamename", "osp"},
                             {"g_gametype", "4"},
                             {"mapname", "q3ctf4"},
                             {"players", "3 / 16"},
                             {"sv_punkbuster", "1"},
                             {"g_needpass", "1"},
                             {"version", "ioq3 1.36 <i>linux</i>"},
                             {"protocol", "68"}},
                            {{"Zed", "4", "48"}, {"anna", "12", "61"}, {kHostile, "-1", "999"}},
                            48);
        return server;
    }

    // Members are destroyed in reverse order, so the document goes first, while the bench it was
    // made from and the host that bench_.ui points to still exist. Keep doc_ last.
    DocumentBench bench_;
    QtTestHost host_;
    std::unique_ptr<CServerBrowserDoc> doc_;
};

TEST_F(ServerDetailsDialogTest, ShowsTheRecordAsPlainTextInSortedLists) {
    GameServer& server = SampleServer();
    CServerDetailsDlg dialog(Doc(), server);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("Server Details: " + kHostile));
    EXPECT_EQ(dialog.AddressField()->text(), QStringLiteral("10.0.0.5:27960"));
    EXPECT_TRUE(dialog.AddressField()->isReadOnly());

    // The raw "1" of sv_punkbuster and g_needpass has to come out as "Yes". The game type is
    // compared with the record's own GetGameType() instead of a literal, so the wording for "4" is
    // not fixed here.
    const std::vector<std::pair<QString, std::string>> values{
        {QStringLiteral("Name:"), kHostile},
        {QStringLiteral("Mod:"), "osp"},
        {QStringLiteral("Gametype:"), server.GetGameType()},
        {QStringLiteral("Map:"), "q3ctf4"},
        {QStringLiteral("Players:"), "3 / 16"},
        {QStringLiteral("Punkbuster:"), "Yes"},
        {QStringLiteral("Passworded:"), "Yes"},
        {QStringLiteral("Ping:"), "48"}};
    for (const auto& [caption, text] : values) {
        EXPECT_EQ(dialog.ValueText(caption).toStdString(), text) << caption.toStdString();
    }
    // A QLabel starts as Qt::AutoText, which would guess rich text from the tags. Labels showing
    // the name therefore need the plain format set explicitly.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == QString::fromStdString(kHostile)) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }

    // Both lists start sorted by their first column, ascending (reverse on).
    const SortedListModel& info = *dialog.InfoModel();
    EXPECT_EQ(info.Columns().size(), 2u);
    EXPECT_EQ(info.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Key"));
    EXPECT_EQ(info.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    // Twelve rows come from the nine pairs of SampleServer() plus nationality, ping and server,
    // which are not among those pairs. The order is by bytes: "g_gametype" precedes "gamename"
    // because '_' (0x5F) is below 'a' (0x61).
    EXPECT_EQ(Column(info, 0),
              (std::vector<std::string>{"g_gametype", "g_needpass", "gamename", "mapname",
                                        "nationality", "ping", "players", "protocol", "server",
                                        "sv_hostname", "sv_punkbuster", "version"}));
    // Row 9, counted from 0 in the order above, is sv_hostname; its value has to be the unaltered
    // text.
    EXPECT_EQ(info.Cell(9, 1), kHostile);
    EXPECT_EQ(info.SortColumn(), 0);
    EXPECT_TRUE(info.IsReverse());

    const SortedListModel& players = *dialog.PlayerModel();
    std::vector<QString> titles;
    for (int column = 0; column < players.columnCount(); ++column) {
        titles.push_back(players.headerData(column, Qt::Horizontal).toString());
    }
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Name"), QStringLiteral("Score"),
                                            QStringLiteral("Ping")}));
    // Byte order again: '<' is 0x3C, 'Z' is 0x5A and 'a' is 0x61, so the capital comes before the
    // small letter.
    EXPECT_EQ(Column(players, 0), (std::vector<std::string>{kHostile, "Zed", "anna"}));
    // Rows move as a whole when sorted: -1 belongs to the markup name, 4 to Zed and 12 to anna.
    EXPECT_EQ(Column(players, 1), (std::vector<std::string>{"-1", "4", "12"}));
    // A header click sorts the other way round.
    dialog.PlayerList()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(Column(players, 0), (std::vector<std::string>{"anna", "Zed", kHostile}));

    EXPECT_EQ(dialog.InfoList()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(dialog.PlayerList()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(dialog.InfoList()->horizontalHeader()->sectionsMovable());
}

// The servers here are never queried; they hold just the keys a case sets. This separates the two
// derived texts from the rest of a record and also covers what the dialog shows when nearly
// everything is absent.
TEST_F(ServerDetailsDialogTest, PasswordAndPunkBusterTexts) {
    struct Case {
        const char* needPass; // nullptr: not sent
        std::string password;
        const char* punkBuster;
        QString passworded;
        QString punkBusterText;
    };
    // A stored password changes the text when the server asks for one: "1" with "s3cret" gives
    // "Yes (Stored)", while "0" with the same password stays "No". For PunkBuster a 2 counts as
    // yes just like a 1, and an absent key reads like a 0.
    const std::vector<Case> cases{
        {"1", "", "1", QStringLiteral("Yes"), QStringLiteral("Yes")},
        {"1", "s3cret", "0", QStringLiteral("Yes (Stored)"), QStringLiteral("No")},
        {"0", "s3cret", "2", QStringLiteral("No"), QStringLiteral("Yes")},
        {"yes", "", "abc", QStringLiteral("No"), QStringLiteral("No")}, // not integers: 0
        {nullptr, "s3cret", nullptr, QStringLiteral("No"), QStringLiteral("No")},
    };
    int port = 27960;
    for (const Case& c : cases) {
        // Each case takes the next port, 27960 to 27964, so it gets a server of its own with no
        // keys left from the case before. Since port has already moved on, the title check below
        // uses port - 1.
        GameServer& server = *Master().CreateServer("10.0.0.6", static_cast<std::uint16_t>(port++));
        if (c.needPass != nullptr) {
            server.info.SetAt("g_needpass", c.needPass);
        }
        if (c.punkBuster != nullptr) {
            server.info.SetAt("sv_punkbuster", c.punkBuster);
        }
        server.password = c.password;
        CServerDetailsDlg dialog(Doc(), server);
        EXPECT_EQ(dialog.ValueText(QStringLiteral("Passworded:")), c.passworded);
        EXPECT_EQ(dialog.ValueText(QStringLiteral("Punkbuster:")), c.punkBusterText);
        // A server never queried: empty texts, ping 9999, empty lists.
        EXPECT_EQ(dialog.ValueText(QStringLiteral("Name:")), QString());
        EXPECT_EQ(dialog.ValueText(QStringLiteral("Ping:")), QStringLiteral("9999"));
        EXPECT_EQ(dialog.PlayerModel()->RowCount(), 0);
        // Without a name the title names the address.
        EXPECT_EQ(dialog.windowTitle(),
                  QStringLiteral("Server Details: 10.0.0.6:") + QString::number(port - 1));
    }
}

TEST_F(ServerDetailsDialogTest, TheListsGrowWithTheDialogWhichIsNeverBelow400By300) {
    CServerDetailsDlg dialog(Doc(), SampleServer());
    dialog.show();
    // Positions and column widths are final once the window is exposed and the pending layout
    // events have run; measuring earlier would compare with provisional sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    // A widget's own geometry is relative to its parent. Mapping its corner to the dialog makes
    // rectangles comparable whatever containers lie between.
    const auto place = [&](const QWidget* widget) {
        return QRect(widget->mapTo(&dialog, QPoint()), widget->size());
    };
    // The columns share the lists' first width (the value column also takes what the scroll
    // bar does not need).
    const QRect info = place(dialog.InfoList());
    const QRect players = place(dialog.PlayerList());
    EXPECT_GE(dialog.InfoList()->columnWidth(1), dialog.InfoList()->columnWidth(0));
    // Two equal columns should fill the list, and three in the player list. The 30 pixels of
    // tolerance leave room for the frame, the scroll bar and rounding.
    EXPECT_NEAR(dialog.InfoList()->columnWidth(0) * 2, info.width(), 30);
    EXPECT_NEAR(dialog.PlayerList()->columnWidth(0) * 3, players.width(), 30);
    const auto at = [&](const QString& button) {
        return Button(&dialog, button)->mapTo(&dialog, QPoint());
    };
    const QPoint close = at(QStringLiteral("Close"));
    const QPoint refresh = at(QStringLiteral("Refresh"));
    const QPoint connectButton = at(QStringLiteral("Connect"));
    const int valueWidth = dialog.InfoList()->columnWidth(1);

    // The settings list grows both ways and its value column with it; the player list only
    // downwards; Close keeps to the corner, Refresh and Connect to the bottom.
    dialog.resize(dialog.size() + QSize(200, 150));
    QCoreApplication::processEvents();
    // With adjusted(0, 0, 200, 150) the top left corner stays and the list gains 200 by 150.
    EXPECT_EQ(place(dialog.InfoList()), info.adjusted(0, 0, 200, 150));
    // Here the left and right edges both move by 200, so the width stays the same, while the
    // bottom edge alone moves by 150 and makes the list taller.
    EXPECT_EQ(place(dialog.PlayerList()), players.adjusted(200, 0, 200, 150));
    EXPECT_EQ(dialog.InfoList()->columnWidth(1), valueWidth + 200);
    EXPECT_EQ(at(QStringLiteral("Close")), close + QPoint(200, 150));
    EXPECT_EQ(at(QStringLiteral("Refresh")), refresh + QPoint(0, 150));
    EXPECT_EQ(at(QStringLiteral("Connect")), connectButton + QPoint(0, 150));

    EXPECT_EQ(dialog.minimumSize(), QSize(400, 300));
    // The layout fits into that size, so the dialog can really be made that small.
    const QSize fits = dialog.layout()->minimumSize();
    EXPECT_LE(fits.width(), 400);
    EXPECT_LE(fits.height(), 300);
    // Qt holds a resize to the minimum size, so asking for 200 by 100 ends at 400 by 300.
    dialog.resize(200, 100);
    EXPECT_EQ(dialog.size(), QSize(400, 300));
}

TEST_F(ServerDetailsDialogTest, RefreshQueriesTheServerWithTheProgressOverTheDialog) {
    Quake3Lab lab({Behaviour::Normal});
    GameServer& server = *Master().CreateServer("127.0.0.1", lab.PortOf(0));
    CServerDetailsDlg dialog(Doc(), server);
    dialog.open();
    EXPECT_EQ(dialog.ValueText(QStringLiteral("Ping:")), QStringLiteral("9999"));
    // The spy counts emissions from its creation on, so it has to exist before the click.
    QSignalSpy refreshed(&dialog, &CServerDetailsDlg::Refreshed);

    // The checks follow directly without waiting, so the query must be complete and the dialog
    // refilled by the time the click returns.
    Click(&dialog, QStringLiteral("Refresh"));
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(host_.progress.size(), 1u);
    EXPECT_EQ(host_.progress[0].over, &dialog);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(lab.farm.RequestCount(0), 1);
    // Below kNoReply means the lab's answer arrived. The measured ping differs from run to run, so
    // the shown values are compared with the record, not with literals.
    EXPECT_LT(server.ping, GameServer::kNoReply);
    EXPECT_EQ(dialog.ValueText(QStringLiteral("Ping:")), QString::number(server.ping));
    EXPECT_EQ(dialog.ValueText(QStringLiteral("Name:")).toStdString(), server.GetName());
    EXPECT_EQ(dialog.InfoModel()->RowCount(), server.info.GetCount());
    EXPECT_EQ(dialog.PlayerModel()->RowCount(), server.GetPlayerCount());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Server Details: " + server.GetName());
    EXPECT_TRUE(dialog.isVisible());
}

// Each Refresh adds a point to the server's history, which the History page charts.
TEST_F(ServerDetailsDialogTest, TheHistoryPageChartsEachRefresh) {
    Quake3Lab lab({Behaviour::Normal});
    GameServer& server = *Master().CreateServer("127.0.0.1", lab.PortOf(0));
    CServerDetailsDlg dialog(Doc(), server);
    dialog.open();
    ASSERT_EQ(dialog.Pages()->count(), 2);
    EXPECT_EQ(dialog.Pages()->tabText(0), QStringLiteral("&Details"));
    EXPECT_EQ(dialog.Pages()->tabText(1), QStringLiteral("&History"));
    // A server that has not been refreshed yet has no points, so the two counted below come from
    // the two clicks.
    EXPECT_TRUE(dialog.History()->Points().empty());
    Click(&dialog, QStringLiteral("Refresh"));
    Click(&dialog, QStringLiteral("Refresh"));
    const std::vector<PingPoint>& points = dialog.History()->Points();
    ASSERT_EQ(points.size(), 2u);
    // New points go to the end: the last one carries the ping and map that the second refresh left
    // in the record.
    EXPECT_EQ(points.back().ping, server.ping);
    EXPECT_EQ(points.back().map, server.GetMap());
    // The chart must hold the same points as the document's own history, which is looked up by the
    // server's address key.
    EXPECT_EQ(points, Doc().GetPingHistory().Of(server.GetAddressKey()));
    // A tab widget hides the pages that are not current, so the chart becomes visible after the
    // switch.
    dialog.Pages()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.History()->isVisible());
}

TEST_F(ServerDetailsDialogTest, ConnectStartsTheGameAndLeavesTheDialogOpen) {
    // Set on purpose: even with this option on, the details dialog has to stay open after Connect.
    bench_.settings.WriteInt("Settings", "CloseOnConnect", 1);
    tarnwick::test::RecordingGame game(bench_.settings);
    GameServer& server = SampleServer();
    // Replaces the sample's "osp". With "baseq3" the expected command line is just +connect and
    // the address, one argument to a line.
    server.info.SetAt("gamename", "baseq3");
    CServerDetailsDlg dialog(Doc(), server);
    dialog.open();
    Click(&dialog, QStringLiteral("Connect"));
    EXPECT_EQ(game.WaitForArguments(), "+connect\n10.0.0.5:27960\n");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(host_.messages.empty());

    Click(&dialog, QStringLiteral("Close"));
    EXPECT_FALSE(dialog.isVisible());
    // Close ends the dialog as accepted, not rejected. As the default button it also answers to
    // Enter.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Button(&dialog, QStringLiteral("Close"))->property("default").toBool());
}

TEST_F(ServerDetailsDialogTest, AFailedConnectIsReportedAndTheDialogStays) {
    // Has to be written before SampleServer() makes the document. The folder is one that the bench
    // does not create here, so the launch has nothing to start and the failure must reach the host
    // as a message.
    bench_.settings.WriteString("Settings\\Games\\Quake 3", "InstallDir",
                                (bench_.folder / "missing").string() + "/");
    CServerDetailsDlg dialog(Doc(), SampleServer());
    dialog.open();
    Click(&dialog, QStringLiteral("Connect"));
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_TRUE(host_.messages[0].text.starts_with("Failed to launch "));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
} // namespace tarnwick::ui
