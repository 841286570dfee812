// tarnwick-cli rcon against the lab's servers: the reply printed, the password from the store
// or standard input only, and exit status 1 on a wrong password, no answer or no password.
#include "app/cli/document_run.h"
#include "app/cli/rcon_command.h"
#include "app/cli/usage_error.h"
#include "core/rcon/rcon_reply.h"
#include "core/secrets/rcon_password_store.h"
#include "lab/rcon_console.h"
#include "lab/server_farm.h"
#include "tests/support/ipv6_loopback.h"

#include <gtest/gtest.h>
#include <sstream>

namespace tarnwick::cli {
namespace {

using namespace std::chrono_literals;

// The status starts at -1, which no test expects, so a run that failed to set it could not pass
// for a real exit.
struct RconRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A store that says it is a keyring and finds what the test kept in it.
class KeyringLike : public SessionRconPasswords {
public:
    // Decides which failure a missing password gives. With the plain base class the command
    // reports that no Secret Service runs, as one test below checks.
    bool IsAvailable() override { return true; }
};

// Gives each test a running farm with one Quake 3 and one Quake 4 server and an empty password
// store. The SimServer copies stay at hand because tests read the right password and the expected
// output from them, while q3 and q4 are the farm's indices for addresses, behaviour and request
// counts.
class CliRcon : public testing::Test {
protected:
    void SetUp() override {
        quake3 = lab::GenerateServer(lab::LabGame::Quake3, 8, 0);
        quake4 = lab::GenerateServer(lab::LabGame::Quake4, 8, 1);
        q3 = farm.Add(quake3);
        q4 = farm.Add(quake4);
        farm.Start();
    }

    std::string Address(std::size_t i) const { return farm.AddressOf(i); }

    // Runs the command as main does: usage errors exit 2, failures 1, with one line.
    RconRun Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        RconRun run;
        RconSession::Timing timing;
        // A short wait, so that the test with a silent server does not hold up the suite.
        timing.answerWait = 400ms;
        try {
            run.status = RunRcon(args, store, in, out, err, false, timing);
        } catch (const UsageError& error) {
            err << error.what() << '\n';
            run.status = kExitUsage;
        } catch (const CommandFailure& failure) {
            err << failure.what() << '\n';
            run.status = 1;
        }
        // The streams are read after the handlers, so output written before a failure is kept
        // together with its error line.
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    lab::ServerFarm farm;
    lab::SimServer quake3;
    lab::SimServer quake4;
    std::size_t q3 = 0;
    std::size_t q4 = 0;
    KeyringLike store;
};

TEST_F(CliRcon, PrintsTheReplyOfEitherFamilyWithColoursStripped) {
    const struct {
        std::size_t server;
        const lab::SimServer* sim;
        const char* game;
        // The family tells PlainRconReply how to clean the expected text. Quake 4 belongs with
        // Doom 3 here.
        RconFamily family;
    } cases[] = {
        {q3, &quake3, "quake3", RconFamily::Quake3},
        {q4, &quake4, "quake4", RconFamily::Doom3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        // Several words make one command; an option-like word after the address is one too.
        const RconRun run =
            Run({"--game", c.game, "--password-stdin", Address(c.server), "cvarlist", "--all"},
                c.sim->rconPassword + "\n");
        EXPECT_EQ(run.status, 0) << run.err;
        // The expected text comes from the lab's own output for "cvarlist --all". It matches only
        // if the words were joined by one space and "--all" went to the server instead of being
        // read as an option.
        EXPECT_EQ(run.out, PlainRconReply(lab::RconOutput(*c.sim, "cvarlist --all"), c.family));
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliRcon, TheStoredPasswordServesWhenNoneIsGiven) {
    // The password is kept under the game and the address together, so both must match for a run
    // to find it.
    store.Keep(GAME_QUAKE3, Address(q3), quake3.rconPassword);
    const RconRun run = Run({"--game", "quake3", Address(q3), "say", "hello"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "broadcast: chat \"console: hello\"\n");
    // Kept for Quake 3, not for Enemy Territory at the same address.
    EXPECT_EQ(Run({"--game", "et", Address(q3), "status"}).status, 1);
}

TEST_F(CliRcon, WrongPasswordNoAnswerAndNoPasswordExitOne) {
    // The password line ends in CR LF. The refusal gets a message of its own, distinct from that
    // of a server that does not answer.
    const RconRun wrong =
        Run({"--game", "quake4", "--password-stdin", Address(q4), "status"}, "not-it\r\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err,
              "127.0.0.1:" + std::to_string(farm.PortOf(q4)) + " refused the rcon password\n");
    // Standard output stays empty, so a script cannot take the refusal for the command's reply.
    EXPECT_EQ(wrong.out, "");

    farm.SetBehaviour(q3, lab::Behaviour::Silent);
    // The password is the right one, which leaves the server's silence as the sole cause of the
    // failure.
    const RconRun silent = Run({"--game", "quake3", "--password-stdin", Address(q3), "status"},
                               quake3.rconPassword + "\n");
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.err.find("no answer from 127.0.0.1:"), std::string::npos) << silent.err;

    // The store says it is available but holds nothing, so the message points to the option that
    // would supply a password.
    const RconRun none = Run({"--game", "quake4", Address(q4), "status"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("--password-stdin"), std::string::npos) << none.err;
    SessionRconPasswords noKeyring;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    try {
        // Called directly because Run uses the fixture's store and turns the exception into text.
        // The default timing does no harm, since the command fails before it waits for a server.
        RunRcon({"--game", "quake4", Address(q4), "status"}, noKeyring, in, out, err, false);
        ADD_FAILURE() << "ran without a password";
    } catch (const CommandFailure& failure) {
        EXPECT_STREQ(failure.what(), "no Secret Service runs, so no rcon password is stored: "
                                     "give it on standard input with --password-stdin");
    }
    // Three runs named this server, but the two without a password stopped before sending.
    EXPECT_EQ(farm.RequestCount(q4), 1) << "only the wrong password's command went out";
}

// An IPv6 server's console, its password kept under the address as the window writes it.
TEST(CliRconIPv6, RunsTheCommandOnALabServerOnTheIPv6Loopback) {
    SKIP_WITHOUT_IPV6();
    lab::ServerFarm farm("::1");
    const lab::SimServer server = lab::GenerateServer(lab::LabGame::Quake3, 9, 0);
    farm.Add(server);
    farm.Start();
    const std::string address = "[::1]:" + std::to_string(farm.PortOf(0));
    KeyringLike store;
    // Kept under "[::1]" while the command below is given "[0:0::1]". The password is found only
    // if both spellings are brought to the same form before the lookup.
    store.Keep(GAME_QUAKE3, address, server.rconPassword);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    RconSession::Timing timing;
    timing.answerWait = 1s;
    EXPECT_EQ(
        RunRcon({"--game", "quake3", "[0:0::1]:" + std::to_string(farm.PortOf(0)), "say", "hello"},
                store, in, out, err, false, timing),
        0)
        << err.str();
    EXPECT_EQ(out.str(), "broadcast: chat \"console: hello\"\n");
    // One request shows that the command was not sent a second time, which for "say" would repeat
    // the chat line.
    EXPECT_EQ(farm.RequestCount(0), 1);
}

TEST_F(CliRcon, AHostileReplyReachesTheTerminalWithoutControlCharacters) {
    const RconRun run = Run({"--game", "quake3", "--password-stdin", Address(q3), "banner"},
                            quake3.rconPassword + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.out.find('\x7F'), std::string::npos);
    // C2 9B is the UTF-8 form of U+009B, which some terminals treat like ESC followed by "[".
    EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos) << "no C1 control either";
    EXPECT_EQ(run.out.find("^1"), std::string::npos);
    // Markup and entities are plain text to a terminal, so they must arrive unchanged.
    EXPECT_NE(run.out.find("Welcome to <b>the lab</b> &amp;"), std::string::npos) << run.out;
    // The % sequences come through as they were sent, which shows that the reply is not used as a
    // format string.
    EXPECT_NE(run.out.find("\n%1 %s\n"), std::string::npos) << "lines stay lines";
}

TEST_F(CliRcon, UsageErrorsSendNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--game", "quake3", Address(q3)},                              // no command
        {"--game", "quake3"},                                           // no address
        {Address(q3), "status"},                                        // no game
        {"--game", "quake3", "--password", "x", Address(q3), "status"}, // never an argument
        {"--game", "quake3", "127.0.0.1", "status"},                    // no port
        {"--game", "nosuch", Address(q3), "status"},
        {"--game", "quake3", Address(q3), "say", "a\nb"}, // a second line
    };
    for (const auto& args : cases) {
        const RconRun run = Run(args, quake3.rconPassword + "\n");
        // Run gives kExitUsage for a UsageError and 1 for a CommandFailure, so this also shows
        // that the arguments were refused before the missing password could be reported.
        EXPECT_EQ(run.status, kExitUsage) << run.err;
    }
    // A password the game's servers cannot read is the password's fault, not the command's.
    EXPECT_EQ(Run({"--game", "quake3", "--password-stdin", Address(q3), "status"}, "a b\n").status,
              1);
    // Covers the rows above and the unreadable password: each was turned down before anything went
    // to the server.
    EXPECT_EQ(farm.RequestCount(q3), 0);
}

} // namespace
} // namespace tarnwick::cli
