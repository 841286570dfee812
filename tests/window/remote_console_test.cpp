// The remote console window against the lab's servers: opened from the Server menu for the one
// selected server, the password asked once and kept in the Secret Service once the server took
// it, replies in colour as plain text, the history, and the one-command rules on screen.
#include "lab/rcon_console.h"
#include "lab/server_farm.h"
#include "platform/secret_service/secret_service_rcon_store.h"
#include "tests/support/ipv6_loopback.h"
#include "tests/window/window_support.h"
#include "ui/rcon/command_history.h"
#include "ui/rcon/rcon_console.h"
#include "ui/rcon/rcon_output.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <unistd.h>

namespace tarnwick::ui::test {
namespace {

using namespace std::chrono_literals;

TEST(CommandHistory, UpAndDownWalkTheCommandsAndComeBackToTheDraft) {
    CommandHistory history;
    EXPECT_EQ(history.Older("draft"), std::nullopt);
    for (const char* command : {"status", "say hi", "say hi", "kick 3"}) {
        history.Add(QString::fromUtf8(command));
    }
    EXPECT_EQ(history.Entries(), (QStringList{"status", "say hi", "kick 3"})) << "no repeats";
    EXPECT_EQ(history.Newer(), std::nullopt);
    EXPECT_EQ(history.Older("typing"), "kick 3");
    EXPECT_EQ(history.Older("kick 3"), "say hi");
    EXPECT_EQ(history.Older("say hi"), "status");
    EXPECT_EQ(history.Older("status"), std::nullopt);
    EXPECT_EQ(history.Newer(), "say hi");
    EXPECT_EQ(history.Newer(), "kick 3");
    EXPECT_EQ(history.Newer(), "typing");
    EXPECT_EQ(history.Newer(), std::nullopt);
}

TEST(ConsoleText, DropsEveryControlCharacterButLineFeedsAndTabs) {
    EXPECT_EQ(ConsoleText("a\tb\r\n\x1B]0;x\x07"
                          "c\x7F",
                          true),
              "a\tb\n]0;xc");
    // Not UTF-8: read as Latin-1, where 0x9B is a C1 control.
    EXPECT_EQ(ConsoleText("\xE9t\xE9\x9B"
                          "1m",
                          false),
              QString::fromUtf8("\xC3\xA9t\xC3\xA9"
                                "1m"));
}

// A console over one lab server of each family, the rcon passwords in the real Secret Service.
class RemoteConsole : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(passwords.IsAvailable())
            << "no Secret Service: run under dbus-run-session -- scripts/with-keyring.sh";
        quake3 = lab::GenerateServer(lab::LabGame::Quake3, ::getpid(), 0);
        quake4 = lab::GenerateServer(lab::LabGame::Quake4, ::getpid(), 1);
        farm.Add(quake3);
        farm.Add(quake4);
        farm.Start();
    }

    std::unique_ptr<CRconConsole> OpenConsole(GameId game, std::size_t server,
                                              const RconSession::Timing& timing = {}) {
        RconServer target{game, "127.0.0.1", farm.PortOf(server), "Lab ^1server"};
        auto console = std::make_unique<CRconConsole>(target, passwords, nullptr, timing);
        console->setAttribute(Qt::WA_DeleteOnClose, false);
        console->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return console->Session() != nullptr; }, 5000));
        return console;
    }

    template <typename Widget>
    static Widget* Child(const CRconConsole& console, const char* name) {
        auto* child = console.findChild<Widget*>(QString::fromUtf8(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Types the command and sends it with Enter, and waits for what the console shows.
    static void Run(CRconConsole& console, const QString& command) {
        QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>(console, "send")->isEnabled(), 3000);
        QSignalSpy shown(&console, &CRconConsole::ReplyShown);
        QLineEdit* line = Child<QLineEdit>(console, "command");
        line->setText(command);
        QTest::keyClick(line, Qt::Key_Return);
        // One command in flight: nothing more can go until its reply is complete.
        EXPECT_TRUE(console.Session()->InFlight());
        EXPECT_FALSE(Child<QPushButton>(console, "send")->isEnabled());
        EXPECT_TRUE(shown.wait(8000));
    }

    static QString Output(const CRconConsole& console) {
        return Child<QPlainTextEdit>(console, "output")->toPlainText();
    }

    lab::ServerFarm farm;
    lab::SimServer quake3;
    lab::SimServer quake4;
    SecretServiceRconStore passwords;
};

TEST_F(RemoteConsole, ThePasswordIsAskedOnceAndKeptOnceTheServerTookIt) {
    const std::string key = "127.0.0.1:" + std::to_string(farm.PortOf(1));
    {
        const auto console = OpenConsole(GAME_QUAKE4, 1);
        EXPECT_EQ(console->windowTitle(), "Remote console - Lab ^1server");
        QLineEdit* password = Child<QLineEdit>(*console, "password");
        EXPECT_TRUE(password->isVisible());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Child<QLabel>(*console, "passwordNote")->text(),
                  "Asked once: it is kept in your keyring when the server takes it.");
        EXPECT_FALSE(Child<QPushButton>(*console, "changePassword")->isVisible());

        password->setText("wrong");
        Run(*console, "status");
        EXPECT_TRUE(Output(*console).contains("Bad rcon password."));
        EXPECT_TRUE(Output(*console).contains("The server refused the rcon password."));
        EXPECT_TRUE(password->isVisible());
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(passwords.Find(GAME_QUAKE4, key), std::nullopt) << "a refused one is not kept";

        // One a second: Send comes back on its own once the second is over.
        EXPECT_FALSE(Child<QPushButton>(*console, "send")->isEnabled());
        password->setText(QString::fromStdString(quake4.rconPassword));
        Run(*console, "status");
        EXPECT_TRUE(Output(*console).contains("num score ping name"));
        EXPECT_FALSE(password->isVisible());
        EXPECT_TRUE(Child<QPushButton>(*console, "changePassword")->isVisible());
        EXPECT_FALSE(Child<QLabel>(*console, "passwordNote")->isVisible());
        EXPECT_EQ(Child<QLabel>(*console, "passwordKept")->text(), "Kept in your keyring.");
    }
    EXPECT_EQ(SecretServiceRconStore().Find(GAME_QUAKE4, key), quake4.rconPassword);

    // The next console of the server asks nothing.
    const auto again = OpenConsole(GAME_QUAKE4, 1);
    EXPECT_FALSE(Child<QLineEdit>(*again, "password")->isVisible());
    Run(*again, "say hello");
    EXPECT_TRUE(
        Output(*again).trimmed().endsWith("] say hello\nbroadcast: chat \"console: hello\""))
        << Output(*again).toStdString();
    EXPECT_EQ(farm.RequestCount(1), 3);
}

// A server reached over IPv6: the console talks to it there and keeps its password under the
// address as the list and tarnwick-cli rcon write it.
TEST_F(RemoteConsole, AServerOnTheIPv6LoopbackIsReachedAndItsPasswordKeyedInBrackets) {
    SKIP_WITHOUT_IPV6();
    lab::ServerFarm farm6("::1");
    farm6.Add(quake3);
    farm6.Start();
    const std::string key = "[::1]:" + std::to_string(farm6.PortOf(0));
    RconServer target{GAME_QUAKE3, "::1", farm6.PortOf(0), ""};
    EXPECT_EQ(target.AddressKey(), key);
    CRconConsole console(target, passwords, nullptr, {});
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    console.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.Session() != nullptr; }, 5000));
    EXPECT_EQ(console.windowTitle(), QString::fromStdString("Remote console - " + key));
    Child<QLineEdit>(console, "password")->setText(QString::fromStdString(quake3.rconPassword));
    Run(console, "status");
    EXPECT_TRUE(Output(console).contains("num score ping name")) << Output(console).toStdString();
    EXPECT_EQ(SecretServiceRconStore().Find(GAME_QUAKE3, key), quake3.rconPassword);
}

TEST_F(RemoteConsole, AHostileReplyShowsAsPlainTextInItsColours) {
    ASSERT_TRUE(passwords.Keep(GAME_QUAKE3, "127.0.0.1:" + std::to_string(farm.PortOf(0)),
                               quake3.rconPassword));
    const auto console = OpenConsole(GAME_QUAKE3, 0);
    Run(*console, "banner");
    const QString shown = Output(*console);
    EXPECT_TRUE(shown.contains("Welcome to <b>the lab</b> &amp; <a href=\"x\">friends</a>"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("\n%1 %s"));
    for (const QChar c : shown) {
        EXPECT_TRUE(c.category() != QChar::Other_Control || c == u'\n' || c == u'\t')
            << "control character " << static_cast<int>(c.unicode());
    }
    EXPECT_FALSE(shown.contains("^1"));

    // "^1Welcome" is drawn red, "to" after "^7" in the console's text colour.
    const QTextDocument* document = Child<QPlainTextEdit>(*console, "output")->document();
    const QTextCursor welcome = document->find("Welcome");
    ASSERT_FALSE(welcome.isNull());
    EXPECT_EQ(welcome.charFormat().foreground().color(),
              ConsoleColour({TextColour::Kind::Digit, 1, {}}, RconFamily::Quake3));
    const QTextCursor rest = document->find(" to <b>");
    EXPECT_EQ(rest.charFormat().foreground().color(),
              ConsoleColour({TextColour::Kind::Digit, 7, {}}, RconFamily::Quake3));
}

TEST_F(RemoteConsole, UpAndDownRecallCommandsAndSilenceIsReported) {
    ASSERT_TRUE(passwords.Keep(GAME_QUAKE3, "127.0.0.1:" + std::to_string(farm.PortOf(0)),
                               quake3.rconPassword));
    RconSession::Timing timing;
    timing.answerWait = 300ms;
    const auto console = OpenConsole(GAME_QUAKE3, 0, timing);
    Run(*console, "status");
    Run(*console, "serverinfo");
    QLineEdit* line = Child<QLineEdit>(*console, "command");
    line->setText("half typed");
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), "serverinfo");
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), "status");
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_EQ(line->text(), "half typed");

    farm.SetBehaviour(0, lab::Behaviour::Silent);
    Run(*console, "status");
    const QString note = "No answer from 127.0.0.1:" + QString::number(farm.PortOf(0)) + ".";
    EXPECT_TRUE(Output(*console).trimmed().endsWith(note)) << Output(*console).toStdString();
    EXPECT_EQ(Child<QLabel>(*console, "status")->text(), note);
}

// From the window: the Server menu (the list's context menu) opens one console per server.
TEST_F(WindowTest, RemoteConsoleOpensForTheSelectedServerOnce) {
    Open();
    AddServer(27960, {{"sv_hostname", "First"}});
    AddServer(27961, {{"sv_hostname", "Second"}});
    ShowServers();
    QAction* remote = Frame().Action(CommandId::RemoteConsole);
    EXPECT_TRUE(ServerMenu()->actions().contains(remote));
    SelectRows({0, 1});
    emit ServerMenu()->aboutToShow(); // as the menu does when it opens
    EXPECT_FALSE(remote->isEnabled());

    SelectRows({0});
    emit ServerMenu()->aboutToShow(); // as the menu does when it opens
    ASSERT_TRUE(remote->isEnabled());
    remote->trigger();
    remote->trigger();
    QList<CRconConsole*> consoles = Frame().findChildren<CRconConsole*>();
    ASSERT_EQ(consoles.size(), 1);
    const QString name =
        QString::fromStdString(Frame().GetServerListView()->ServerAt(0)->GetName());
    EXPECT_EQ(consoles[0]->windowTitle(), "Remote console - " + name);
    EXPECT_TRUE(consoles[0]->isVisible());

    SelectRows({1});
    emit ServerMenu()->aboutToShow(); // as the menu does when it opens
    remote->trigger();
    consoles = Frame().findChildren<CRconConsole*>();
    EXPECT_EQ(consoles.size(), 2);
    // Without a Secret Service (this window has none) the console says how long it keeps one.
    EXPECT_EQ(consoles[1]->findChild<QLabel*>("passwordNote")->text(),
              "No password keyring (Secret Service) runs: the rcon password is kept only until "
              "Tarnwick closes.");
}

} // namespace
} // namespace tarnwick::ui::test
