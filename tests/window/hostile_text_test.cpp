// A server whose name and player look like markup and format directives is listed, detailed and
// copied exactly as it sent them, but for the control characters, which are dropped.
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/window/window_support.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"

#include <QClipboard>
#include <QLabel>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

const std::string kHostileName = "<b>bold</b><img src=\"x\"> %1 %n\x1B]0;title\x07\x7F";
// What shows of it.
const std::string kShownName = "<b>bold</b><img src=\"x\"> %1 %n]0;title";
// A player line quotes the name, so this one has no quotes.
const std::string kHostilePlayer = "<i>it</i> %2 &amp;";

// The rows of a list whose cells in any column show text exactly.
int RowsShowing(const QAbstractItemModel& model, const QString& text) {
    int found = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.data(model.index(row, column), Qt::DisplayRole).toString() == text) {
                ++found;
            }
        }
    }
    return found;
}

TEST_F(WindowTest, MarkupAndFormatDirectivesFromAServerStayLiteralText) {
    lab::SimServer server = lab::GenerateServer(lab::LabGame::Quake3, 3, 0);
    server.behaviour = lab::Behaviour::Normal;
    server.tv = false;
    for (auto& [key, value] : server.info) {
        if (key == "sv_hostname") {
            value = kHostileName;
        }
    }
    server.players.resize(1);
    server.players[0].wireName = kHostilePlayer;
    server.players[0].bot = false;
    server.players[0].ping = 30;
    lab::ServerFarm farm;
    farm.Add(server);
    farm.Start();

    Open();
    Master().CreateServer("127.0.0.1", farm.PortOf(0));
    ShowServers();
    Frame().Action(CommandId::RefreshVisible)->trigger();
    CServerBrowserView* list = Frame().GetServerListView();
    ASSERT_EQ(list->Model()->RowCount(), 1);
    ASSERT_NE(list->ServerAt(0)->ping, GameServer::kNoReply);
    SelectRows({0});
    QApplication::processEvents();
    QTRY_COMPARE(PlayersPane()->Model()->RowCount(), 1);

    const QString name = QString::fromStdString(kShownName);
    const QString player = QString::fromStdString(kHostilePlayer);
    EXPECT_EQ(RowsShowing(*list->model(), name), 1);
    EXPECT_EQ(RowsShowing(*InfoPane()->model(), name), 1);
    EXPECT_EQ(RowsShowing(*PlayersPane()->model(), player), 1);

    Frame().Action(CommandId::CopyDetails)->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(" | Name: " + name + " | Mod: "))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QChar(0x1B)));
    InfoPane()->selectAll();
    InfoPane()->Copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(name));
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QChar(0x7F)));

    // The password dialog names the server in a label that shows text, not markup.
    WithDialog<CPasswordDlg>([&] { Frame().Action(CommandId::SetPassword)->trigger(); },
                             [&](CPasswordDlg& dialog) {
                                 int literal = 0;
                                 for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                                     if (label->text() == name) {
                                         literal += label->textFormat() == Qt::PlainText ? 1 : 0;
                                     }
                                 }
                                 EXPECT_EQ(literal, 1);
                                 dialog.reject();
                             });
}

} // namespace
} // namespace tarnwick::ui::test
