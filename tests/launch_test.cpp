/*
 * Checks how a game's settings and a server's reported details turn into a started process. The
 * plan tests pass a GameDefinition and a GameServer to BuildLaunchPlan and compare the resulting
 * words, command line and paths without starting anything. The fixture tests go through
 * GameDefinition::Launch with a shell script as the game; the script writes what it received to a
 * file, which the test waits for and reads back. Refusals and failures are read from a recording
 * message sink, and a refused launch must leave no such file.
 */
#include "core/games/command_words.h"
#include "core/games/game_definition.h"
#include "core/games/launch_plan.h"
#include "core/messages/message_sink.h"
#include "core/servers/create_server.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnwick {
namespace {

using Words = std::vector<std::string>;

// Keeps messages in the order they were shown, so a test can check their number as well as their
// text. An empty list means the launch had nothing to report.
class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The default host lies in a range reserved for documentation, so it belongs to no real server.
std::unique_ptr<GameServer> Server(GameId id, std::string host = "203.0.113.7",
                                   std::uint16_t port = 27960) {
    return CreateServer(id, std::move(host), port);
}

// Sets a single default installation that serves whatever version the server reports. The default
// folder is not created by these tests; they compare it as text.
GameDefinition Game(GameId id, Installation installation = {"game.sh", "/opt/game", ""}) {
    GameDefinition game(id, nullptr, "");
    game.SetInstallations(Installations::WithDefault(installation));
    return game;
}

// A mod equal to the game's base folder adds no fs_game words, and ETMAIN shows that case is
// ignored there. The command line keeps a place for each absent part: with neither mod nor
// password three spaces stand before +connect, with a mod alone two. The space at the end precedes
// the empty additional parameters.
TEST(LaunchPlan, TokensOfEachGame) {
    const struct {
        GameId id;
        const char* modKey;
        const char* mod; // nullptr: the server reports none
        const char* password;
        Words arguments;
        const char* commandLine;
    } cases[] = {
        {GAME_QUAKE3, "gamename", "baseq3", "", Words{"game.sh", "+connect", "203.0.113.7:27960"},
         "game.sh   +connect 203.0.113.7:27960 "},
        {GAME_QUAKE3, "gamename", "osp", "",
         Words{"game.sh", "+set", "fs_game", "osp", "+connect", "203.0.113.7:27960"},
         "game.sh +set fs_game osp  +connect 203.0.113.7:27960 "},
        {GAME_QUAKE3, "gamename", nullptr, "", Words{"game.sh", "+connect", "203.0.113.7:27960"},
         "game.sh   +connect 203.0.113.7:27960 "},
        {GAME_ET, "gamename", "ETMAIN", "", Words{"game.sh", "+connect", "203.0.113.7:27960"},
         "game.sh   +connect 203.0.113.7:27960 "},
        {GAME_ET, "gamename", "etpro", "pass word",
         Words{"game.sh", "+set", "fs_game", "etpro", "+set", "password", "pass word", "+connect",
               "203.0.113.7:27960"},
         "game.sh +set fs_game etpro +set password \"pass word\" +connect 203.0.113.7:27960 "},
        {GAME_ETQW, "fs_game", "base", "",
         Words{"game.sh", "+set", "net_autoConnectServer", "203.0.113.7:27960"},
         "game.sh   +set net_autoConnectServer 203.0.113.7:27960 "},
        {GAME_WARSOW, "fs_game", "basewsw", "", Words{"game.sh", "+connect", "203.0.113.7:27960"},
         "game.sh   +connect 203.0.113.7:27960 "},
        {GAME_WARSOW, "fs_game", "racesow_0.5", "",
         Words{"game.sh", "+set", "fs_game", "racesow_0.5", "+connect", "203.0.113.7:27960"},
         "game.sh +set fs_game racesow_0.5  +connect 203.0.113.7:27960 "},
        {GAME_QUAKE4, "fs_game", "q4base", "", Words{"game.sh", "+connect", "203.0.113.7:27960"},
         "game.sh   +connect 203.0.113.7:27960 "},
        // An empty mod is the game's own folder: the line keeps the token, the vector has none.
        {GAME_DOOM3, "fs_game", "", "", Words{"game.sh", "+connect", "203.0.113.7:27960"},
         "game.sh +set fs_game   +connect 203.0.113.7:27960 "},
    };
    for (const auto& c : cases) {
        const GameDefinition game = Game(c.id);
        std::unique_ptr<GameServer> server = Server(c.id == GAME_ETQW ? GAME_ETQW : c.id);
        // Clearing first leaves the row's mod as the sole entry. A null mod keeps the key absent,
        // which gives a different command line from a key with an empty value, as the Doom 3 row
        // shows.
        server->info.Clear();
        if (c.mod != nullptr) {
            server->info.SetAt(c.modKey, c.mod);
        }
        server->password = c.password;
        LaunchPlanResult result = BuildLaunchPlan(game, *server);
        // Stops here on a refusal, because the checks below dereference the plan.
        ASSERT_TRUE(result.plan) << c.commandLine << ": " << result.refusal;
        EXPECT_EQ(result.plan->arguments, c.arguments) << c.commandLine;
        EXPECT_EQ(result.plan->commandLine, c.commandLine);
        EXPECT_EQ(result.plan->program, "/opt/game/game.sh");
        EXPECT_EQ(result.plan->workingDirectory, "/opt/game");
        // Among these games, Quake 3 alone is bound to one processor by default.
        EXPECT_EQ(result.plan->firstProcessorOnly, c.id == GAME_QUAKE3);
    }
}

TEST(LaunchPlan, InstallationOfTheServersVersion) {
    GameDefinition game = Game(GAME_QUAKE3, {"ioquake3", "/usr/games/", "+set r_mode 4"});
    // This installation is used for servers of one version; the one given to Game stays the
    // default for the others.
    game.GetInstallations().Set("Q3 1.16", {"quake3-116", "/opt/q3-116", "+set \"cl_x\" 'a b'"});
    std::unique_ptr<GameServer> server = Server(GAME_QUAKE3);

    // The version is written in another case than the installation's key and must still match it.
    server->info.SetAt("protocol", "q3 1.16");
    LaunchPlan old = *BuildLaunchPlan(game, *server).plan;
    EXPECT_EQ(old.program, "/opt/q3-116/quake3-116");
    EXPECT_EQ(old.workingDirectory, "/opt/q3-116");
    // The additional parameters follow the connect words. Their quotes are resolved in the
    // argument list, where 'a b' is one word, but stay as typed in the command line below.
    EXPECT_EQ(old.arguments,
              (Words{"quake3-116", "+connect", "203.0.113.7:27960", "+set", "cl_x", "a b"}));
    EXPECT_EQ(old.commandLine, "quake3-116   +connect 203.0.113.7:27960 +set \"cl_x\" 'a b'");

    // No installation was set for this version, so the default applies. Its folder ends in a
    // slash, which must not be doubled in the program path.
    server->info.SetAt("protocol", "Q3 1.32");
    LaunchPlan current = *BuildLaunchPlan(game, *server).plan;
    EXPECT_EQ(current.program, "/usr/games/ioquake3");
    EXPECT_EQ(current.arguments,
              (Words{"ioquake3", "+connect", "203.0.113.7:27960", "+set", "r_mode", "4"}));

    // Without a folder the bare name is kept, and an absolute program path overrides the folder.
    EXPECT_EQ(ProgramPath("", "ioquake3"), "ioquake3");
    EXPECT_EQ(ProgramPath("/usr/games", "/opt/bin/q3"), "/opt/bin/q3");
}

// Quoted and bare pieces that touch form one word, so d'e'f gives def, and '' gives an empty word.
// Inside double quotes a backslash escapes a quote or another backslash but is kept before d.
// Variables, backquotes, tilde and star stay plain text.
TEST(LaunchPlan, CommandWordsSplitLikeAShellWithoutExpansion) {
    const struct {
        const char* text;
        // No value means malformed text, such as an open quote or a backslash at the end. Empty
        // text is valid and gives an empty list.
        std::optional<Words> words;
    } cases[] = {
        {"", Words{}},
        {"  +set  r_mode\t4 \n", Words{"+set", "r_mode", "4"}},
        {"+set name \"Big Bob\"", Words{"+set", "name", "Big Bob"}},
        {"'a \"b\" c' d'e'f", Words{"a \"b\" c", "def"}},
        {"\"a\\\"b\\\\c\\d\"", Words{"a\"b\\c\\d"}},
        {"x\\ y \\'z", Words{"x y", "'z"}},
        {"$HOME `id` $(id) ~ *", Words{"$HOME", "`id`", "$(id)", "~", "*"}},
        {"'' x", Words{"", "x"}},
        {"\"open", std::nullopt},
        {"it's", std::nullopt},
        {"end\\", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommandWords(c.text), c.words) << c.text;
    }
}

// Owns a fresh directory for its lifetime and deletes it with everything inside.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwick-launch-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer and
        // not a constant.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A stand-in game that records what it was started with into record.txt in its working
// directory: its arguments, directory, session, process id, processors, standard input and
// whether descriptor 57 of the browser reached it.
constexpr const char* kRecorder = R"sh(#!/bin/sh
{
  for a in "$@"; do printf 'arg:%s\n' "$a"; done
  printf 'cwd:%s\n' "$(pwd -P)"
  printf 'sid:%s\n' "$(sed 's/.*) //' /proc/$$/stat | cut -d' ' -f4)"
  printf 'pid:%s\n' "$$"
  sed -n 's/^Cpus_allowed_list:[[:space:]]*/cpus:/p' /proc/$$/status
  printf 'stdin:%s\n' "$(readlink /proc/$$/fd/0)"
  if [ -e /proc/$$/fd/57 ]; then echo fd57:open; else echo fd57:closed; fi
} > record.tmp
mv record.tmp record.txt
)sh";

// GoogleTest builds a new fixture for every test, so each has its own folder and script, and a
// record can't be left over from another test.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The space in the name shows that the folder is passed on whole and never split into
        // words.
        gameDir_ = temp_.path() / "game dir";
        std::filesystem::create_directories(gameDir_);
        // The temporary stream is closed at the end of this statement. The script is thus complete
        // before it runs, and no open write descriptor gets in the way of executing it.
        std::ofstream(gameDir_ / "game.sh") << kRecorder;
        chmod((gameDir_ / "game.sh").c_str(), 0755);
    }

    GameDefinition MakeGame(GameId id, std::string parameters = "") {
        return Game(id, {"game.sh", gameDir_.string(), std::move(parameters)});
    }

    // The record's lines, once the stand-in has written it.
    Words WaitForRecord() {
        const std::filesystem::path record = gameDir_ / "record.txt";
        // Waits at most 1000 times 10 ms, about 10 s. The script renames its finished file to
        // record.txt, so once the name exists the content is complete. After a timeout the file
        // can't be opened and the result is an empty list.
        for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Words lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Returns the rest of the first line that starts with the prefix, so "arg:" gives the first
    // argument. A field that is absent yields a visible marker, unlike one that is present but
    // empty.
    static std::string Find(const Words& lines, const std::string& prefix) {
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0) {
                return line.substr(prefix.size());
            }
        }
        return "(missing)";
    }

    static std::string OwnCpus() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Cpus_allowed_list:", 0) == 0) {
                // 18 is the length of "Cpus_allowed_list:". Skipping the blanks after it mirrors
                // the script's sed command, so both texts can be compared directly.
                return line.substr(line.find_first_not_of(" \t", 18));
            }
        }
        return "";
    }

    TempDir temp_;
    std::filesystem::path gameDir_;
    RecordingSink sink_;
};

TEST_F(LaunchTest, StartsTheGameInItsOwnSessionAndDirectory) {
    const GameDefinition game = MakeGame(GAME_ET, "+set name \"Big Bob\" '+x y'");
    std::unique_ptr<GameServer> server = Server(GAME_ET, "127.0.0.1", 27961);
    server->info.SetAt("gamename", "etpro");
    server->password = "s3cret word";
    // A descriptor the browser holds open must not reach the game.
    const int fd = open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the new descriptor, so 57 would survive into the game
    // unless the launch deals with it.
    ASSERT_EQ(dup2(fd, 57), 57);
    close(fd);

    ASSERT_TRUE(game.Launch(*server, sink_));
    // Closed only after Launch, as the descriptor has to be open while the game is being started.
    close(57);
    EXPECT_TRUE(sink_.messages.empty());

    const Words record = WaitForRecord();
    Words arguments;
    for (const std::string& line : record) {
        if (line.rfind("arg:", 0) == 0) {
            arguments.push_back(line.substr(4));
        }
    }
    // The password and the quoted parameters arrive as single arguments although they contain
    // spaces, and '+x y' is not split at its plus.
    EXPECT_EQ(arguments, (Words{"+set", "fs_game", "etpro", "+set", "password", "s3cret word",
                                "+connect", "127.0.0.1:27961", "+set", "name", "Big Bob", "+x y"}));
    // The script prints its directory with links resolved, so the expected path has to be made
    // canonical too.
    EXPECT_EQ(Find(record, "cwd:"), std::filesystem::canonical(gameDir_).string());
    // The process that leads a session has a process id equal to the session id. The next check
    // makes sure it is not the session of the test itself.
    EXPECT_EQ(Find(record, "sid:"), Find(record, "pid:")); // a session leader
    EXPECT_NE(Find(record, "sid:"), std::to_string(getsid(0)));
    // This game is not bound to one processor, so it inherits the full set of the test process.
    EXPECT_EQ(Find(record, "cpus:"), OwnCpus());
    EXPECT_EQ(Find(record, "stdin:"), "/dev/null");
    EXPECT_EQ(Find(record, "fd57:"), "closed");
}

TEST_F(LaunchTest, ForceNoSMPBindsTheGameToTheFirstAllowedProcessor) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    // The test may itself be confined to some processors, so 0 can't be assumed. With 2, 3 and 5
    // allowed, the loop stops at 2 and the record must say 2.
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    const std::string before = OwnCpus();

    const GameDefinition game = MakeGame(GAME_QUAKE3); // "ForceNoSMP" by default
    ASSERT_TRUE(game.IsForceNoSMP());
    ASSERT_TRUE(game.Launch(*Server(GAME_QUAKE3, "127.0.0.1", 27960), sink_));
    const Words record = WaitForRecord();
    EXPECT_EQ(Find(record, "cpus:"), std::to_string(first));
    // The server reports no mod and has no password, so the connect words come first.
    EXPECT_EQ(Find(record, "arg:"), "+connect");
    // Compared with the set read before the launch: the binding must take effect in the started
    // process alone.
    EXPECT_EQ(OwnCpus(), before); // the browser itself stays unbound
}

// Each row puts one bad value in a mod name, password or host. Mod names may not hold blanks, path
// separators of either kind, two dots in a row or a semicolon. Passwords may not hold a plus,
// quote, semicolon or line break, though a space is accepted, as the plan test shows. A host may
// not be empty or start with a minus.
TEST_F(LaunchTest, HostileServerTextStartsNothing) {
    const struct {
        GameId id;
        const char* key; // info key to set, or "password" / "host"
        std::string value;
    } cases[] = {
        {GAME_QUAKE3, "gamename", "x +exec evil"},
        {GAME_QUAKE3, "gamename", "+exec"},
        {GAME_WARSOW, "fs_game", "two words"},
        {GAME_WARSOW, "fs_game", ".."},
        {GAME_WARSOW, "fs_game", "."},
        {GAME_DOOM3, "fs_game", "../../etc"},
        {GAME_DOOM3, "fs_game", "a..b"},
        {GAME_QUAKE4, "fs_game", "mods/evil"},
        {GAME_QUAKE4, "fs_game", "mods\\evil"},
        {GAME_ETQW, "fs_game", "x;quit"},
        {GAME_ET, "gamename", "x\nquit"},
        {GAME_ET, "gamename", std::string("x\0y", 3)},
        {GAME_QUAKE3, "password", "a+b"},
        {GAME_QUAKE3, "password", "line\nend"},
        {GAME_QUAKE3, "password", "cr\rend"},
        {GAME_QUAKE3, "password", "x;quit"},
        {GAME_QUAKE3, "password", "quo\"te"},
        {GAME_QUAKE3, "host", "1.2.3.4 +exec evil"},
        {GAME_QUAKE3, "host", "host+x"},
        {GAME_QUAKE3, "host", "two words"},
        {GAME_QUAKE3, "host", "-option"},
        {GAME_QUAKE3, "host", ""},
        {GAME_QUAKE3, "host", "a;b"},
    };
    for (const auto& c : cases) {
        const std::string key = c.key;
        // The host is given when the server is created, while a password or an info value is set
        // on the finished object.
        std::unique_ptr<GameServer> server =
            Server(c.id, key == "host" ? c.value : "127.0.0.1", 27960);
        if (key == "password") {
            server->password = c.value;
        } else if (key != "host") {
            server->info.SetAt(key, c.value);
        }
        // A new sink for each row, so that the count of one below belongs to this launch alone.
        RecordingSink sink;
        EXPECT_FALSE(MakeGame(c.id).Launch(*server, sink)) << c.value;
        ASSERT_EQ(sink.messages.size(), 1u) << c.value;
        EXPECT_NE(sink.messages[0].find("Nothing was started."), std::string::npos);
    }

    RecordingSink sink;
    // The server is harmless here; the fault lies in the player's own parameters. It gets a
    // message of its own that names the game and points to the settings.
    EXPECT_FALSE(MakeGame(GAME_QUAKE3, "+set name \"open").Launch(*Server(GAME_QUAKE3), sink));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "The additional parameters of Quake 3 have a quote that is not "
                                "closed.\nCheck the game configuration settings.");

    // Nothing ran: the stand-in would have left its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Every launch above used this folder, so one check covers them all. The pause before it gives
    // a wrongly started script time to write.
    EXPECT_FALSE(std::filesystem::exists(gameDir_ / "record.txt"));
}

TEST_F(LaunchTest, AMissingOrNonExecutableProgramIsReported) {
    // The file exists but is created without execute permission, which separates this case from
    // the absent program.
    std::ofstream(gameDir_ / "plain.txt") << "not a program";
    const struct {
        Installation installation;
        std::string program;
    } cases[] = {
        {{"absent", gameDir_.string(), ""}, (gameDir_ / "absent").string()},
        {{"plain.txt", gameDir_.string(), ""}, (gameDir_ / "plain.txt").string()},
        {{"game.sh", (gameDir_ / "nowhere").string(), ""},
         (gameDir_ / "nowhere" / "game.sh").string()},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        const GameDefinition game = Game(GAME_WARSOW, c.installation);
        // The failure has to be known before Launch returns, since both the result and the message
        // are checked right after it.
        EXPECT_FALSE(game.Launch(*Server(GAME_WARSOW), sink));
        // Comparing the whole list also demands that there is exactly one message, with the full
        // path of the program that was tried.
        EXPECT_EQ(sink.messages, Words{"Failed to launch " + c.program +
                                       "\nCheck the game configuration settings."});
    }
}

} // namespace
} // namespace tarnwick
