// Add Server over a document whose current game is Quake 3, against the lab's servers on
// loopback: the host text and its port, the look-up, the question for a silent server, a server
// already listed, the favourite group, bad input and Cancel.

#include "tests/support/document_support.h"
#include "tests/ui/dialog_support.h"
#include "tests/ui/qt_test_host.h"
#include "ui/dialogs/add_server_dialog.h"
#include "ui/dialogs/typed_address.h"

#include <QComboBox>
#include <QFutureWatcherBase>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using lab::Behaviour;
using tarnwick::test::Quake3Lab;
using test::Click;
using test::QtTestHost;
using test::TakeMessage;

const std::string kInvalidHostname = "Invalid hostname - please check for typos";
const std::string kNoResponse =
    "No response from server - would you like to add the server anyway?";

// Checks the split of typed text into host, port and range flag. Port 0 alone means that no port
// could be read; a port that was read but refused also gives 0, and only portOutOfRange tells the
// two apart.
TEST(TypedAddress, HostAndPortAsTyped) {
    struct Case {
        std::string text;
        std::string host;
        int port;
        bool outOfRange;
    };
    // Digits are read up to the first other character, so "27960abc" gives 27960, and "a:1:2" has
    // the port text "1:2" and gives 1. "::1" must be recognised as a whole IPv6 address, since a
    // split at its first colon would leave an empty host.
    const std::vector<Case> cases{
        {"10.0.0.5:27960", "10.0.0.5", 27960, false},
        {"10.0.0.5", "10.0.0.5", 0, false},
        {"  10.0.0.5 : 27961 ", "10.0.0.5", 27961, false},
        {"name.example:", "name.example", 0, false},
        {"host:abc", "host", 0, false},
        {"host:27960abc", "host", 27960, false},
        {"a:b:c", "a", 0, false}, // the first ":" splits; the rest is the port text
        {"a:1:2", "a", 1, false},
        {":27960", "", 27960, false},
        // An IPv6 address, bare or in brackets before its port.
        {"::1", "::1", 0, false},
        {" 2001:db8::7 ", "2001:db8::7", 0, false},
        {"[2001:db8::7]:27961", "2001:db8::7", 27961, false},
        {"[::1]", "::1", 0, false},
        {"[::1]:70000", "::1", 0, true},
        {"[name]:1", "[name]:1", 0, false}, // no IPv6 address: the look-up refuses it
        {"host:65535", "host", 65535, false},
        {"host:65536", "host", 0, true}, // refused, not wrapped to 0
        {"host:70000", "host", 0, true},
        {"host:99999999999999999999", "host", 0, true},
        {"host:-1", "host", 0, true},
        {"", "", 0, false},
    };
    // The typed text is added to each check, because the loop would otherwise not show which row
    // failed.
    for (const Case& c : cases) {
        const TypedAddress typed = ReadTypedAddress(c.text);
        EXPECT_EQ(typed.host, c.host) << c.text;
        EXPECT_EQ(typed.port, c.port) << c.text;
        EXPECT_EQ(typed.portOutOfRange, c.outOfRange) << c.text;
    }
}

// A document with Quake 3 current, a widget-test host, and the lab's servers.
class AddServerDialogTest : public ::testing::Test {
protected:
    // The index is what the tests pass to Address and PortOf: servers 0 and 2 answer, server 1
    // stays silent.
    AddServerDialogTest() : lab_({Behaviour::Normal, Behaviour::Silent, Behaviour::Normal}) {
        // The host and the setting are put in place before Make creates the document. Opening
        // Quake 3 then gives Master() the current game it dereferences.
        bench_.ui = &host_;
        bench_.settings.WriteInt("Settings", "FastRefresh", 0);
        doc_ = bench_.Make();
        EXPECT_TRUE(doc_->OpenSingleGame(GAME_QUAKE3));
    }

    MasterServer& Master() { return *doc_->GetCurrentGame()->GetMasterServer(); }
    std::string Address(std::size_t server) const {
        return "127.0.0.1:" + std::to_string(lab_.PortOf(server));
    }

    // Opens the dialog over nothing, window-modal like the window opens it.
    std::unique_ptr<CAddServerDlg> Open() {
        // open() shows the dialog and returns at once, where exec() would block, so the test can
        // go on to fill in fields and click.
        auto dialog = std::make_unique<CAddServerDlg>(*doc_);
        dialog->open();
        return dialog;
    }

    // Types the host, chooses or types the group and presses OK; returns once the look-up and
    // what follows it are over.
    static void Submit(CAddServerDlg& dialog, const std::string& host,
                       const QString& group = QString()) {
        dialog.HostField()->setText(QString::fromStdString(host));
        // A null string, the default, leaves the group field as it is. An empty but non-null
        // string would be typed into it.
        if (!group.isNull()) {
            dialog.GroupField()->setEditText(group);
        }
        // The spy has to exist before the click, or a signal sent early would be missed.
        QSignalSpy done(&dialog, &CAddServerDlg::LookupDone);
        Click(&dialog, QStringLiteral("OK"));
        // Input can be refused without a look-up, and then there is no signal to wait for. The
        // wait runs the event loop for up to 10 s. A failed ASSERT here leaves only Submit, not
        // the calling test, which goes on to its own checks.
        if (dialog.IsLookingUp()) {
            ASSERT_TRUE(done.wait(10000));
        }
    }

    // Members are destroyed in reverse order: the document goes first, while the user interface
    // host, the bench and the lab servers it was used with still exist.
    Quake3Lab lab_;
    tarnwick::test::DocumentBench bench_;
    QtTestHost host_;
    std::unique_ptr<CServerBrowserDoc> doc_;
};

// Covers the dialog before anything is submitted: what the group list offers, and when OK can be
// pressed.
TEST_F(AddServerDialogTest, GroupsInUseAfterNotAFavouriteAndOkNeedsAHost) {
    GameServer* member = Master().CreateServer("127.0.0.1", 1);
    GameServer* members[] = {member};
    // The names are chosen for their form: mixed case, Latin-1 bytes ("\xE9t\xE9" is é, t, é), and
    // markup with a "%1" that must come through as plain text.
    for (const char* group : {"Clan", "alpha", "\xE9t\xE9", "<b>x</b> %1"}) {
        ASSERT_TRUE(doc_->AddToFavourites(members, group));
    }
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Server"));
    QComboBox* group = dialog->GroupField();
    EXPECT_TRUE(group->isEditable());
    std::vector<QString> entries;
    for (int i = 0; i < group->count(); ++i) {
        entries.push_back(group->itemText(i));
    }
    // The groups come back sorted, not in the order they were added, and "Clan" comes back as
    // "clan". The entry for no favourite stays in front and is the one selected at first.
    EXPECT_EQ(entries,
              (std::vector<QString>{QStringLiteral("<Not a favourite>"),
                                    QStringLiteral("<b>x</b> %1"), QStringLiteral("alpha"),
                                    QStringLiteral("clan"), QStringLiteral(u"\u00E9t\u00E9")}));
    EXPECT_EQ(group->currentIndex(), 0);

    // OK waits for a host; blanks are none.
    QPushButton* ok = dialog->OkButton();
    // OK looks only for text that is not blank. That is why ":27960" enables it although it holds
    // no host; such text is refused after OK is pressed.
    EXPECT_FALSE(ok->isEnabled());
    for (const auto& [text, enabled] :
         std::vector<std::pair<QString, bool>>{{QStringLiteral("   "), false},
                                               {QStringLiteral("10.0.0.5"), true},
                                               {QStringLiteral(":27960"), true},
                                               {QString(), false}}) {
        dialog->HostField()->setText(text);
        EXPECT_EQ(ok->isEnabled(), enabled) << text.toStdString();
    }

    // Without a current game there is nothing to add to.
    tarnwick::test::DocumentBench none;
    // No game is opened in this document. The host is filled in so that a missing host cannot be
    // the reason for the disabled button.
    auto empty = none.Make();
    CAddServerDlg noGame(*empty);
    noGame.HostField()->setText(QStringLiteral("10.0.0.5"));
    EXPECT_FALSE(noGame.OkButton()->isEnabled());
}

// The extra ":27960" must not replace the real port: if the lab server had port 40001, the port
// text would be "40001:27960" and would be read as 40001.
TEST_F(AddServerDialogTest, ALiveServerIsQueriedUnderTheDialogAndJoinsTheGroup) {
    auto dialog = Open();
    // Only the first ":" splits: the port is read up to its first non-digit.
    Submit(*dialog, Address(0) + ":27960", QStringLiteral("Clan"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    GameServer* server = dialog->Server();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetAddressKey(), Address(0));
    // A ping below kNoReply shows that the server answered, so its name can be compared with the
    // one the lab sends.
    EXPECT_LT(server->ping, GameServer::kNoReply);
    EXPECT_EQ(server->GetName(), lab_.servers[0].Info("sv_hostname"));
    EXPECT_TRUE(server->IsInFavouriteGroup("clan"));
    // The new group follows the four fixed entries, in lower case although "Clan" was typed.
    EXPECT_EQ(doc_->GetFilterTree().Entries(Selector::FavouriteGroup),
              (std::vector<std::string>{"<Favourite groups>", "<Recently played>",
                                        "<Watched servers>", "<Servers with buddies>", "clan"}));
    ASSERT_EQ(host_.progress.size(), 1u);
    EXPECT_EQ(host_.progress[0].over, dialog.get()) << "the progress shows over the dialog";
    EXPECT_TRUE(host_.questions.empty());
    // One request in all: adding the server and putting it in a group must not query it a second
    // time.
    EXPECT_EQ(lab_.farm.RequestCount(0), 1);
}

TEST_F(AddServerDialogTest, ASilentServerIsKeptOnYesAndTheDialogStaysOnNo) {
    auto dialog = Open();
    // The test host gives this answer to the question about the silent server: false is No, true
    // is Yes.
    host_.answer = false;
    Submit(*dialog, Address(1));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Server(), nullptr);
    EXPECT_EQ(QtTestHost::Texts(host_.questions), std::vector<std::string>{kNoResponse});
    EXPECT_EQ(host_.questions[0].over, dialog.get());
    // After No the server must be gone from the master list too, while the dialog keeps the typed
    // address ready for another try.
    EXPECT_EQ(Master().FindServer("127.0.0.1", lab_.PortOf(1)), nullptr);
    EXPECT_EQ(dialog->HostField()->text().toStdString(), Address(1));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    // The same dialog is submitted again, which shows that a No leaves it usable.
    host_.answer = true;
    Submit(*dialog, Address(1));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_NE(dialog->Server(), nullptr);
    EXPECT_EQ(dialog->Server(), Master().FindServer("127.0.0.1", lab_.PortOf(1)));
    EXPECT_EQ(dialog->Server()->ping, GameServer::kNoReply);
    // No group was passed to Submit, so the server is kept without becoming a favourite.
    EXPECT_EQ(dialog->Server()->favourites.GetCount(), 0);
    // The host keeps its questions across both submits: one for the No and one for the Yes.
    EXPECT_EQ(host_.questions.size(), 2u);
}

TEST_F(AddServerDialogTest, AListedServerIsTakenAsItIsByNameAndJoinsTheGroup) {
    // Put in the list beforehand and not queried, so that a request from the dialog would show up
    // in the lab's count.
    GameServer* listed = Master().CreateServer("127.0.0.1", lab_.PortOf(2));
    auto dialog = Open();
    // "localhost" needs the resolver (the hosts file), not only the address parser.
    Submit(*dialog, "localhost:" + std::to_string(lab_.PortOf(2)), QStringLiteral("LAN"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Server(), listed);
    EXPECT_TRUE(listed->IsInFavouriteGroup("lan"));
    EXPECT_EQ(lab_.farm.RequestCount(2), 0);
    EXPECT_TRUE(host_.progress.empty());
    EXPECT_TRUE(host_.questions.empty());
    EXPECT_EQ(Master().Servers().size(), 1u);
}

// Each text must give its own message, leave the dialog open with the text unchanged, and add no
// server.
TEST_F(AddServerDialogTest, BadHostTextsAreRefusedAndTheDialogStays) {
    // The markup label is made longer than DNS allows, so the resolver refuses it itself.
    const std::string hostile = "<b>bold</b><img src=\"x\"> %1 %n" + std::string(64, 'z');
    // The rows reach past one limit each. 64 z's or 70 y's in a label exceed the 63 bytes DNS
    // allows, and 10,000 nines must count as out of range instead of overflowing into a usable
    // port.
    struct Case {
        std::string text;
        std::string message;
    };
    // None of these names can leave the machine: the resolver refuses them itself.
    const std::vector<Case> cases{
        {":27960", kInvalidHostname},
        {hostile, kInvalidHostname},
        {hostile + ":" + hostile, kInvalidHostname},
        {std::string(10000, 'x'), kInvalidHostname},
        {std::string(70, 'y') + ".test", kInvalidHostname},
        {"127.0.0.1:70000", "Invalid port - please give a port from 1 to 65535"},
        {"127.0.0.1:" + std::string(10000, '9'),
         "Invalid port - please give a port from 1 to 65535"},
    };
    auto dialog = Open();
    // All rows go through one dialog, so a refusal must also leave it ready for the next text.
    for (const Case& c : cases) {
        Submit(*dialog, c.text);
        // Some texts are 10,000 characters long; 40 are enough to tell the rows apart in a
        // failure.
        EXPECT_EQ(TakeMessage(dialog.get()).toStdString(), c.message) << c.text.substr(0, 40);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->HostField()->text().toStdString(), c.text);
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
    }
    EXPECT_TRUE(Master().Servers().empty());
    EXPECT_TRUE(host_.progress.empty());
}

TEST_F(AddServerDialogTest, CancelChangesNothingEvenDuringTheLookUp) {
    {
        // Here Cancel comes before OK, so the typed host and group must have no effect.
        auto dialog = Open();
        dialog->HostField()->setText(QString::fromStdString(Address(0)));
        dialog->GroupField()->setEditText(QStringLiteral("Clan"));
        Click(dialog.get(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(dialog->Server(), nullptr);
    }
    {
        // The answer of a look-up that was still running is dropped.
        auto dialog = Open();
        dialog->HostField()->setText(QString::fromStdString(Address(0)));
        Click(dialog.get(), QStringLiteral("OK"));
        // The rest of this block means something only if Cancel arrives during the look-up, so the
        // test stops here when it is already over.
        ASSERT_TRUE(dialog->IsLookingUp());
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        EXPECT_TRUE(dialog->HostField()->isReadOnly());
        Click(dialog.get(), QStringLiteral("Cancel"));
        // The watcher is reached as a child object of the dialog, which has to stay alive after
        // Cancel for the late result to arrive.
        auto* watcher = dialog->findChild<QFutureWatcherBase*>();
        ASSERT_NE(watcher, nullptr);
        // At most 1000 waits of 10 ms, about 10 s. qWait runs the event loop, which the watcher
        // needs to learn that its future has finished.
        for (int i = 0; i < 1000 && !watcher->isFinished(); ++i) {
            QTest::qWait(10);
        }
        ASSERT_TRUE(watcher->isFinished());
        // Delivers what is still queued, so that the checks below run after the dialog had its
        // chance to act on the result.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(dialog->Server(), nullptr);
    }
    // These checks cover both blocks. Server 0 would have answered, so a count of 0 shows that it
    // was not asked.
    EXPECT_TRUE(Master().Servers().empty());
    EXPECT_TRUE(host_.progress.empty());
    EXPECT_EQ(lab_.farm.RequestCount(0), 0);
    EXPECT_EQ(doc_->GetFilterTree().Entries(Selector::FavouriteGroup),
              (std::vector<std::string>{"<Favourite groups>", "<Recently played>",
                                        "<Watched servers>", "<Servers with buddies>"}));
}

} // namespace
} // namespace tarnwick::ui
