// The document's network work against the lab: refreshing a queue (each server once, in either
// mode), cancelling, contacting the master for new or all servers, a master that does not
// answer, and the ETQW list server's error report reaching the host on its own thread. These
// tests also run under ThreadSanitizer.

#include "core/document/server_browser_doc.h"
#include "lab/doom3_master_service.h"
#include "lab/http_list_server.h"
#include "tests/support/child_process.h"
#include "tests/support/closed_port.h"
#include "tests/support/descriptor_room.h"
#include "tests/support/document_support.h"
#include "tests/support/ipv6_loopback.h"
#include "tests/support/list_file_support.h"
#include "tests/support/udp_master_peer.h"
#include "tests/support/unresolvable_host.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace tarnwick {
namespace {

using lab::Behaviour;
using test::DocumentBench;
using test::OpenWithRecords;
using test::Quake3Lab;
using test::RecorderView;
using test::Records;

// Normal servers come first and silent ones last, and the tests rely on that order when they tell
// the two apart by index. Behaviours(6, 2) gives six answering servers at 0 to 5 and two silent
// ones at 6 and 7. Both counts are cast to an unsigned size, so neither may be negative.
std::vector<Behaviour> Behaviours(int normal, int silent) {
    std::vector<Behaviour> behaviours(static_cast<std::size_t>(normal), Behaviour::Normal);
    behaviours.insert(behaviours.end(), static_cast<std::size_t>(silent), Behaviour::Silent);
    return behaviours;
}

TEST(DocumentRefresh, EachQueuedServerIsQueriedOnceInEitherMode) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "one at a time up to QueryServerCount");
        Quake3Lab lab(Behaviours(6, 2));
        DocumentBench bench;
        bench.settings.WriteInt("Settings", "FastRefresh", fast ? 1 : 0);
        // With eight servers and a limit of three, the slower mode cannot have all of them in
        // flight at once and has to go on past its first few.
        bench.settings.WriteInt("Settings", "QueryServerCount", 3);
        auto doc = OpenWithRecords(bench, lab);
        const std::vector<GameServer*> records = Records(*doc);
        for (GameServer* record : records) {
            doc->QueueServer(record);
        }
        // Two records are queued a second time, one that answers and one that stays silent. Ten
        // calls to QueueServer must still give a total of 8, and the request counts below show
        // that the repeat sent nothing extra.
        doc->QueueServer(records[0]);
        doc->QueueServer(records[7]);

        const RefreshResult result = doc->RefreshQueue();
        EXPECT_EQ(result.total, 8);
        EXPECT_EQ(result.queried, 8);
        EXPECT_EQ(result.answered, 6);
        EXPECT_FALSE(result.cancelled);
        // This is an ASSERT because the lines after it index the first entry, which would be out
        // of range if no progress had been shown.
        ASSERT_EQ(bench.host.progress.size(), 1u);
        EXPECT_EQ(bench.host.progress[0].initialText, "");
        EXPECT_EQ(bench.host.progress[0].total, 8);
        EXPECT_EQ(bench.host.progress[0].queriedAtEnd, 8);
        // The index alone decides what is expected: the lab was built with six answering servers
        // followed by two silent ones. A silent server counts as queried but keeps the no-reply
        // ping, which is why queried is 8 and answered 6.
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i < 6) {
                EXPECT_LT(records[i]->ping, GameServer::kNoReply);
                EXPECT_EQ(records[i]->GetName(), lab.servers[i].plainHostname);
                EXPECT_EQ(lab.farm.RequestCount(i), 1) << i;
            } else {
                EXPECT_EQ(records[i]->ping, GameServer::kNoReply);
            }
        }
        // The filter is applied at the end: the refreshed servers are what is visible.
        EXPECT_FALSE(doc->GetVisibleServers().empty());

        // An empty queue queries nothing and shows no progress.
        EXPECT_EQ(doc->RefreshQueue().total, 0);
        // The one entry is still that of the first refresh, so the second call opened no progress
        // of its own.
        EXPECT_EQ(bench.host.progress.size(), 1u);
    }
}

TEST(DocumentRefresh, CancelEndsTheRefreshAndLeavesTheRestAsItWas) {
    // Forty replies held back 100 ms each and asked for one at a time need about 4 seconds in all.
    // That leaves ample time to cancel after the second one with most of the list not yet asked.
    Quake3Lab lab(std::vector<Behaviour>(40, Behaviour::Slow));
    for (std::size_t i = 0; i < 40; ++i) {
        lab.farm.SetDelay(i, 100);
    }
    DocumentBench bench;
    bench.settings.WriteInt("Settings", "FastRefresh", 0);
    bench.settings.WriteInt("Settings", "QueryServerCount", 1);
    auto doc = OpenWithRecords(bench, lab);
    // The hook acts while the job is running: it looks at the count every 5 ms at most and cancels
    // once two servers are done. A true result from WaitFor ends the loop as well, so it does not
    // depend on the count ever reaching two.
    bench.host.whileRunning = [](ProgressJob& job) {
        while (job.Queried() < 2 && !job.WaitFor(std::chrono::milliseconds(5))) {
        }
        job.Cancel();
    };
    const std::vector<GameServer*> records = Records(*doc);
    const RefreshResult result = doc->RefreshServers(records);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.total, 40);
    // Only bounds can be checked here. More queries may finish between the moment the hook sees
    // two and the moment the cancel takes effect, so an exact count would make the test depend on
    // timing.
    EXPECT_GE(result.queried, 2);
    EXPECT_LT(result.queried, 40);
    int untouched = 0;
    int answered = 0;
    for (const GameServer* record : records) {
        untouched += record->LastOutcome() == QueryOutcome::NotQueried ? 1 : 0;
        answered += record->LastOutcome() == QueryOutcome::Answered ? 1 : 0;
        // A record the cancel left behind must look as it did before the refresh: no ping and no
        // name, not a half-written result.
        if (record->LastOutcome() == QueryOutcome::NotQueried) {
            EXPECT_EQ(record->ping, GameServer::kNoReply);
            EXPECT_EQ(record->GetName(), "");
        }
    }
    // Queried and untouched records must add up to the whole list. If the cancel took effect after
    // 3 servers, exactly 37 have to report NotQueried; a record counted in both groups or in
    // neither breaks the sum.
    EXPECT_EQ(untouched, 40 - result.queried);
    EXPECT_EQ(answered, result.answered);
    ASSERT_EQ(bench.host.progress.size(), 1u);
    EXPECT_TRUE(bench.host.progress[0].cancelled);
    EXPECT_FALSE(doc->IsBusy());
}

TEST(DocumentRefresh, AnEngineThatCannotRunSaysWhyAndTheListStaysAsItWas) {
    // The descriptor limit lowered below applies to a whole process, so the work is done in a
    // child where it cannot disturb other tests. Only integers come back, and the expectations on
    // them are checked here by position.
    CHILD_VALUES_OR_SKIP(values, [] {
        Quake3Lab lab(Behaviours(3, 0));
        DocumentBench bench;
        auto doc = OpenWithRecords(bench, lab);
        const std::vector<GameServer*> records = Records(*doc);
        // A first refresh with descriptors to spare, which also gives the records their data.
        doc->RefreshServers(records);
        std::vector<std::string> names;
        for (const GameServer* record : records) {
            names.push_back(record->GetName());
        }
        // The messages are cleared after the good refresh, so that the counts below cover only the
        // three calls made without descriptors.
        bench.host.messages.clear();
        const std::vector<GameServer*> visible = doc->GetVisibleServers();

        // LeaveRoomFor hands back the limit that was in force, and setrlimit puts it back after
        // the three calls. The refresh, the add and the import all have to stay between those two
        // points to meet the shortage.
        const rlimit limit = test::LeaveRoomFor(0);
        const RefreshResult refreshed = doc->RefreshServers(records);
        const AddServerResult added = doc->AddServer("127.0.0.1", 1, "clan");
        const int imported = doc->ImportServers("127.0.0.1:2\n127.0.0.1:3\n");
        ::setrlimit(RLIMIT_NOFILE, &limit);

        int unchanged = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // A record counts as unchanged only if its name is also non-empty. Without that
            // condition, a first refresh that had brought no data would pass, since an empty name
            // equals an empty name.
            unchanged += records[i]->LastOutcome() == QueryOutcome::Answered &&
                                 records[i]->GetName() == names[i] && !names[i].empty()
                             ? 1
                             : 0;
        }
        int described = 0;
        for (const test::ShownMessage& message : bench.host.messages) {
            // The failure is tested first because it is optional: without one, the text is never
            // read and the count stays 0. The messages of the add and the import are compared with
            // the refresh's failure too, so all three must give the same reason.
            described += refreshed.engine.failure &&
                                 message.text == refreshed.engine.failure->Describe() &&
                                 message.kind == MessageKind::Error
                             ? 1
                             : 0;
        }
        // The order of this list is the contract with the checks below, which read it by index
        // from 0 to 10. An entry added in the middle shifts every index after it, and the expected
        // size of 11 must change as well.
        return std::vector<int>{refreshed.engine.failure ? 1 : 0,
                                refreshed.queried,
                                unchanged,
                                static_cast<int>(bench.host.messages.size()),
                                described,
                                added.outcome == AddServerOutcome::Failed ? 1 : 0,
                                imported,
                                static_cast<int>(Records(*doc).size()),
                                doc->GetVisibleServers() == visible ? 1 : 0,
                                static_cast<int>(bench.host.questions.size()),
                                doc->IsBusy() ? 1 : 0};
    });
    // The size is asserted before any element is read, so a child that returned fewer values fails
    // here instead of causing a read past the end.
    ASSERT_EQ(values.size(), 11U);
    EXPECT_EQ(values[0], 1) << "the result carries the failure";
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 3) << "every record keeps its data";
    // Refresh, add and import each say why once, and nothing else is said or asked.
    EXPECT_EQ(values[3], 3);
    // Three messages in total and three that match the failure mean that each one is the engine's
    // own explanation, shown as an error.
    EXPECT_EQ(values[4], 3);
    EXPECT_EQ(values[9], 0) << "no question whether to keep a server that was never asked";
    // Neither the added server nor the imported ones stay.
    EXPECT_EQ(values[5], 1);
    EXPECT_EQ(values[6], 0);
    // The list still holds the three lab servers. One added and two imported servers would have
    // made it six.
    EXPECT_EQ(values[7], 3);
    EXPECT_EQ(values[8], 1);
    EXPECT_EQ(values[10], 0);
}

TEST(DocumentMasterContact, CheckForNewThenRefreshAllThenNothingNew) {
    Quake3Lab lab(Behaviours(8, 2));
    DocumentBench bench;
    test::PointMastersAt(bench.settings, lab.MasterPort());
    bench.settings.WriteInt("Settings", "FastRefresh", 0);
    auto doc = bench.Make();
    ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
    RecorderView view;
    doc->AddView(&view);

    // The master lists all ten servers, silent ones included, so added is 10 while only 8 answer
    // the refresh that follows.
    MasterContactResult result = doc->CheckForNewServers();
    EXPECT_EQ(result.added, 10);
    EXPECT_EQ(result.refresh.total, 10);
    EXPECT_EQ(result.refresh.answered, 8);
    EXPECT_FALSE(result.cancelled);
    // One contact shows progress twice: first for the master, with a total of 0 as the number of
    // servers is not known yet, then for the refresh with its total of 10.
    ASSERT_EQ(bench.host.progress.size(), 2u);
    EXPECT_EQ(bench.host.progress[0].initialText, "Contacting master server...");
    EXPECT_EQ(bench.host.progress[0].total, 0);
    EXPECT_EQ(bench.host.progress[1].total, 10);
    // The views get a single hint for the whole operation, although the list has both grown and
    // been refreshed by then.
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
    MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    EXPECT_TRUE(master.NewServers().empty());
    // TV servers are hidden unless asked for; the silent ones never said what they are.
    std::size_t shown = 2;
    // The count starts at 2 for the silent servers and gains one for each answering server that is
    // not a TV server. With three TV servers among the eight, it would be 2 + 5 = 7.
    for (std::size_t i = 0; i < 8; ++i) {
        shown += lab.servers[i].tv ? 0 : 1;
    }
    EXPECT_EQ(doc->GetVisibleServers().size(), shown);
    ASSERT_NE(doc->GetFilterTree().Root(), nullptr);
    EXPECT_GT(doc->GetFilterTree().Root()->ChildCount(), 0) << "the tree took the new values";

    // Nothing new: no refresh and no view update.
    result = doc->CheckForNewServers();
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.refresh.total, 0);
    // The third entry is the contact with the master alone. A refresh of nothing would have added
    // a fourth.
    EXPECT_EQ(bench.host.progress.size(), 3u);
    EXPECT_EQ(view.hints.size(), 1u);

    // Refresh all asks the master, then every listed server.
    result = doc->RefreshAllServers();
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.refresh.total, 10);
    // The parentheses matter: this builds two copies of the hint, one from the first check and one
    // from this refresh. The check in between added none.
    EXPECT_EQ(view.hints, std::vector<ViewHint>(2, HINT_SERVERS_CHANGED));
    for (std::size_t i = 0; i < 8; ++i) {
        // Two requests are one from the first check and one from the refresh of all servers, which
        // shows that the check with nothing new did not ask the known servers again.
        EXPECT_EQ(lab.farm.RequestCount(i), 2) << i;
    }

    // Those that never answered go with "Delete old servers".
    EXPECT_EQ(doc->DeleteOldServers(), 2);
    EXPECT_EQ(master.Servers().size(), 8u);
    EXPECT_EQ(view.hints.back(), HINT_SERVERS_CHANGED);
}

// Servers and their master on ::1: the master is reached over IPv6, lists the servers in its
// extended answer, and each is queried over IPv6 in either mode and kept in the list file.
TEST(DocumentMasterContact, ServersAndMasterOnIPv6) {
    SKIP_WITHOUT_IPV6();
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "one at a time");
        Quake3Lab lab(Behaviours(4, 1), 5, "::1");
        DocumentBench bench;
        // The URL has to be written out here because the host comes after it in the parameter
        // list.
        test::PointMastersAt(bench.settings, lab.MasterPort(), "http://127.0.0.1:9/ipgetter/",
                             "::1");
        bench.settings.WriteInt("Settings", "FastRefresh", fast ? 1 : 0);
        auto doc = bench.Make();
        ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
        const MasterContactResult result = doc->CheckForNewServers();
        EXPECT_EQ(result.added, 5);
        EXPECT_EQ(result.refresh.total, 5);
        EXPECT_EQ(result.refresh.answered, 4);
        for (std::size_t i = 0; i < lab.servers.size(); ++i) {
            const GameServer* server =
                doc->GetCurrentGame()->GetMasterServer()->FindServer("::1", lab.PortOf(i));
            ASSERT_NE(server, nullptr) << i;
            // An IPv6 address is looked up bare, but its key puts it in brackets so that the colon
            // before the port cannot be mistaken for part of the address.
            EXPECT_EQ(server->GetAddressKey(), "[::1]:" + std::to_string(lab.PortOf(i)));
            if (i < 4) {
                EXPECT_LT(server->ping, GameServer::kNoReply) << i;
                EXPECT_EQ(server->info.Get("mapname", ""), lab.servers[i].Info("mapname")) << i;
                EXPECT_EQ(lab.farm.RequestCount(i), 1) << i;
            } else {
                EXPECT_EQ(server->ping, GameServer::kNoReply);
            }
        }
        ASSERT_TRUE(doc->SaveCurrentList());
        const std::string file = test::ReadFile(bench.folder.path() / "Q3Servers.xml");
        // The list file keeps host and port in separate attributes, so the address is stored there
        // without the brackets used in the key.
        EXPECT_NE(file.find("<server host=\"::1\" port=\"" + std::to_string(lab.PortOf(0))),
                  std::string::npos);
    }
}

TEST(DocumentMasterContact, AMasterThatDoesNotAnswerChangesNothingAndSaysSo) {
    DocumentBench bench; // every master points at a loopback port where nothing listens
    auto doc = bench.Make();
    ASSERT_TRUE(doc->OpenSingleGame(GAME_WARSOW));
    RecorderView view;
    doc->AddView(&view);
    const MasterContactResult result = doc->CheckForNewServers();
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.refresh.total, 0);
    EXPECT_EQ(bench.host.progress.size(), 1u);
    EXPECT_TRUE(view.hints.empty());
    // The result holds the reason with a small first letter, and the message shown to the person
    // is the same text with a capital.
    EXPECT_EQ(result.masterFailure, "the master server at 127.0.0.1:9 did not answer");
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_EQ(bench.host.messages[0].text, "The master server at 127.0.0.1:9 did not answer");
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(bench.host.statuses.empty());
}

TEST(DocumentMasterContact, CancelDuringTheMasterContactSkipsTheRefresh) {
    Quake3Lab lab(Behaviours(5, 0));
    DocumentBench bench;
    test::PointMastersAt(bench.settings, lab.MasterPort());
    auto doc = bench.Make();
    ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
    RecorderView view;
    doc->AddView(&view);
    // The job is cancelled as soon as the hook gets it, so the cancel falls in the contact with
    // the master and not in a refresh.
    bench.host.whileRunning = [](ProgressJob& job) { job.Cancel(); };
    const MasterContactResult result = doc->RefreshAllServers();
    EXPECT_TRUE(result.cancelled);
    // Cancelling does not throw away what the master has sent: its five servers are added and the
    // views are told. Only the refresh is left out, hence the single progress entry and no request
    // at any server.
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.refresh.total, 0);
    EXPECT_EQ(bench.host.progress.size(), 1u);
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
    EXPECT_EQ(doc->GetVisibleServers().size(), 5u) << "not queried yet: none is a TV server";
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lab.farm.RequestCount(i), 0);
    }
}

TEST(DocumentMasterContact, TheListServersErrorReachesTheHostOnTheInterfaceThread) {
    lab::HttpListServer list("error: busy");
    DocumentBench bench;
    test::PointMastersAt(bench.settings, 9, list.ListUrl());
    auto doc = bench.Make();
    ASSERT_TRUE(doc->OpenSingleGame(GAME_ETQW));
    doc->CheckForNewServers();
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_EQ(bench.host.messages[0].text,
              "Error returned from " + list.ListUrl() + "\n\terror: busy");
    // The host's recorder notes the thread of each message. It must be the thread that called
    // CheckForNewServers, whichever thread did the fetching.
    EXPECT_EQ(bench.host.messages[0].thread, std::this_thread::get_id());
    EXPECT_EQ(bench.host.messages[0].title, "");

    // The same list server now returns a proper list, so the earlier error must not stick: both
    // addresses are added and the message count stays at one.
    list.SetList("127.0.0.1:9\n127.0.0.1:10\n");
    EXPECT_EQ(doc->CheckForNewServers().added, 2);
    EXPECT_EQ(bench.host.messages.size(), 1u);
}

TEST(DocumentMasterContact, SwitchingToAGameWithoutAListFetchesIt) {
    Quake3Lab lab(Behaviours(4, 0));
    DocumentBench bench;
    test::PointMastersAt(bench.settings, lab.MasterPort());
    test::MarkInstalled(bench.settings, GAME_QUAKE3);
    test::MarkInstalled(bench.settings, GAME_QUAKE4);
    bench.settings.WriteInt("Settings", "CurrentGame", GAME_QUAKE4);
    auto doc = bench.Make();
    // Quake 4 gets a stored server before the document opens, so that Quake 3 is the one without a
    // list when the switch is made.
    doc->FindGame(GAME_QUAKE4)->GetMasterServer()->CreateServer("127.0.0.1", 9);
    doc->OnNewDocument();
    EXPECT_EQ(doc->GetCurrentGame()->GetGameId(), GAME_QUAKE4);
    RecorderView view;
    // The view is added only after the document has opened, so the hints of the opening itself are
    // not recorded.
    doc->AddView(&view);
    doc->SetCurrentGame(GAME_QUAKE3);
    EXPECT_EQ(doc->GetCurrentGame()->GetMasterServer()->Servers().size(), 4u);
    std::size_t shown = 0;
    for (const lab::SimServer& server : lab.servers) {
        shown += server.tv ? 0 : 1;
    }
    EXPECT_EQ(doc->GetVisibleServers().size(), shown);
    // The views show the game first, while its master is asked; its servers come after.
    const auto game = std::find(view.hints.begin(), view.hints.end(), HINT_GAME_CHANGED);
    ASSERT_NE(game, view.hints.end());
    // Counting from the first game hint to the end covers every game hint there is, so 1 means
    // that the game change was announced exactly once.
    EXPECT_EQ(std::count(game, view.hints.end(), HINT_GAME_CHANGED), 1);
    EXPECT_EQ(view.hints.back(), HINT_SERVERS_CHANGED);
}

// A master that gives no list is named in one message, and "Refresh all servers" goes on with
// the stored servers.
TEST(DocumentMasterContact, AMasterThatGivesNoListIsNamedAndTheStoredServersAreRefreshed) {
    lab::HttpListServer list("127.0.0.1:9\n");
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end after "print". It counts 2 marker bytes, 5 for "print", 1 zero and 4 for "busy", which
    // makes 12.
    test::UdpMasterPeer foreign({{std::string("\xFE\xFFprint\0busy\0", 12), {}}});
    const std::string closed = "127.0.0.1:" + std::to_string(test::ClosedPort(SOCK_DGRAM));
    const std::string url = list.ListUrl();
    // An empty host keeps the one that PointMastersAt has set. An empty says stands for the plain
    // "did not answer" text, which is put together in the loop because it needs the port chosen in
    // the same row.
    const struct {
        const char* what;
        GameId game;
        std::string host;
        std::uint16_t port;
        lab::HttpListServer::Mode mode;
        std::string says;
    } cases[] = {
        {"silent", GAME_QUAKE3, "127.0.0.1", test::ClosedPort(SOCK_DGRAM),
         lab::HttpListServer::Mode::List, ""},
        {"a name that does not resolve", GAME_QUAKE3, test::kUnresolvableHost, 27950,
         lab::HttpListServer::Mode::List,
         std::string("cannot resolve the master server's name ") + test::kUnresolvableHost},
        {"a reply that is no list", GAME_DOOM3, "127.0.0.1", foreign.Port(),
         lab::HttpListServer::Mode::List,
         "the master server at 127.0.0.1:" + std::to_string(foreign.Port()) +
             " sent a reply that is not a server list"},
        {"HTTP 404", GAME_ETQW, "", 0, lab::HttpListServer::Mode::NotFound,
         "the list server at " + url + " answered with HTTP status 404"},
        {"no HTTP status", GAME_ETQW, "", 0, lab::HttpListServer::Mode::NoStatusLine,
         "the list server at " + url + " sent no HTTP status"},
        {"an oversized answer", GAME_ETQW, "", 0, lab::HttpListServer::Mode::HugeBody,
         "cannot fetch the server list from " + url +
             ": The reply is larger than 16777216 "
             "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One list server is shared by all rows, so its mode is set anew each time and nothing
        // carries over from the row before.
        list.SetMode(c.mode);
        DocumentBench bench;
        test::PointMastersAt(bench.settings, c.port, url);
        if (!c.host.empty()) {
            bench.settings.WriteString(GameSettingsKey(GameInfoOf(c.game).displayName),
                                       kMasterHostValue, c.host);
        }
        auto doc = bench.Make();
        // The stored server is in place before the game is opened and sits on a closed port. It
        // gives the refresh exactly one server to ask, which is how the test sees that the refresh
        // ran despite the master's failure.
        doc->FindGame(c.game)->GetMasterServer()->CreateServer("127.0.0.1",
                                                               test::ClosedPort(SOCK_DGRAM));
        ASSERT_TRUE(doc->OpenSingleGame(c.game));
        const MasterContactResult result = doc->RefreshAllServers();
        const std::string says =
            c.says.empty()
                ? "the master server at 127.0.0.1:" + std::to_string(c.port) + " did not answer"
                : c.says;
        EXPECT_EQ(result.masterFailure, says);
        EXPECT_EQ(result.refresh.total, 1) << "the stored server is refreshed all the same";
        ASSERT_EQ(bench.host.messages.size(), 1u);
        std::string sentence = says;
        // This turns a small ASCII letter into its capital, so every expected text has to begin
        // with one: 't' becomes 'T' and 'c' becomes 'C'.
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
        EXPECT_EQ(bench.host.messages[0].text, sentence);
        EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(bench.host.statuses.empty());
    }
}

// A master that keeps sending is cut at the fetch's bounds, and the person reads what was kept;
// an answer that lists no server at all is no failure, and the status says so.
TEST(DocumentMasterContact, AFloodIsCutAndAnEmptyListIsNoFailure) {
    lab::ServerFarm farm;
    // Both masters live in one farm and are added before it starts; the indices returned here are
    // used later to ask for their ports.
    const std::size_t flood = farm.AddService(std::make_unique<lab::Doom3MasterService>(
        lab::LabGame::Doom3, std::vector<lab::ListedServer>(), lab::MasterBehaviour::Flood));
    const std::size_t empty = farm.AddService(std::make_unique<lab::Doom3MasterService>(
        lab::LabGame::Doom3, std::vector<lab::ListedServer>(), lab::MasterBehaviour::Nothing));
    farm.Start();
    {
        SCOPED_TRACE("flood");
        DocumentBench bench;
        test::PointMastersAt(bench.settings, farm.PortOf(flood));
        // The services are put together by hand instead of through bench.Make() because the fetch
        // limit has to be lowered to 300 before the document is built. The document is declared
        // after the bench and is therefore destroyed before it.
        DocumentServices services{bench.settings, bench.countries, bench.host};
        services.dataFolder = bench.folder.path();
        services.fetchLimits.maxNewRecords = 300;
        CServerBrowserDoc doc(services);
        ASSERT_TRUE(doc.OpenSingleGame(GAME_DOOM3));
        // Cancelled during the fetch, so that none of the made-up servers is asked.
        bench.host.whileRunning = [](ProgressJob& job) { job.Cancel(); };
        const MasterContactResult result = doc.CheckForNewServers();
        EXPECT_EQ(result.added, 300);
        EXPECT_EQ(result.refresh.total, 0);
        // Reaching the limit is not a failure: the 300 servers are kept, the explanation goes into
        // the note, and the person sees a warning and not an error.
        EXPECT_EQ(result.masterFailure, std::nullopt);
        const std::string place = "127.0.0.1:" + std::to_string(farm.PortOf(flood));
        EXPECT_EQ(result.masterNote, "the master server at " + place +
                                         " sent at least 300 new servers; the fetch stopped "
                                         "there and keeps them");
        ASSERT_EQ(bench.host.messages.size(), 1u);
        EXPECT_EQ(bench.host.messages[0].text, "The master server at " + place +
                                                   " sent at least 300 new servers; the fetch "
                                                   "stopped there and keeps them");
        EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Warning);
    }
    {
        SCOPED_TRACE("an empty list");
        DocumentBench bench;
        test::PointMastersAt(bench.settings, farm.PortOf(empty));
        auto doc = bench.Make();
        ASSERT_TRUE(doc->OpenSingleGame(GAME_DOOM3));
        const MasterContactResult result = doc->RefreshAllServers();
        EXPECT_EQ(result.masterFailure, std::nullopt);
        EXPECT_TRUE(bench.host.messages.empty());
        // An empty list is reported in the status only, with no message.
        EXPECT_EQ(bench.host.statuses,
                  std::vector<std::string>{std::string(CServerBrowserDoc::kNoServersListed)});
    }
    {
        SCOPED_TRACE("a list of servers known already");
        Quake3Lab lab(Behaviours(2, 0));
        DocumentBench bench;
        test::PointMastersAt(bench.settings, lab.MasterPort());
        auto doc = OpenWithRecords(bench, lab);
        // Nothing is added here either, but the master did list servers. The document must tell
        // this from an empty list and therefore leaves the status alone.
        EXPECT_EQ(doc->CheckForNewServers().added, 0);
        EXPECT_TRUE(bench.host.messages.empty());
        EXPECT_TRUE(bench.host.statuses.empty());
    }
}

// Every refresh adds one point per server it reached, and none for those a cancel left; the
// points are in the data folder for the next run.
TEST(DocumentRefresh, EachRefreshAddsAPointToTheServersItReached) {
    std::vector<Behaviour> behaviours(12, Behaviour::Slow);
    behaviours.back() = Behaviour::Silent;
    Quake3Lab slow(behaviours);
    // The bound stops one short of the end, so the eleven slow servers get the delay and the
    // silent one at index 11 is left out.
    for (std::size_t i = 0; i + 1 < behaviours.size(); ++i) {
        slow.farm.SetDelay(i, 100);
    }
    DocumentBench bench;
    bench.settings.WriteInt("Settings", "FastRefresh", 0);
    bench.settings.WriteInt("Settings", "QueryServerCount", 1);
    auto doc = OpenWithRecords(bench, slow);
    const std::vector<GameServer*> records = Records(*doc);
    bench.host.whileRunning = [](ProgressJob& job) {
        while (job.Queried() < 2 && !job.WaitFor(std::chrono::milliseconds(5))) {
        }
        job.Cancel();
    };
    const RefreshResult cancelled = doc->RefreshServers(records);
    ASSERT_TRUE(cancelled.cancelled);
    // The history holds one server for each one queried. If the cancel came after 3 of the 12, the
    // other 9 have no entry at all.
    EXPECT_EQ(doc->GetPingHistory().Servers().size(), static_cast<std::size_t>(cancelled.queried));

    // The hook is emptied, as it would otherwise cancel the second refresh too and leave some
    // servers without a point.
    bench.host.whileRunning = {};
    doc->RefreshServers(records);
    // This is a copy, so it outlives the document that is destroyed further down and can be
    // compared with what the next one loads.
    const PingHistory history = doc->GetPingHistory();
    ASSERT_EQ(history.Servers().size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<PingPoint>& points = history.Of(records[i]->GetAddressKey());
        ASSERT_FALSE(points.empty()) << i;
        const PingPoint& last = points.back();
        if (i + 1 < records.size()) {
            EXPECT_EQ(last.ping, records[i]->ping);
            EXPECT_GE(last.ping, 100) << "the lab held the reply back";
            EXPECT_EQ(last.lossPercent, 0);
            EXPECT_EQ(last.map, records[i]->GetMap());
            EXPECT_EQ(last.humans + last.bots, records[i]->GetPlayerCount());
        } else {
            EXPECT_EQ(last.ping, GameServer::kNoReply);
            // A server that does not answer still gets a point, recorded as no reply and full
            // loss, so a gap in the history means that it was not asked.
            EXPECT_EQ(last.lossPercent, 100);
        }
        // A server reached by both refreshes has two points, and one reached only by the second
        // has one. More than two would mean that a refresh had counted it twice.
        EXPECT_LE(points.size(), 2u);
    }

    // The first document is gone before the next is made on the same bench, so the history
    // compared below can only come from what was stored in the data folder.
    doc.reset();
    auto next = bench.Make();
    ASSERT_TRUE(next->OpenSingleGame(GAME_QUAKE3));
    EXPECT_EQ(next->GetPingHistory(), history) << "kept for the next run";
}

} // namespace
} // namespace tarnwick
