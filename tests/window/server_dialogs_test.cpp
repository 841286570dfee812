// The window's Add server and View details commands against the lab: a server added by its
// address is queried, detailed and then listed; the details of a selected row refresh that row.
// Set password and Find from the menu: OK does what they say, Cancel changes nothing.
#include "tests/window/window_support.h"
#include "ui/dialogs/add_server_dialog.h"
#include "ui/dialogs/find_server_dialog.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/dialogs/server_details_dialog.h"
#include "ui/views/server_list_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <vector>

namespace tarnwick::ui::test {
namespace {

using lab::Behaviour;
using tarnwick::test::Quake3Lab;

// Drives the menu's dialog commands on a window that each test opens itself. The dialogs run while
// trigger() is still on the stack, so a test hands over a callback beforehand (WithDialog for one
// dialog, ModalAnswers for several in a row). The callback fills the dialog in, copies what it
// needs into locals and closes it; the checks follow once trigger() has returned. Tests that work
// on rows must add servers and call ShowServers() before they select anything.
class ServerDialogs : public WindowTest {};

// What the details dialog showed when it opened, before it was closed.
struct SeenDetails {
    // Tells a dialog that never opened from one that opened with empty texts.
    bool opened = false;
    QString title;
    QString name;
    QString address;
};

TEST_F(ServerDialogs, AddServerQueriesShowsDetailsThenListsTheServer) {
    Quake3Lab lab(std::vector<Behaviour>(1, Behaviour::Normal));
    Open();
    ASSERT_EQ(List()->Model()->RowCount(), 0);
    const QString address = "127.0.0.1:" + QString::number(lab.PortOf(0));

    bool typed = false;
    SeenDetails details;
    // No row count is -1, so the check for 0 below fails if the details dialog never came up.
    int rowsWhileDetailed = -1;
    // Both dialogs open within the one trigger() below, so one callback serves both and tells them
    // apart by qobject_cast, which gives null for another class. The flags let each dialog be
    // answered once; false means the callback did not handle the modal.
    ModalAnswers answers([&](QWidget* modal) {
        if (auto* add = qobject_cast<CAddServerDlg*>(modal); add != nullptr && !typed) {
            typed = true;
            add->HostField()->setText(address);
            add->accept();
            return true;
        }
        if (auto* shown = qobject_cast<CServerDetailsDlg*>(modal);
            shown != nullptr && !details.opened) {
            details = {true, shown->windowTitle(), shown->ValueText("Name:"),
                       shown->AddressField()->text()};
            // The list takes the server only once the details are closed.
            rowsWhileDetailed = List()->Model()->RowCount();
            // Closing the details with reject() still lists the server: there is one row
            // afterwards.
            shown->reject();
            return true;
        }
        return false;
    });
    Frame().Action(CommandId::AddServer)->trigger();

    ASSERT_TRUE(typed);
    ASSERT_TRUE(details.opened);
    const QString name = QString::fromStdString(lab.servers[0].plainHostname);
    EXPECT_EQ(details.title, "Server Details: " + name);
    EXPECT_EQ(details.name, name);
    EXPECT_EQ(details.address, address);
    EXPECT_EQ(rowsWhileDetailed, 0);
    ASSERT_EQ(List()->Model()->RowCount(), 1);
    EXPECT_EQ(List()->Model()->Cell(0, Column("Name")), lab.servers[0].plainHostname);
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(ServerDialogs, AddServerCancelledChangesNothing) {
    Open();
    WithDialog<CAddServerDlg>([&] { Frame().Action(CommandId::AddServer)->trigger(); },
                              [](CAddServerDlg& dialog) {
                                  // A usable address is typed first, so that only reject() can be
                                  // the reason nothing is added.
                                  dialog.HostField()->setText("127.0.0.1:27960");
                                  dialog.reject();
                              });
    EXPECT_EQ(List()->Model()->RowCount(), 0);
    // The master's servers are checked besides the rows, since one could be created there without
    // being listed yet.
    EXPECT_TRUE(Master().Servers().empty());
}

TEST_F(ServerDialogs, ViewDetailsRefreshRewritesTheSelectedRow) {
    Quake3Lab lab(std::vector<Behaviour>(2, Behaviour::Normal));
    Open();
    // The servers are created but not queried, so both rows start with the 9999 ping that marks a
    // server without an answer.
    for (std::size_t i = 0; i < lab.servers.size(); ++i) {
        Master().CreateServer("127.0.0.1", lab.PortOf(i));
    }
    ShowServers();
    ASSERT_EQ(List()->Model()->RowCount(), 2);
    SelectRows({0});
    // Delivers the selection at once instead of waiting for the selection timer.
    List()->FlushSelection();
    // The record is kept rather than the row number, because new values from the refresh can sort
    // the row elsewhere.
    GameServer* chosen = List()->ServerAt(0);

    SeenDetails details;
    WithDialog<CServerDetailsDlg>([&] { Frame().Action(CommandId::ViewDetails)->trigger(); },
                                  [&](CServerDetailsDlg& dialog) {
                                      dialog.Refresh();
                                      details = {true, dialog.windowTitle(),
                                                 dialog.ValueText("Name:"),
                                                 dialog.AddressField()->text()};
                                      dialog.reject();
                                  });
    ASSERT_TRUE(details.opened);
    // Row 0 can be either server, so the port decides: if it is PortOf(1), index is 1 and the
    // names are compared with servers[1].
    const auto index = static_cast<std::size_t>(chosen->GetPort() == lab.PortOf(0) ? 0 : 1);
    EXPECT_EQ(details.name.toStdString(), lab.servers[index].plainHostname);

    // The refreshed row shows the new values; the other row is still unqueried.
    for (int row = 0; row < List()->Model()->RowCount(); ++row) {
        const bool isChosen = List()->ServerAt(row) == chosen;
        // Compares two booleans: the chosen row must not read 9999 (false == false), the other one
        // must (true == true).
        EXPECT_EQ(List()->Model()->Cell(row, Column("Ping")) == "9999", !isChosen) << row;
        if (isChosen) {
            EXPECT_EQ(List()->Model()->Cell(row, Column("Name")), lab.servers[index].plainHostname);
        }
    }
}

TEST_F(ServerDialogs, SetPasswordStoresWhatOkConfirmsAndCancelKeepsIt) {
    Open();
    AddServer(27960, {{"sv_hostname", "Guarded"}});
    ShowServers();
    SelectRows({0});
    QTest::qWait(20); // the selection timer, which the enabling rules follow
    GameServer* server = List()->ServerAt(0);
    // The steps build on each other, so their order matters: OK stores "secret", Cancel after
    // typing "other" leaves "secret" in place, and OK with an empty field clears the password.
    const struct {
        const char* typed;
        bool ok;
        const char* stored;
    } steps[] = {{"secret", true, "secret"}, {"other", false, "secret"}, {"", true, ""}};
    for (const auto& step : steps) {
        WithDialog<CPasswordDlg>([&] { Frame().Action(CommandId::SetPassword)->trigger(); },
                                 [&](CPasswordDlg& dialog) {
                                     dialog.PasswordField()->setText(step.typed);
                                     step.ok ? dialog.accept() : dialog.reject();
                                 });
        EXPECT_EQ(server->password, step.stored) << step.typed << (step.ok ? " OK" : " Cancel");
    }
}

// Without a password keyring the dialog says at once that the password lasts until Tarnwick
// closes (these windows run without one).
TEST_F(ServerDialogs, WithoutAKeyringThePasswordDialogSaysItLastsUntilTarnwickCloses) {
    Open();
    AddServer(27960, {{"sv_hostname", "Guarded"}});
    ShowServers();
    SelectRows({0});
    QTest::qWait(20);
    // The note has a reason to show only while passwords are not kept, so this premise is checked
    // before the dialog opens.
    ASSERT_FALSE(Document().ArePasswordsKept());
    WithDialog<CPasswordDlg>([&] { Frame().Action(CommandId::SetPassword)->trigger(); },
                             [&](CPasswordDlg& dialog) {
                                 ASSERT_NE(dialog.NotKeptNote(), nullptr);
                                 // Read while the dialog is still open, since the label no longer
                                 // counts as visible once its window is closed.
                                 EXPECT_TRUE(dialog.NotKeptNote()->isVisible());
                                 EXPECT_EQ(dialog.NotKeptNote()->text(),
                                           QString::fromUtf8(CPasswordDlg::kNotKeptText));
                                 EXPECT_EQ(dialog.NotKeptNote()->textFormat(), Qt::PlainText);
                                 dialog.reject();
                             });
}

TEST_F(ServerDialogs, FindSelectsTheMatchesAndCancelLeavesTheSelection) {
    Open();
    AddServer(27960, {{"sv_hostname", "Alpha"}});
    AddServer(27961, {{"sv_hostname", "Beta"}});
    ShowServers();
    // The sort decides which row holds Beta. With two rows, the other one is 1 - beta.
    const int beta = List()->ServerAt(0)->GetName() == "Beta" ? 0 : 1;
    SelectRows({1 - beta});
    QTest::qWait(20);
    // Cancel goes first, while the starting selection is still in place. With beta at row 0,
    // Cancel must leave row 1 selected and Find must then select row 0. The typed "beta" finds
    // "Beta", so the dialog ignores case unless told otherwise.
    for (const bool ok : {false, true}) {
        WithDialog<CFindServerDlg>([&] { Frame().Action(CommandId::FindServer)->trigger(); },
                                   [&](CFindServerDlg& dialog) {
                                       dialog.findChild<QLineEdit*>()->setText("beta");
                                       ok ? dialog.accept() : dialog.reject();
                                   });
        EXPECT_EQ(List()->SelectedRows(), std::vector<int>{ok ? beta : 1 - beta})
            << (ok ? "Find" : "Cancel");
    }
}

} // namespace
} // namespace tarnwick::ui::test
