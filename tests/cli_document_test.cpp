// tarnwick-cli's commands over the document, run in-process against the lab with real settings
// files and a real Secret Service: refresh (and its Ctrl-C), list with its filters, import,
// add, delete-old, favourite, password and config.

#include "app/cli/best_command.h"
#include "app/cli/buddies_command.h"
#include "app/cli/config_command.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/find_player_command.h"
#include "app/cli/lan_command.h"
#include "app/cli/list_command.h"
#include "app/cli/list_commands.h"
#include "app/cli/refresh_command.h"
#include "app/cli/usage_error.h"
#include "platform/secret_service/secret_service_store.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/child_process.h"
#include "tests/support/closed_port.h"
#include "tests/support/descriptor_room.h"
#include "tests/support/document_support.h"
#include "tests/support/scripted_lab.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

namespace tarnwick::cli {
namespace {

using lab::Behaviour;
using test::Quake3Lab;

// One command's run: its status and what it printed.
struct Ran {
    int status = 0;
    std::string out;
    std::string err;
};

// Each test gets its own temporary folder with an INI settings file and a data folder. Several
// commands run one after another in a test share these, so what one saves the next one reads, as
// with separate runs of the program.
class CliDocument : public testing::Test {
protected:
    CliDocument() {
        // The store keeps the pointer to storeMessages_, so that member has to outlive it; the
        // declaration order below sees to that.
        settings_ =
            std::make_unique<QtSettingsStore>((folder_ / "settings.ini").string(), &storeMessages_);
        // Nothing on the network: every master on loopback, where these tests serve them.
        test::PointMastersAt(*settings_, 9);
        // One ping sample, so that a server's requests count its queries.
        WriteSetting(*settings_, kPingSamples, 1);
    }

    using Command = int (*)(const std::vector<std::string>&, CliServices&);

    // Calls a command in-process with string streams for its input and output. A CommandFailure is
    // thrown on to the test, and the text printed so far is lost, unless RunAsMain asked for it to
    // be reported; other exceptions pass through in both cases.
    Ran Run(Command command, std::vector<std::string> args, const std::string& input = "") {
        // Appended after the test's own arguments, so an option that a test leaves without its
        // value is followed by "--data-dir".
        args.insert(args.end(), {"--data-dir", (folder_ / "data").string()});
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        CliServices services{*settings_, passwords_, countries_, in, out, err};
        Ran ran;
        try {
            ran.status = command(args, services);
        } catch (const CommandFailure& failure) {
            if (!asMain_) {
                throw;
            }
            // As main reports it.
            ran.status = kExitFailure;
            // Written to the same stream as the command's own messages, so a test sees both in the
            // order a user would.
            err << "tarnwick-cli: " << failure.what() << '\n';
        }
        ran.out = out.str();
        ran.err = err.str();
        return ran;
    }
    // The status and lines of a command that fails as main would report them.
    Ran RunAsMain(Command command, std::vector<std::string> args, const std::string& input = "") {
        // Run reads this flag in its catch block; it is reset so that later runs in the same test
        // throw again.
        asMain_ = true;
        Ran ran = Run(command, std::move(args), input);
        asMain_ = false;
        return ran;
    }

    // Runs list for Quake 3 with the given filters and returns the parsed array. The fixed options
    // go in front, so the caller's may end in any position.
    nlohmann::json ListJson(std::vector<std::string> args) {
        args.insert(args.begin(), {"--game", "quake3", "--json"});
        const Ran ran = Run(RunListCommand, args);
        // An ASSERT cannot be used in a function that returns a value. On a failure the message
        // shows the command's error output before the parse gets its turn.
        EXPECT_EQ(ran.status, 0) << ran.err;
        return nlohmann::json::parse(ran.out);
    }

    // The lab's servers answer after 100 ms and are asked one at a time, so their queries take
    // long enough for a Ctrl-C to land among them.
    void QuerySlowlyOneAtATime(Quake3Lab& lab) {
        for (std::size_t i = 0; i < lab.servers.size(); ++i) {
            lab.farm.SetDelay(i, 100);
        }
        settings_->WriteInt("Settings", "FastRefresh", 0);
        settings_->WriteInt("Settings", "QueryServerCount", 1);
    }

    // Ctrl-C once the queries have begun: when the lab's second server is asked.
    static std::thread CtrlCOnceQueriesBegin(const Quake3Lab& lab) {
        // The signal goes to this very process, where the command under test is running on the
        // main thread. The loop ends when server 1 has a request, so the lab needs at least two
        // servers and must outlive the thread; the caller joins it.
        return std::thread([&lab] {
            while (lab.farm.RequestCount(1) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::kill(::getpid(), SIGINT);
        });
    }

    // Set by RunAsMain for the length of one run.
    bool asMain_ = false;
    // Members are destroyed in reverse order: the two stores that hold a pointer to storeMessages_
    // go before it, and the folder goes last, after the settings file in it is no longer used.
    test::TempFolder folder_;
    test::CollectedMessages storeMessages_;
    std::unique_ptr<QtSettingsStore> settings_;
    SecretServiceStore passwords_{&storeMessages_};
    CountryLookup countries_;
};

std::string MasterOption(const Quake3Lab& lab) {
    return "127.0.0.1:" + std::to_string(lab.MasterPort());
}

// Follows one list from the master through the saved file to list's JSON and table. Of five
// servers the last is silent, so five are added and queried but four answer.
TEST_F(CliDocument, RefreshThenListWithFilters) {
    Quake3Lab lab({Behaviour::Normal, Behaviour::Normal, Behaviour::Normal, Behaviour::Normal,
                   Behaviour::Silent});
    settings_->WriteInt("Settings", "FastRefresh", 0);
    const Ran refreshed =
        Run(RunRefreshCommand, {"--game", "quake3", "--master", MasterOption(lab), "--json"});
    ASSERT_EQ(refreshed.status, 0) << refreshed.err;
    const auto result = nlohmann::json::parse(refreshed.out);
    EXPECT_EQ(result["added"], 5);
    EXPECT_EQ(result["queried"], 5);
    EXPECT_EQ(result["answered"], 4);
    EXPECT_EQ(result["listed"], 5);
    EXPECT_EQ(result["cancelled"], false);
    EXPECT_EQ(result["master"], "answered");
    EXPECT_FALSE(result.contains("reason"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Q3Servers.xml"));

    // --new-only finds nothing new and queries nothing.
    const Ran again = Run(RunRefreshCommand, {"--game", "quake3", "--new-only", "--master",
                                              MasterOption(lab), "--json"});
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(nlohmann::json::parse(again.out)["queried"], 0);
    // Still the one request of the first refresh. The count is exact because the fixture sets one
    // ping sample per query.
    EXPECT_EQ(lab.farm.RequestCount(0), 1);

    // The list in list order, as the document filters it, in the same objects as query --json.
    nlohmann::json all = ListJson({});
    // TV servers are hidden by default. The silent server at index 4 is expected whatever its
    // kind, since it has told nothing that could mark it as TV.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 5; ++i) {
        if (!lab.servers[i].tv || i == 4) {
            expected.push_back("127.0.0.1:" + std::to_string(lab.PortOf(i)));
        }
    }
    std::vector<std::string> listed;
    for (const auto& server : all) {
        listed.push_back(server["server"]);
        EXPECT_TRUE(server.contains("info") && server.contains("players") &&
                    server.contains("bots") && server.contains("ping"));
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(all.back()["answered"], false);

    // Taken from the lab instead of being written out, so the filter is tried with a mod that at
    // least one server runs.
    const std::string mod = lab.servers[0].Info("gamename").value_or("");
    for (const auto& server : ListJson({"--where", "gamename=" + mod})) {
        EXPECT_EQ(server["info"]["gamename"], mod);
    }
    EXPECT_TRUE(ListJson({"--where", "gamename=no such mod"}).empty());
    // The expected number is counted from the unfiltered list, whose "protocol" already holds the
    // version's readable name.
    EXPECT_EQ(ListJson({"--version", "Q3 1.32"}).size(),
              static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const auto& s) {
                  return s["info"].value("protocol", "") == "Q3 1.32";
              })));
    for (const auto& server : ListJson({"--hide", "empty"})) {
        // "players" includes the bots, so a server with humans has more players than bots.
        EXPECT_GT(server["players"].size(), static_cast<std::size_t>(server["bots"].get<int>()));
    }
    for (const auto& server : ListJson({"--tv"})) {
        EXPECT_EQ(server["info"]["game"], "GTV3");
    }
    EXPECT_TRUE(ListJson({"--group", "nobody"}).empty());

    // The readable table: a header of the shown columns, then one line per server.
    const Ran table = Run(RunListCommand, {"--game", "quake3"});
    ASSERT_EQ(table.status, 0);
    // Reading the header through a stream leaves table.out whole; the count below therefore
    // includes the header's line end, hence the extra one.
    std::istringstream lines(table.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_TRUE(header.starts_with("Nationality  Passworded  Server IP"));
    EXPECT_NE(header.find("Ping"), std::string::npos);
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'),
              static_cast<long>(expected.size() + 1));

    // The stored show options are the base, and the options change nothing stored.
    settings_->WriteInt("Settings\\Filters", "TV", 1);
    // A stored filter of 1 must give the same list as the option does.
    EXPECT_EQ(ListJson({}), ListJson({"--tv"}));
    // "--hide empty" was used above, yet the key is still unset: options apply to one run.
    EXPECT_EQ(settings_->GetInt("Settings\\Filters", "Empty"), std::nullopt);
}

// The interrupt comes after the master's list has been taken in, so all 30 servers are listed
// while only some have been queried. Those that answered before the stop must be found in the
// saved file.
TEST_F(CliDocument, CtrlCCancelsTheRefreshAndWhatWasQueriedIsSaved) {
    Quake3Lab lab(std::vector<Behaviour>(30, Behaviour::Slow));
    QuerySlowlyOneAtATime(lab);
    std::thread interrupter = CtrlCOnceQueriesBegin(lab);
    const Ran ran =
        Run(RunRefreshCommand, {"--game", "quake3", "--master", MasterOption(lab), "--json"});
    // Joined before any check, since an ASSERT that returns early with the thread still joinable
    // would end the whole process.
    interrupter.join();
    EXPECT_EQ(ran.status, kExitInterrupted) << ran.err;
    const auto result = nlohmann::json::parse(ran.out);
    EXPECT_EQ(result["cancelled"], true);
    EXPECT_EQ(result["listed"], 30);
    // At least one and fewer than all: the run was stopped in the middle. The exact number depends
    // on timing.
    EXPECT_GE(result["queried"].get<int>(), 1);
    EXPECT_LT(result["queried"].get<int>(), 30);

    // The list was saved with every server and the answers that came.
    const nlohmann::json listed = ListJson({"--tv"});
    // The TV list and the default list do not overlap, so together they make up the whole saved
    // list, silent servers included.
    const nlohmann::json others = ListJson({});
    int answered = 0;
    for (const auto& list : {listed, others}) {
        for (const auto& server : list) {
            answered += server["answered"].get<bool>() ? 1 : 0;
        }
    }
    EXPECT_EQ(listed.size() + others.size(), 30u);
    EXPECT_EQ(answered, result["answered"].get<int>());
}

// An import adds its servers before it queries them, so a Ctrl-C costs answers but no servers.
TEST_F(CliDocument, CtrlCCancelsAnImportsQueriesAndKeepsItsServers) {
    Quake3Lab lab(std::vector<Behaviour>(30, Behaviour::Slow));
    QuerySlowlyOneAtATime(lab);
    const auto file = folder_ / "servers.txt";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the command opens it.
    std::ofstream(file) << lab.AddressLines(0, 30);
    std::thread interrupter = CtrlCOnceQueriesBegin(lab);
    const Ran ran = Run(RunImportCommand, {"--game", "quake3", file.string()});
    interrupter.join();
    EXPECT_EQ(ran.status, kExitInterrupted) << ran.err;
    EXPECT_EQ(ran.out, "Successfully imported 30 servers\n");
    // The last of 30 servers asked one at a time: a request here would mean that the queue ran on
    // after the interrupt.
    EXPECT_EQ(lab.farm.RequestCount(29), 0) << "the queries stopped";
    EXPECT_EQ(ListJson({"--tv"}).size() + ListJson({}).size(), 30u);
}

// --hide botsonly leaves out the servers whose players are all bots, and nothing else.
TEST_F(CliDocument, ListHidesServersOfOnlyBots) {
    // Four servers, one for each mix of humans and bots, named after it so that the checks can
    // compare names.
    test::ScriptedLab lab(lab::LabGame::Quake3,
                          {
                              {"only bots", {test::Bot("Sarge"), test::Bot("Grism")}},
                              {"mixed", {test::Bot("Sarge"), test::Player("^1Zeph", "Zeph")}},
                              {"humans", {test::Player("Ann", "Ann")}},
                              {"empty", {}},
                          });
    const auto file = folder_ / "servers.txt";
    std::ofstream(file) << lab.AddressLines();
    // The import also queries the servers, which is how their names and players get into the
    // stored list.
    ASSERT_EQ(Run(RunImportCommand, {"--game", "quake3", file.string()}).status, 0);
    const auto names = [](const nlohmann::json& servers) {
        std::set<std::string> found;
        for (const auto& server : servers) {
            found.insert(server["info"]["sv_hostname"].get<std::string>());
        }
        return found;
    };
    EXPECT_EQ(names(ListJson({})),
              (std::set<std::string>{"only bots", "mixed", "humans", "empty"}));
    // "empty" stays, because a server without players has no bots either.
    EXPECT_EQ(names(ListJson({"--hide", "botsonly"})),
              (std::set<std::string>{"mixed", "humans", "empty"}));
    // Hiding empty servers goes by humans, so the one with only bots is dropped as well.
    EXPECT_EQ(names(ListJson({"--hide", "empty"})), (std::set<std::string>{"mixed", "humans"}));
    // In the settings a filter of 0 means hide, and does the same as the option.
    settings_->WriteInt("Settings\\Filters", "BotsOnly", 0);
    EXPECT_EQ(names(ListJson({})), (std::set<std::string>{"mixed", "humans", "empty"}));
}

// find-player reads the stored lists: names through their colour codes of either family, case
// ignored in Latin-1 and UTF-8 names, one game or all of them.
TEST_F(CliDocument, FindPlayerLooksThroughColourCodesAndCase) {
    // Each player has the name as sent and the name with the colour codes stripped. "J\xF6rg" is a
    // single Latin-1 byte for the umlaut, "Zo\xC3\xAB" is UTF-8; a search has to find both.
    test::ScriptedLab quake3(
        lab::LabGame::Quake3,
        {
            {"Fragfest", {test::Player("^1Ze^3phyr", "Zephyr", false, 12), test::Bot("Sarge")}},
            {"Nordic",
             {test::Player("J\xF6rg", "J\xF6rg"), test::Player("Zo\xC3\xAB", "Zo\xC3\xAB")}},
        });
    // Quake 4 has longer escapes: "^c900" and "^iabc" must go as a whole, leaving "zEPHYR".
    test::ScriptedLab quake4(lab::LabGame::Quake4,
                             {{"Strogg", {test::Player("^c900zE^iabcPHYR", "zEPHYR")}}});
    // find-player reads stored lists and sends no queries, so both games' lists are filled first.
    for (const auto& [game, lab] :
         {std::pair<std::string, test::ScriptedLab*>{"quake3", &quake3}, {"quake4", &quake4}}) {
        const auto file = folder_ / (game + ".txt");
        std::ofstream(file) << lab->AddressLines();
        ASSERT_EQ(Run(RunImportCommand, {"--game", game, file.string()}).status, 0);
    }

    Ran ran = Run(RunFindPlayerCommand, {"--game", "quake3", "zephyr"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    // One line per player, separated by tabs: name, address, server name. With --all-games the
    // game follows as a fourth field.
    EXPECT_EQ(ran.out, "Zephyr\t" + quake3.AddressOf(0) + "\tFragfest\n");
    // The colour code in the search text is stripped too, and the match may be part of a name.
    ran = Run(RunFindPlayerCommand, {"--game", "quake3", "--all-games", "^2ZEPH"});
    EXPECT_EQ(ran.out, "Zephyr\t" + quake3.AddressOf(0) + "\tFragfest\tquake3\n" + "zEPHYR\t" +
                           quake4.AddressOf(0) + "\tStrogg\tquake4\n");
    // Typed in UTF-8 with a capital umlaut, found in a Latin-1 name, and printed as UTF-8.
    EXPECT_EQ(Run(RunFindPlayerCommand, {"--game", "quake3", "j\xC3\x96rg"}).out,
              "J\xC3\xB6rg\t" + quake3.AddressOf(1) + "\tNordic\n");
    EXPECT_EQ(Run(RunFindPlayerCommand, {"--game", "quake3", "ZO\xC3\x8B"}).out,
              "Zo\xC3\xAB\t" + quake3.AddressOf(1) + "\tNordic\n");

    ran = Run(RunFindPlayerCommand, {"--game", "quake3", "--json", "sarge"});
    ASSERT_EQ(ran.status, 0);
    const nlohmann::json found = nlohmann::json::parse(ran.out);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["player"], "Sarge");
    EXPECT_EQ(found[0]["bot"], true);
    EXPECT_EQ(found[0]["game"], "quake3");
    EXPECT_EQ(found[0]["server"], quake3.AddressOf(0));
    EXPECT_EQ(found[0]["name"], "Fragfest");
    // One human plus one bot, of 16 places.
    EXPECT_EQ(found[0]["players"], "1+1 / 16");

    ran = Run(RunFindPlayerCommand, {"--game", "quake3", "--all-games", "nobody"});
    // Finding nobody is a failure for scripts to test. The readable form prints nothing then,
    // while --json still prints a valid empty array.
    EXPECT_EQ(ran.status, kExitFailure);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(Run(RunFindPlayerCommand, {"--game", "quake3", "--json", "nobody"}).out, "[]\n");
    EXPECT_THROW(Run(RunFindPlayerCommand, {"--game", "quake3"}), UsageError);
    EXPECT_THROW(Run(RunFindPlayerCommand, {"--game", "quake3", "a", "b"}), UsageError);
}

// The buddy list in the settings, and refresh --json telling each buddy's arrival once: a
// buddy on a server the filter hides counts, one who stays or comes back within ten minutes is
// not told again, and "BuddyAlerts" 0 tells nothing.
TEST_F(CliDocument, BuddiesAndTheirArrivalsAfterARefresh) {
    // This command takes the settings and an output stream directly, not CliServices, so it does
    // not go through Run. It returns the status with the printed text.
    const auto buddies = [this](std::vector<std::string> args) {
        std::ostringstream out;
        const int status = RunBuddiesCommand(args, *settings_, out);
        return std::pair{status, out.str()};
    };
    EXPECT_EQ(buddies({"add", "Zephyr"}).first, 0);
    EXPECT_EQ(buddies({"add", "j?rg"}).first, 0);
    EXPECT_EQ(buddies({"add", "ann", "--match", "exact"}).first, 0);
    EXPECT_EQ(buddies({"add", "ann", "--match", "contains"}).first, 0); // changes the match
    // Without --match a pattern is "contains", or "wildcard" when it has "?" or "*" in it. Adding
    // "ann" again changed its match in place, so it is listed once.
    EXPECT_EQ(buddies({"list"}).second, "Zephyr\tcontains\nj?rg\twildcard\nann\tcontains\n");
    EXPECT_EQ(buddies({"remove", "ann"}).first, 0);
    // Removing a buddy who is not listed is a failed command; an unknown match, a pattern of
    // nothing but colour codes or an unknown verb is a usage error.
    EXPECT_THROW(buddies({"remove", "ann"}), CommandFailure);
    EXPECT_THROW(buddies({"add", "x", "--match", "regex"}), UsageError);
    EXPECT_THROW(buddies({"add", "^1"}), UsageError);
    EXPECT_THROW(buddies({"frobnicate"}), UsageError);
    EXPECT_EQ(nlohmann::json::parse(buddies({"list", "--json"}).second),
              nlohmann::json::parse(R"([{"pattern": "Zephyr", "match": "contains"},
                                        {"pattern": "j?rg", "match": "wildcard"}])"));

    test::ScriptedLab lab(
        lab::LabGame::Quake3,
        {
            {"Fragfest", {test::Player("^1[FTW]Zeph^7yr", "[FTW]Zephyr")}},
            {"Locked", {test::Player("J\xF6rg", "J\xF6rg")}, {{"g_needpass", "1"}}},
            {"Quiet", {test::Player("Ann", "Ann")}},
        });
    const std::string master = "127.0.0.1:" + std::to_string(lab.StartMaster());
    // Hides "Locked" from the list; its player must be told of all the same.
    settings_->WriteInt("Settings\\Filters", "Password", 0);
    // Runs one refresh and returns the arrivals it reports. Each call moves the stored sightings
    // on, so the order of the calls below matters.
    const auto arrivals = [&] {
        const Ran ran = Run(RunRefreshCommand, {"--game", "quake3", "--master", master, "--json"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        return nlohmann::json::parse(ran.out)["buddies"];
    };
    const nlohmann::json first = arrivals();
    ASSERT_EQ(first.size(), 2u) << first.dump();
    EXPECT_EQ(first[0]["buddy"], "Zephyr");
    EXPECT_EQ(first[0]["player"], "[FTW]Zephyr");
    EXPECT_EQ(first[0]["server"], lab.AddressOf(0));
    EXPECT_EQ(first[0]["name"], "Fragfest");
    EXPECT_EQ(first[1]["player"], "J\xC3\xB6rg"); // on a server the filter hides
    EXPECT_EQ(ListJson({}).size(), 2u);

    EXPECT_TRUE(arrivals().empty()); // they stay
    // Takes the humans off server 0; the -1 further down brings the scripted ones back.
    lab.farm.SetHumans(0, 0);
    EXPECT_TRUE(arrivals().empty()); // Zephyr leaves
    lab.farm.SetHumans(0, -1);
    EXPECT_TRUE(arrivals().empty()); // and is back within ten minutes

    // A buddy just added is told at the next refresh, unless the alerts are off.
    EXPECT_EQ(buddies({"add", "ANN", "--match", "exact"}).first, 0);
    // With the alerts off the refresh says nothing, and Ann is not marked as told: she is reported
    // as soon as they are on again.
    settings_->WriteInt("Settings", "BuddyAlerts", 0);
    EXPECT_TRUE(arrivals().empty());
    settings_->WriteInt("Settings", "BuddyAlerts", 1);
    const nlohmann::json added = arrivals();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]["player"], "Ann");
    // The readable form says the same in a line.
    EXPECT_EQ(buddies({"remove", "ANN"}).first, 0);
    // The new entry counts as a buddy just added, so Ann is told of once more although she has not
    // left her server.
    EXPECT_EQ(buddies({"add", "ann"}).first, 0);
    const Ran text = Run(RunRefreshCommand, {"--game", "quake3", "--master", master});
    EXPECT_NE(text.out.find("Ann is on Quiet (" + lab.AddressOf(2) + ")\n"), std::string::npos)
        << text.out;
}

// One story told in steps, where each step builds on the list the earlier ones left. The numbers
// expected near the end hold only for this order.
TEST_F(CliDocument, ImportAddDeleteOldFavouritesAndPassword) {
    Quake3Lab lab({Behaviour::Normal, Behaviour::Normal, Behaviour::Silent, Behaviour::Normal});
    settings_->WriteInt("Settings", "FastRefresh", 0);
    const auto file = folder_ / "servers.txt";
    // The last line has no line end.
    std::ofstream(file) << lab.AddressLines(0, 2) << "127.0.0.1:" << lab.PortOf(2);

    Ran ran = Run(RunImportCommand, {"--game", "quake3", file.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "Successfully imported 3 servers\n");
    // The same file again adds nothing, and an import without a new server counts as failed.
    ran = Run(RunImportCommand, {"--game", "quake3", file.string()});
    EXPECT_EQ(ran.status, kExitFailure);
    EXPECT_EQ(ran.err, "tarnwick-cli: No new servers were found\n");
    ran = Run(RunImportCommand, {"--game", "quake3", (folder_ / "none" / "missing.txt").string()});
    EXPECT_EQ(ran.status, kExitFailure);
    // The message names the file without its folders.
    EXPECT_EQ(ran.err, "tarnwick-cli: Unable to open missing.txt to import servers\n");

    const std::string fourth = "127.0.0.1:" + std::to_string(lab.PortOf(3));
    ran = Run(RunAddCommand, {"--game", "quake3", "--group", "Clan", fourth});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(ran.out.starts_with(fourth + " added  ")) << ran.out;
    ran = Run(RunAddCommand, {"--game", "quake3", fourth});
    EXPECT_TRUE(ran.out.starts_with(fourth + " was listed already  ")) << ran.out;
    // A silent server: without a terminal the answer is no, --yes keeps it.
    ran = Run(RunAddCommand, {"--game", "quake3", "127.0.0.1:9"});
    EXPECT_EQ(ran.status, kExitFailure);
    EXPECT_NE(ran.err.find("No response from server - would you like to add the server anyway?"),
              std::string::npos);
    ran = Run(RunAddCommand, {"--game", "quake3", "--yes", "127.0.0.1:9"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "127.0.0.1:9 added\n");

    const std::string third = "127.0.0.1:" + std::to_string(lab.PortOf(2));
    ran = Run(RunFavouriteCommand, {"--game", "quake3", "add", "Clan", third});
    // Group names are stored in lower case and compared without regard to it: "Clan" from the add
    // and from here are one group, which now holds the fourth and the third server.
    EXPECT_EQ(ran.out, "added 1 to clan\n");
    EXPECT_EQ(ListJson({"--group", "CLAN"}).size(), 2u);
    ran = Run(RunFavouriteCommand, {"--game", "quake3", "remove", "clan", fourth});
    EXPECT_EQ(ran.out, "removed 1 from clan\n");
    EXPECT_EQ(ListJson({"--group", "clan"}).size(), 1u);
    EXPECT_THROW(Run(RunFavouriteCommand, {"--game", "quake3", "add", "clan", "127.0.0.2:1"}),
                 CommandFailure)
        << "not in the list";

    // Silent servers go unless in a group: 127.0.0.1:9 goes, the silent third stays.
    ran = Run(RunDeleteOldCommand, {"--game", "quake3"});
    EXPECT_EQ(ran.out, "deleted 1, listed 4\n");

    // The password is read from the input and not taken as an argument; giving it as one is a
    // usage error.
    ran = Run(RunPasswordCommand, {"--game", "quake3", third}, "s3cret\n");
    EXPECT_EQ(ran.out, "password stored for " + third + "\n");
    {
        CliServices services{*settings_, passwords_, countries_, std::cin, std::cout, std::cerr};
        // Opens the document anew, as a later command would, so the password must have come back
        // from the password store. The block closes this document before the next command opens
        // the same data folder.
        DocumentRun run(services, GAME_QUAKE3, (folder_ / "data").string());
        EXPECT_EQ(run.ListedServer(third).password, "s3cret");
    }
    // The list file must not contain the password in plain text.
    EXPECT_EQ(test::ReadFile(folder_ / "data" / "Q3Servers.xml").find("s3cret"), std::string::npos);
    // An empty line clears the stored password.
    ran = Run(RunPasswordCommand, {"--game", "quake3", third}, "\n");
    EXPECT_EQ(ran.out, "password cleared for " + third + "\n");
    {
        CliServices services{*settings_, passwords_, countries_, std::cin, std::cout, std::cerr};
        DocumentRun run(services, GAME_QUAKE3, (folder_ / "data").string());
        EXPECT_EQ(run.ListedServer(third).password, "");
    }
    // Neither the settings store nor the password store had anything to complain about in the
    // whole run.
    EXPECT_TRUE(storeMessages_.texts.empty());
}

// No Secret Service: the child that runs the command must not share the parent's D-Bus link.
class NoPasswords : public PasswordStore {
public:
    bool IsAvailable() override { return false; }
    PasswordMap LoadPasswords(const std::string&) override { return {}; }
    bool SaveChanges(const std::string&, const PasswordChanges&) override { return false; }
};

// With no file descriptor to be had, the query engine cannot start. The add must then fail with
// one line, send nothing and leave no list file. It runs in a child, so that the lowered limit
// does not touch the other tests.
TEST(CliDocumentFailure, AnEngineThatCannotRunSaysWhyInOneLineAndAddsNothing) {
    if (!test::ChildMayStartThreads()) {
        GTEST_SKIP() << "ThreadSanitizer lets this child start no threads";
    }
    const test::TempFolder folder;
    CHILD_VALUES_OR_SKIP(values, [&folder] {
        Quake3Lab lab(std::vector<Behaviour>(1, Behaviour::Normal));
        MemorySettingsStore settings;
        test::PointMastersAt(settings, 9);
        NoPasswords passwords;
        CountryLookup countries;
        // Takes the data folder as a parameter, so that the rehearsal and the real run do not
        // share a list.
        const auto add = [&](const std::string& data, std::ostringstream& out,
                             std::ostringstream& err) {
            std::filesystem::create_directories(data);
            std::istringstream in;
            CliServices services{settings, passwords, countries, in, out, err};
            // With --yes even a silent server would be added, so an absent list file shows that
            // the failure itself stopped the command.
            return RunAddCommand({"--game", "quake3", "--data-dir", data, "--yes",
                                  "127.0.0.1:" + std::to_string(lab.PortOf(0))},
                                 services);
        };
        // The same command with descriptors to spare first (in a folder of its own), for the
        // sanitizers' own.
        std::ostringstream spareOut;
        std::ostringstream spareErr;
        add((folder.path() / "spare").string(), spareOut, spareErr);
        // The rehearsal did query the server. Its requests are subtracted later, so that the last
        // value counts those of the second run alone.
        const int spareRequests = lab.farm.RequestCount(0);
        // Leaves no free descriptor and returns the former limit, which is put back right after
        // the command so that the checks can open files again.
        const rlimit limit = test::LeaveRoomFor(0);
        std::ostringstream out;
        std::ostringstream err;
        const int status = add((folder.path() / "data").string(), out, err);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // The system's own text for EMFILE is asked for at run time, since its wording depends on
        // the C library.
        const std::string line = "tarnwick-cli: Unable to query the servers: cannot wait for the "
                                 "servers' replies (" +
                                 std::generic_category().message(EMFILE) + ")\n";
        // Only integers travel back to the parent, so the texts are compared here and sent as 1 or
        // 0.
        return std::vector<int>{
            status, out.str().empty() ? 1 : 0, err.str() == line ? 1 : 0,
            std::filesystem::exists(folder.path() / "data" / "Q3Servers.xml") ? 1 : 0,
            lab.farm.RequestCount(0) - spareRequests};
    });
    ASSERT_EQ(values.size(), 5U);
    EXPECT_EQ(values[0], kExitFailure);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 1) << "one line on standard error says what failed and why";
    EXPECT_EQ(values[3], 0) << "nothing was added, so nothing was saved";
    EXPECT_EQ(values[4], 0) << "nothing was sent";
}

// Covers missing games, options that do not fit the game, ports out of range, contradictory
// filters and missing operands. The host with a NUL inside is different: its arguments are well
// formed, so it is a CommandFailure. Its length of 11 is given because a plain literal would end
// at the NUL and become a valid 127.0.0.1.
TEST_F(CliDocument, CommandsRefuseBadArguments) {
    const struct {
        Command command;
        std::vector<std::string> args;
    } cases[] = {
        {RunRefreshCommand, {}},
        {RunRefreshCommand, {"--game", "quake3", "--url", "http://127.0.0.1/"}},
        {RunRefreshCommand, {"--game", "etqw", "--master", "127.0.0.1:1"}},
        {RunRefreshCommand, {"--game", "quake3", "--master", "127.0.0.1"}},
        {RunListCommand, {"--game", "quake3", "--hide", "bots"}},
        {RunListCommand, {"--game", "quake3", "--hide", "pb", "--hide", "nopb"}},
        {RunListCommand, {"--game", "quake3", "--where", "=x"}},
        {RunListCommand, {"--game", "quake3", "--where"}},
        {RunImportCommand, {"--game", "quake3"}},
        {RunAddCommand, {"--game", "quake3", "127.0.0.1:0"}},
        {RunAddCommand, {"--game", "quake3", "127.0.0.1:70000"}},
        {RunAddCommand, {"--game", "quake3"}},
        {RunFavouriteCommand, {"--game", "quake3", "keep", "clan", "127.0.0.1:1"}},
        {RunFavouriteCommand, {"--game", "quake3", "add", "clan"}},
        {RunFavouriteCommand, {"--game", "quake3", "add", "clan", "nonsense"}},
        {RunPasswordCommand, {"--game", "quake3", "127.0.0.1:1", "s3cret"}},
        {RunDeleteOldCommand, {"--game", "quake3", "--json"}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Run(c.command, c.args), UsageError) << testing::PrintToString(c.args);
    }
    // A host that cannot be resolved (without asking any name server).
    EXPECT_THROW(Run(RunAddCommand, {"--game", "quake3", std::string("127.0.0.1\0x", 11)}),
                 CommandFailure);
    // A game that is switched off in the settings cannot be listed, although the arguments are
    // correct.
    settings_->WriteInt("Settings", "Quake3Supported", 0);
    EXPECT_THROW(Run(RunListCommand, {"--game", "quake3"}), CommandFailure);
}

// For every key: the default is readable before anything is stored, a value set can be read back,
// and a refused value leaves the stored one alone.
TEST_F(CliDocument, ConfigGetAndSet) {
    const auto get = [this](const std::string& key) {
        std::ostringstream out;
        EXPECT_EQ(RunConfigCommand({"get", key}, *settings_, out), 0) << key;
        return out.str();
    };
    // Does not check the status, so that the same helper serves the accepted values and those
    // expected to throw.
    const auto set = [this](const std::string& key, const std::string& value) {
        std::ostringstream out;
        return RunConfigCommand({"set", key, value}, *settings_, out);
    };
    // Defaults, then stored values.
    const struct {
        // Keys are matched without regard to case, as "settings/fastrefresh" and "quake 3" show.
        // The masters' port 9 and the loopback URL are not defaults of the program; the fixture
        // stored them.
        std::string key;
        std::string before;
        std::string value;
    } cases[] = {
        {"Settings/CurrentGame", "0", "3"},
        {"Settings/QueryServerCount", "20", "5"},
        {"settings/fastrefresh", "1", "0"},
        {"Settings/Filters/TV", "0", "1"},
        {"Positions/width", "600", "1024"},
        {"Settings/FavouritesColour", "16711680", "255"},
        {"Settings/Games/Quake 3/IsInstalled", "0", "1"},
        {"Settings/Games/Quake 3/ForceNoSMP", "1", "0"},
        {"Settings/Games/quake 3/ProtocolFilter", "", "Q3 1.32"},
        {"Settings/Games/Warsow/CurrentFilterPos", "Warsow", "Warsow\\ctf"},
        {"Settings/Games/Warsow/MasterPort", "9", "27950"},
        {"Settings/Games/ETQW/MasterURL", "http://127.0.0.1:9/ipgetter/", "http://x/"},
        {"Settings/Games/Quake 3/Columns/SortColumn", "8", "2"},
        {"Settings/Games/Quake 3/Columns/Hidden/sv_fps", "1", "0"},
        {"Settings/Games/Quake 3/Columns/Widths/sv_hostname", "150", "300"},
        {"Settings/Games/Quake 3/Columns/Order/mapname", "-1", "4"},
        {"Settings/Games/Quake 3/Filter/0", "gamename", "gamename"},
        {"Settings/Games/Quake 3/Filter/Depth", "3", "2"},
        {"Settings/Games/Quake 3/Filter/1", "", "mapname"},
        {"Settings/Games/Doom 3/ExeName", "dhewm3", "doom3"},
    };
    // All rows write to one store in turn, so a row may see what earlier rows have set.
    for (const auto& c : cases) {
        EXPECT_EQ(get(c.key), c.before + "\n") << c.key;
        EXPECT_EQ(set(c.key, c.value), 0) << c.key;
        EXPECT_EQ(get(c.key), c.value + "\n") << c.key;
    }
    // A version's installation exists only once set.
    std::ostringstream out;
    // Unlike the keys above, this one has no default to fall back on, so reading it fails until a
    // value is set.
    EXPECT_THROW(
        RunConfigCommand({"get", "Settings/Games/Quake 3/ExeName/Q3 1.32"}, *settings_, out),
        CommandFailure);
    EXPECT_EQ(set("Settings/Games/Quake 3/ExeName/Q3 1.32", "quake3-132"), 0);
    EXPECT_EQ(get("Settings/Games/Quake 3/ExeName/Q3 1.32"), "quake3-132\n");
    EXPECT_THROW(RunConfigCommand({"get", "Positions/FilterTreeHeight"}, *settings_, out),
                 CommandFailure)
        << "a share of the window's height";

    // Unknown keys and values out of range are both usage errors. Numbers must be written plainly:
    // "1.0" is refused as a value and "01" as a filter level. QueryServerCount takes 1 to 20, so
    // the values just outside are tried.
    const struct {
        std::string key;
        std::string value;
    } refused[] = {
        {"Settings/Nothing", "1"},
        {"Settings/Games/Quake 5/IsInstalled", "1"},
        {"Settings/Games/Quake 3/Columns/Widths/no_such_column", "1"},
        {"Settings/Games/Quake 3/Filter/64", "x"},
        {"Settings/Games/Quake 3/Filter/01", "x"},
        {"Settings/Games/Quake 3/ExeName/<default>", "x"},
        {"Settings/Games/ETQW/MasterHost", "x"},
        {"Settings/Games/Quake 3/MasterURL", "x"},
        {"Settings/CurrentGame", "7"},
        {"Settings/CurrentGame", "three"},
        {"Settings/QueryServerCount", "0"},
        {"Settings/QueryServerCount", "21"},
        {"Settings/Games/Quake 3/IsInstalled", "2"},
        {"Settings/Games/Quake 3/Columns/Order/mapname", "-2"},
        {"Settings/Games/Warsow/MasterPort", "65536"},
        {"Settings/Filters/Empty", "1.0"},
        {"Positions/width", "2147483647"},
        {"Positions/height", "0"},
        {"Positions/left", "40000"},
        {"Positions/FilterTreeHeight", "1000000000"},
        {"Positions/ServerInfoHeight", "32768"},
    };
    for (const auto& r : refused) {
        EXPECT_THROW(set(r.key, r.value), UsageError) << r.key << " = " << r.value;
    }
    // Sizes beyond what any screen shows are refused with the range that is allowed.
    try {
        set("Positions/width", "2147483647");
        // Reached only if the call above did not throw.
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "Positions/width takes a whole number from 1 to 32767, not "
                                   "\"2147483647\"");
    }
    // The largest value allowed; 32768 was refused for the same key above.
    EXPECT_EQ(set("Positions/ServerInfoHeight", "32767"), 0);
    EXPECT_THROW(RunConfigCommand({"get"}, *settings_, out), UsageError);
    EXPECT_THROW(RunConfigCommand({"set", "Settings/CurrentGame"}, *settings_, out), UsageError);
    // Still the 3 stored by the table: neither the refused "7" and "three" nor the incomplete set
    // changed it.
    EXPECT_EQ(get("Settings/CurrentGame"), "3\n");
}

// A master that gives no list is named on standard error; the stored servers are refreshed and
// saved all the same, --json says "master": "failed" with the reason, and the status is 1.
TEST_F(CliDocument, RefreshWithAMasterThatGivesNoListSaysWhyAndStillRefreshes) {
    Quake3Lab lab({Behaviour::Normal, Behaviour::Normal});
    settings_->WriteInt("Settings", "FastRefresh", 0);
    const auto file = folder_ / "servers.txt";
    std::ofstream(file) << lab.AddressLines(0, 2);
    ASSERT_EQ(Run(RunImportCommand, {"--game", "quake3", file.string()}).status, 0);

    // A UDP port on which nothing listens stands in for a master that gives no answer.
    const std::string silent = "127.0.0.1:" + std::to_string(test::ClosedPort(SOCK_DGRAM));
    const Ran ran = Run(RunRefreshCommand, {"--game", "quake3", "--master", silent, "--json"});
    // The status is a failure because of the master, even though both stored servers were
    // refreshed and answered.
    EXPECT_EQ(ran.status, kExitFailure);
    EXPECT_EQ(ran.err, "tarnwick-cli: The master server at " + silent + " did not answer\n");
    const auto result = nlohmann::json::parse(ran.out);
    EXPECT_EQ(result["master"], "failed");
    // The same reason as on standard error, but without the capital, so that it can be put into a
    // sentence.
    EXPECT_EQ(result["reason"], "the master server at " + silent + " did not answer");
    EXPECT_EQ(result["queried"], 2);
    EXPECT_EQ(result["answered"], 2);
    EXPECT_EQ(lab.farm.RequestCount(0), 2) << "asked by the import and by the refresh";

    const Ran plain = Run(RunRefreshCommand, {"--game", "quake3", "--master", silent});
    EXPECT_EQ(plain.status, kExitFailure);
    // The readable form keeps its summary line on standard output; the master's failure goes to
    // standard error.
    EXPECT_EQ(plain.out, "added 0, queried 2 of 2, answered 2, listed 2\n");
}

// A list file that names one server five times (one of them in "clan") reads as one record,
// says so, and the server can leave the group for good.
TEST_F(CliDocument, AServerListedFiveTimesCanLeaveItsGroup) {
    std::filesystem::create_directories(folder_ / "data");
    std::string servers;
    for (int i = 0; i < 5; ++i) {
        // Five records of one address, of which only the fourth is in "clan". Removing the group
        // from a single record would not be enough if the others were kept apart.
        servers += "<server host=\"127.0.0.1\" port=\"27960\">";
        servers += i == 3 ? "<favourites><group name=\"clan\"/></favourites>" : "";
        servers += "</server>";
    }
    test::WriteFile(folder_ / "data" / "Q3Servers.xml",
                    "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<masterserver>" + servers +
                        "</masterserver>\r\n");
    // The records are merged when the file is read, and the merged one keeps the group. This
    // command does not save, so the next one finds the five records again and reports them.
    EXPECT_EQ(ListJson({"--group", "clan"}).size(), 1u);
    const Ran ran =
        Run(RunFavouriteCommand, {"--game", "quake3", "remove", "clan", "127.0.0.1:27960"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "removed 1 from clan\n");
    // Five records less the one that is kept make four more.
    EXPECT_EQ(ran.err, "tarnwick-cli: The server list " +
                           (folder_ / "data" / "Q3Servers.xml").string() +
                           " held 4 more records of servers it already listed; each server is "
                           "listed once now, in all of its favourite groups.\n");
    EXPECT_TRUE(ListJson({"--group", "clan"}).empty());
    const Ran listed = Run(RunListCommand, {"--game", "quake3", "--json"});
    // The favourite command saved the merged list, so reading it again gives no message.
    EXPECT_EQ(listed.err, "") << "merged in the file too";
    EXPECT_EQ(nlohmann::json::parse(listed.out).size(), 1u);
}

// list of a file that does not parse shows the parse error and fails instead of printing an
// empty table.
TEST_F(CliDocument, ListOfAFileThatDoesNotParseFails) {
    std::filesystem::create_directories(folder_ / "data");
    const auto file = folder_ / "data" / "Q3Servers.xml";
    // Cut off in the middle of an attribute, so it cannot be parsed.
    test::WriteFile(file, "<masterserver><server host=");
    // Two messages are expected in order, the parse error from the reading and then the command's
    // failure, and the second is written only when failures are reported as main does.
    const Ran ran = RunAsMain(RunListCommand, {"--game", "quake3"});
    EXPECT_EQ(ran.status, kExitFailure);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(ran.err.starts_with("tarnwick-cli: Parse Error: File: ")) << ran.err;
    EXPECT_TRUE(ran.err.ends_with("tarnwick-cli: cannot list the servers: " + file.string() +
                                  " could not be read\n"))
        << ran.err;
}

// lan on loopback: the lab's servers named as the addresses to search (the broadcast itself is
// tried in a network namespace by lan_namespace_test.sh).
TEST_F(CliDocument, LanAddsTheServersThatAnswerToTheGroupLanAndPrintsThem) {
    // Two servers answer and one is silent; the silent one must not be added.
    Quake3Lab lab({Behaviour::Normal, Behaviour::Normal, Behaviour::Silent});
    const std::vector<std::string> addresses = {"--address", lab.farm.AddressOf(0),
                                                "--address", lab.farm.AddressOf(1),
                                                "--address", lab.farm.AddressOf(2)};
    std::vector<std::string> args = {"--game", "quake3", "--json"};
    args.insert(args.end(), addresses.begin(), addresses.end());
    const Ran found = Run(RunLanCommand, args);
    ASSERT_EQ(found.status, 0) << found.err;
    const auto servers = nlohmann::json::parse(found.out);
    ASSERT_EQ(servers.size(), 2U);
    // Compares whole objects: what lan prints is what list later shows for the group.
    EXPECT_EQ(ListJson({"--group", "lan"}), servers) << "kept in the group, as printed";
    for (const auto& server : servers) {
        EXPECT_EQ(server["answered"], true);
    }

    // The table of list, and no second record for a server found again.
    args = {"--game", "quake3"};
    args.insert(args.end(), addresses.begin(), addresses.end());
    const Ran table = Run(RunLanCommand, args);
    ASSERT_EQ(table.status, 0) << table.err;
    // Without --json the output is the same table as list prints, here checked byte by byte.
    EXPECT_EQ(table.out, Run(RunListCommand, {"--game", "quake3", "--group", "lan"}).out);
    // Two searches found the same two servers, and they are still listed once each.
    EXPECT_EQ(ListJson({}).size(), 2U);
}

TEST_F(CliDocument, LanWithoutAnswersExitsOneAndChangesNothing) {
    Quake3Lab lab({Behaviour::Silent});
    // The setting names where to search when no --address does; words it cannot use are said.
    settings_->WriteString("Settings", "LanAddresses", lab.farm.AddressOf(0) + ", lan.example");
    const Ran none = Run(RunLanCommand, {"--game", "quake3", "--json"});
    EXPECT_EQ(none.status, kExitFailure);
    EXPECT_EQ(none.out, "[]\n");
    EXPECT_EQ(none.err, "tarnwick-cli: Settings/LanAddresses: \"lan.example\" is not a numeric "
                        "address; left out\nNo LAN servers found.\n");
    // A search that finds nothing must not create a list file.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data" / "Q3Servers.xml"));
    EXPECT_EQ(lab.farm.RequestCount(0), 1) << "one probe to the port named";
}

// A host name or port 0 given as --address is refused outright, whereas an unusable word in the
// LanAddresses setting is just left out with a message. An address without its option and a
// missing game are errors too.
TEST_F(CliDocument, LanUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--game", "quake3", "--address", "lan.example"},
        {"--game", "quake3", "--address", "10.0.0.255:0"},
        {"--game", "quake3", "--address"},
        {"--game", "quake3", "10.0.0.255"},
        {"--address", "10.0.0.255"},
    };
    for (const auto& args : cases) {
        EXPECT_THROW(Run(RunLanCommand, args), UsageError);
    }
}

// best ranks the stored list's shown servers: none that is silent, full or passworded without a
// stored password; those with humans first; --count cuts the list; nothing to join fails.
TEST_F(CliDocument, BestRanksTheJoinableServers) {
    // Enough servers for a mix of empty, full and passworded ones; the last is silent.
    std::vector<Behaviour> behaviours(16, Behaviour::Normal);
    behaviours.back() = Behaviour::Silent;
    Quake3Lab lab(behaviours);
    settings_->WriteInt("Settings", "FastRefresh", 0);
    // Without an installed game its servers would be left out of the ranking.
    settings_->WriteInt("Settings\\Games\\Quake 3", "IsInstalled", 1);
    ASSERT_EQ(Run(RunRefreshCommand, {"--game", "quake3", "--master", MasterOption(lab)}).status,
              0);

    const nlohmann::json listed = ListJson({});
    // Works out from list's output which servers best should rank, so that the test does not
    // depend on what the lab happens to serve.
    std::string passworded;
    std::set<std::string> joinable;
    for (const auto& server : listed) {
        const int humans = static_cast<int>(server["players"].size()) - server["bots"].get<int>();
        // A maximum that is missing becomes 0, which counts as unknown and not as full.
        const int maximum = std::stoi(server["info"].value("sv_maxclients", "0"));
        const bool full = maximum > 0 && humans >= maximum;
        if (server["info"].value("g_needpass", "0") == "1") {
            // Keeps the last passworded server found. It alone gets a password below and becomes
            // joinable; the others must stay out of the ranking.
            passworded = server["server"];
        } else if (server["answered"].get<bool>() && !full) {
            joinable.insert(server["server"].get<std::string>());
        }
    }
    ASSERT_FALSE(passworded.empty()) << "the lab has passworded servers";
    ASSERT_EQ(Run(RunPasswordCommand, {"--game", "quake3", passworded}, "s3cret\n").status, 0);
    joinable.insert(passworded);

    const Ran ran = Run(RunBestCommand, {"--game", "quake3", "--json"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const nlohmann::json best = nlohmann::json::parse(ran.out);
    std::set<std::string> ranked;
    bool emptySeen = false;
    for (const auto& entry : best) {
        ranked.insert(entry["server"].get<std::string>());
        // Loopback pings are far under 150 ms: every server with humans comes first.
        const bool empty = entry["humans"].get<int>() == 0;
        // Once a server without humans has come, no server with humans may follow.
        EXPECT_FALSE(emptySeen && !empty) << entry.dump();
        emptySeen = emptySeen || empty;
        EXPECT_TRUE(entry["reasons"].get<std::string>().starts_with(
            std::to_string(entry["ping"].get<int>()) + " ms, "));
    }
    // Sets are compared, so this checks who is ranked; the order is checked by the loop above and
    // by --count below.
    EXPECT_EQ(ranked, joinable);

    const nlohmann::json two = nlohmann::json::parse(
        Run(RunBestCommand, {"--game", "quake3", "--json", "--count", "2"}).out);
    ASSERT_EQ(two.size(), 2u);
    // --count cuts the same ranking short and does not change its order.
    EXPECT_EQ(two[0], best[0]);
    EXPECT_EQ(two[1], best[1]);

    const Ran table = Run(RunBestCommand, {"--game", "quake3", "--count", "1"});
    // The first 13 characters of the header line are exactly "Rank  Address".
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')).substr(0, 13), "Rank  Address");
    // The rank is padded to the width of its heading plus two spaces, so "1" is followed by five.
    EXPECT_NE(table.out.find("1     " + best[0]["server"].get<std::string>()), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find(best[0]["reasons"].get<std::string>()), std::string::npos);

    EXPECT_THROW(Run(RunBestCommand, {"--game", "quake3", "--count", "0"}), UsageError);
    // No Quake 4 list has been stored here, so nothing can be joined: the status is a failure and
    // the explanation goes to standard error.
    const Ran none = Run(RunBestCommand, {"--game", "quake4"});
    EXPECT_EQ(none.status, kExitFailure);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no listed server can be joined now"), std::string::npos);
}

} // namespace
} // namespace tarnwick::cli
