// The live refresh against the lab: the engine queries copies on its own thread while this
// thread keeps reading every record (ThreadSanitizer sees any write from the engine), finished
// servers reach their records only when taken, the commands that change the list wait, cancel
// and close leave the servers not yet done as they were. These tests also run under
// ThreadSanitizer.

#include "core/document/server_browser_doc.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_room.h"
#include "tests/support/document_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

namespace tarnwick {
namespace {

using lab::Behaviour;
using test::DocumentBench;
using test::OpenWithRecords;
using test::Quake3Lab;
using test::Records;

// What the interface reads of every record, as a view does while the engine runs.
std::size_t ReadAll(const std::vector<GameServer*>& records) {
    std::size_t sum = 0;
    for (const GameServer* record : records) {
        sum += record->GetName().size() + static_cast<std::size_t>(record->ping) +
               record->players.size() + static_cast<std::size_t>(record->LastOutcome());
    }
    return sum;
}

// Advances the live refresh until it ends, reading every record between steps; returns each
// step's written records and the result.
struct LiveRun {
    std::vector<std::vector<GameServer*>> steps;
    RefreshResult result;
};

LiveRun AdvanceToEnd(CServerBrowserDoc& doc, const std::vector<GameServer*>& records,
                     const std::function<void(int step)>& between = {}) {
    LiveRun run;
    for (int step = 0;; ++step) {
        CServerBrowserDoc::LiveStep advanced = doc.AdvanceLiveRefresh();
        if (!advanced.written.empty()) {
            run.steps.push_back(std::move(advanced.written));
        }
        if (advanced.ended) {
            run.result = *advanced.ended;
            return run;
        }
        EXPECT_GT(ReadAll(records), 0U);
        if (between) {
            between(step);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A server reaches its record once its ping samples are done, with all of them; its history
// point holds the loss.
TEST(DocumentLiveRefresh, ServersArriveWithTheirPingSamplesDone) {
    Quake3Lab lab(std::vector<Behaviour>{Behaviour::Normal, Behaviour::Normal, Behaviour::Silent});
    DocumentBench bench;
    bench.settings.WriteInt("Settings", "FastRefresh", 1);
    WriteSetting(bench.settings, kPingSamples, 3);
    auto doc = OpenWithRecords(bench, lab);
    const std::vector<GameServer*> records = Records(*doc);
    ASSERT_TRUE(doc->StartLiveRefresh(records));
    const LiveRun run = AdvanceToEnd(*doc, records);
    EXPECT_EQ(run.result.answered, 2);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->pingSamples.sent, 3);
        EXPECT_EQ(records[i]->pingSamples.lost, 0);
        EXPECT_LE(records[i]->pingSamples.min, records[i]->ping);
        EXPECT_GE(records[i]->pingSamples.max, records[i]->ping);
        EXPECT_EQ(lab.farm.RequestCount(i), 3);
        EXPECT_EQ(lab.farm.OverlapCount(i), 0);
        EXPECT_EQ(doc->GetPingHistory().Of(records[i]->GetAddressKey()).back().lossPercent, 0);
    }
    EXPECT_EQ(records[2]->pingSamples, (PingSamples{.sent = 1, .lost = 1}));
    EXPECT_EQ(doc->GetPingHistory().Of(records[2]->GetAddressKey()).back().lossPercent, 100);
}

TEST(DocumentLiveRefresh, ServersReachTheirRecordsHereAsTheyAnswerAndListChangesWait) {
    Quake3Lab lab(std::vector<Behaviour>{Behaviour::Normal, Behaviour::Normal, Behaviour::Slow,
                                         Behaviour::Slow, Behaviour::Silent});
    lab.farm.SetDelay(2, 300);
    lab.farm.SetDelay(3, 300);
    DocumentBench bench;
    bench.settings.WriteInt("Settings", "FastRefresh", 1);
    auto doc = OpenWithRecords(bench, lab);
    const std::vector<GameServer*> records = Records(*doc);
    std::vector<GameServer*> named = records;
    named.push_back(records[0]); // named twice, queried once

    ASSERT_TRUE(doc->StartLiveRefresh(named));
    EXPECT_TRUE(doc->IsLiveRefreshing());
    EXPECT_FALSE(doc->IsBusy()) << "the panes may read the records";
    EXPECT_TRUE(doc->IsListLocked());
    EXPECT_EQ(doc->LiveTotal(), 5);
    EXPECT_FALSE(doc->StartLiveRefresh(records)) << "one at a time";

    // The commands that change the list wait; a finished query is not written until taken.
    EXPECT_EQ(doc->RefreshServers(records).total, 0);
    EXPECT_EQ(doc->DeleteOldServers(), 0);
    EXPECT_EQ(doc->ImportServers("127.0.0.1:2\n"), 0);
    EXPECT_EQ(doc->AddServer("127.0.0.1", 3, "").outcome, AddServerOutcome::NoGame);
    EXPECT_EQ(doc->RefreshAllServers().added, 0);
    EXPECT_EQ(Records(*doc).size(), 5U);
    while (doc->LiveQueried() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const GameServer* record : records) {
        EXPECT_EQ(record->LastOutcome(), QueryOutcome::NotQueried);
    }

    const LiveRun run = AdvanceToEnd(*doc, records);
    EXPECT_GE(run.steps.size(), 2U) << "the quick answers came before the slow ones";
    ASSERT_FALSE(run.steps.empty());
    for (const GameServer* early : run.steps.front()) {
        EXPECT_TRUE(early == records[0] || early == records[1]);
    }
    std::size_t written = 0;
    for (const auto& step : run.steps) {
        written += step.size();
    }
    EXPECT_EQ(written, 5U);
    EXPECT_EQ(run.result.total, 5);
    EXPECT_EQ(run.result.queried, 5);
    EXPECT_EQ(run.result.answered, 4);
    EXPECT_FALSE(run.result.cancelled);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i]->GetName(), lab.servers[i].plainHostname) << i;
        EXPECT_LT(records[i]->ping, GameServer::kNoReply);
        EXPECT_EQ(lab.farm.RequestCount(i), 1) << i;
    }
    EXPECT_EQ(records[4]->LastOutcome(), QueryOutcome::NoReply);
    EXPECT_EQ(records[4]->ping, GameServer::kNoReply);
    EXPECT_FALSE(doc->IsLiveRefreshing());
    EXPECT_FALSE(doc->IsListLocked());
    EXPECT_FALSE(doc->GetVisibleServers().empty()) << "the filter is applied at the end";
    EXPECT_TRUE(bench.host.progress.empty()) << "no progress window";
    // The ping history gets one point per server, as after a refresh behind the progress window.
    ASSERT_EQ(doc->GetPingHistory().Servers().size(), records.size());
    for (const GameServer* record : records) {
        const std::vector<PingPoint>& points = doc->GetPingHistory().Of(record->GetAddressKey());
        ASSERT_EQ(points.size(), 1U) << record->GetAddressKey();
        EXPECT_EQ(points.back().ping, record->ping);
    }
    EXPECT_EQ(doc->DeleteOldServers(), 1) << "list changes work again";
}

TEST(DocumentLiveRefresh, CancelAndCloseLeaveTheServersNotYetDoneAsTheyWere) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "the window closes" : "Cancel");
        Quake3Lab lab(std::vector<Behaviour>(40, Behaviour::Slow));
        for (std::size_t i = 0; i < 40; ++i) {
            lab.farm.SetDelay(i, 100);
        }
        DocumentBench bench;
        bench.settings.WriteInt("Settings", "FastRefresh", 0);
        bench.settings.WriteInt("Settings", "QueryServerCount", 1);
        auto doc = OpenWithRecords(bench, lab);
        const std::vector<GameServer*> records = Records(*doc);
        ASSERT_TRUE(doc->StartLiveRefresh(records));
        int queried = 0;
        if (close) {
            while (doc->LiveQueried() < 2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            doc->StopLiveRefresh();
            EXPECT_FALSE(doc->IsLiveRefreshing());
            for (const GameServer* record : records) {
                queried += record->LastOutcome() != QueryOutcome::NotQueried ? 1 : 0;
            }
        } else {
            const LiveRun run = AdvanceToEnd(*doc, records, [&doc](int) {
                if (doc->LiveQueried() >= 2) {
                    doc->CancelLiveRefresh();
                }
            });
            EXPECT_TRUE(run.result.cancelled);
            EXPECT_EQ(run.result.total, 40);
            queried = run.result.queried;
        }
        EXPECT_GE(queried, 2);
        EXPECT_LT(queried, 40);
        int untouched = 0;
        for (const GameServer* record : records) {
            if (record->LastOutcome() == QueryOutcome::NotQueried) {
                ++untouched;
                EXPECT_EQ(record->ping, GameServer::kNoReply);
                EXPECT_EQ(record->GetName(), "");
            } else {
                EXPECT_EQ(record->LastOutcome(), QueryOutcome::Answered);
            }
        }
        EXPECT_EQ(untouched, 40 - queried);
    }
}

TEST(DocumentLiveRefresh, AMasterContactListsTheServersAtOnceAndRefreshesThemLive) {
    Quake3Lab lab(std::vector<Behaviour>{Behaviour::Normal, Behaviour::Normal, Behaviour::Normal,
                                         Behaviour::Silent});
    DocumentBench bench;
    test::PointMastersAt(bench.settings, lab.MasterPort());
    auto doc = bench.Make();
    ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
    test::RecorderView view;
    doc->AddView(&view);

    const MasterContactResult result = doc->ContactMaster(true, true);
    EXPECT_EQ(result.added, 4);
    EXPECT_EQ(result.refresh.total, 4);
    ASSERT_TRUE(doc->IsLiveRefreshing());
    ASSERT_EQ(bench.host.progress.size(), 1U) << "only the master contact has a window";
    EXPECT_EQ(bench.host.progress[0].initialText, "Contacting master server...");
    // The listed servers are shown at once, unqueried.
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
    EXPECT_EQ(Records(*doc).size(), 4U);
    EXPECT_TRUE(doc->GetCurrentGame()->GetMasterServer()->NewServers().empty());

    const LiveRun run = AdvanceToEnd(*doc, Records(*doc));
    EXPECT_EQ(run.result.queried, 4);
    EXPECT_EQ(run.result.answered, 3);
    int named = 0;
    for (const GameServer* record : Records(*doc)) {
        named += record->GetName().empty() ? 0 : 1;
    }
    EXPECT_EQ(named, 3);
}

// Steps a live master contact until its fetch has ended, reading every record and the game's
// list itself between steps as the views do (under ThreadSanitizer a write from the fetch would
// be a race); the list holds `listed` servers all along. Returns the step that ended the fetch.
CServerBrowserDoc::LiveStep StepThroughContact(CServerBrowserDoc& doc, std::size_t listed) {
    for (;;) {
        CServerBrowserDoc::LiveStep step = doc.AdvanceLiveRefresh();
        if (step.contacted) {
            return step;
        }
        EXPECT_TRUE(step.written.empty());
        EXPECT_TRUE(doc.IsContactingMaster());
        const std::vector<GameServer*> records = Records(doc);
        EXPECT_EQ(records.size(), listed);
        ReadAll(records);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Without the progress window: the master's list is fetched apart while the list and its records
// are read, the commands that change the list wait, and the step that ends the fetch lists the
// new servers (the views are told) and starts the live refresh of every server or the new ones.
TEST(DocumentLiveRefresh, AMasterContactFetchesApartAndThenRefreshesLive) {
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "Refresh all" : "Check for new servers");
        Quake3Lab lab(std::vector<Behaviour>{Behaviour::Normal, Behaviour::Normal,
                                             Behaviour::Normal, Behaviour::Silent});
        DocumentBench bench;
        bench.settings.WriteInt("Settings", "FastRefresh", 1);
        test::PointMastersAt(bench.settings, lab.MasterPort());
        auto doc = bench.Make();
        MasterServer& master = *doc->FindGame(GAME_QUAKE3)->GetMasterServer();
        master.CreateServer("127.0.0.1", lab.PortOf(0));
        master.CreateServer("127.0.0.1", lab.PortOf(1));
        ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
        test::RecorderView view;
        doc->AddView(&view);

        ASSERT_TRUE(doc->StartLiveMasterContact(all));
        EXPECT_TRUE(doc->IsContactingMaster());
        EXPECT_TRUE(doc->IsLiveRefreshing());
        EXPECT_TRUE(doc->IsListLocked());
        EXPECT_FALSE(doc->IsBusy()) << "the panes may read the records";
        EXPECT_FALSE(doc->StartLiveMasterContact(all)) << "one at a time";
        EXPECT_FALSE(doc->StartLiveRefresh(Records(*doc)));
        EXPECT_EQ(doc->RefreshAllServers().added, 0);
        EXPECT_EQ(doc->ImportServers(lab.AddressLines(2, 3)), 0);
        EXPECT_EQ(doc->DeleteOldServers(), 0);

        const CServerBrowserDoc::LiveStep contacted = StepThroughContact(*doc, 2);
        EXPECT_FALSE(contacted.ended);
        EXPECT_EQ(contacted.contacted->added, 2);
        EXPECT_FALSE(contacted.contacted->masterFailure);
        EXPECT_FALSE(contacted.contacted->cancelled);
        EXPECT_EQ(contacted.contacted->refresh.total, all ? 4 : 2);
        EXPECT_FALSE(doc->IsContactingMaster());
        EXPECT_TRUE(doc->IsLiveRefreshing());
        EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
        EXPECT_EQ(Records(*doc).size(), 4U);
        EXPECT_TRUE(master.NewServers().empty());

        const LiveRun run = AdvanceToEnd(*doc, Records(*doc));
        EXPECT_EQ(run.result.total, all ? 4 : 2);
        EXPECT_EQ(run.result.answered, all ? 3 : 1);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(lab.farm.RequestCount(i), all ? 1 : 0) << i;
        }
        EXPECT_EQ(lab.farm.RequestCount(2), 1);
        EXPECT_EQ(master.FindServer("127.0.0.1", lab.PortOf(2))->GetName(),
                  lab.servers[2].plainHostname);
        EXPECT_TRUE(bench.host.progress.empty()) << "no progress window at all";
        EXPECT_TRUE(bench.host.messages.empty());
        EXPECT_FALSE(doc->IsListLocked());
        doc->RemoveView(&view);
    }
}

// A Cancel while the master is asked, or the close: the fetch runs to its end, what it listed
// stays unqueried, and no refresh follows.
TEST(DocumentLiveRefresh, CancelAndCloseDuringAMasterContactKeepWhatItListedUnqueried) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "the window closes" : "Cancel");
        Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
        DocumentBench bench;
        test::PointMastersAt(bench.settings, lab.MasterPort());
        auto doc = bench.Make();
        ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
        ASSERT_TRUE(doc->StartLiveMasterContact(true));
        if (close) {
            doc->StopLiveRefresh();
        } else {
            doc->CancelLiveRefresh();
            const CServerBrowserDoc::LiveStep step = StepThroughContact(*doc, 0);
            ASSERT_TRUE(step.ended) << "the contact was the whole refresh";
            EXPECT_TRUE(step.ended->cancelled);
            EXPECT_EQ(step.ended->total, 0);
            EXPECT_TRUE(step.contacted->cancelled);
            EXPECT_EQ(step.contacted->added, 3);
        }
        EXPECT_FALSE(doc->IsLiveRefreshing());
        EXPECT_FALSE(doc->IsListLocked());
        ASSERT_EQ(Records(*doc).size(), 3U);
        for (const GameServer* record : Records(*doc)) {
            EXPECT_EQ(record->LastOutcome(), QueryOutcome::NotQueried);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(lab.farm.RequestCount(i), 0) << i;
        }
        EXPECT_TRUE(doc->GetCurrentGame()->GetMasterServer()->NewServers().empty());
    }
}

// A master that gives no list is named once, and Refresh all refreshes the stored servers live
// all the same.
TEST(DocumentLiveRefresh, AMasterWithoutAListIsNamedAndTheStoredServersAreRefreshed) {
    Quake3Lab lab(std::vector<Behaviour>(2, Behaviour::Normal));
    DocumentBench bench; // its masters are asked at the discard port, where nothing listens
    auto doc = OpenWithRecords(bench, lab);
    ASSERT_TRUE(doc->StartLiveMasterContact(true));
    const CServerBrowserDoc::LiveStep step = StepThroughContact(*doc, 2);
    ASSERT_TRUE(step.contacted->masterFailure);
    ASSERT_EQ(bench.host.messages.size(), 1U);
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(step.contacted->added, 0);
    ASSERT_FALSE(step.ended);
    const LiveRun run = AdvanceToEnd(*doc, Records(*doc));
    EXPECT_EQ(run.result.total, 2);
    EXPECT_EQ(run.result.answered, 2);
}

TEST(DocumentLiveRefresh, AnEngineThatCannotRunSaysWhyAtTheEnd) {
    CHILD_VALUES_OR_SKIP(values, [] {
        Quake3Lab lab(std::vector<Behaviour>(3, Behaviour::Normal));
        {
            // A live refresh with descriptors to spare first, so that the sanitizers have
            // checked its types before none is left (see descriptor_room.h).
            DocumentBench spare;
            auto first = OpenWithRecords(spare, lab);
            const std::vector<GameServer*> records = Records(*first);
            first->StartLiveRefresh(records);
            AdvanceToEnd(*first, records);
            UiHost& host = spare.host; // the failure is told through the host
            host.ShowStatus("");
        }
        DocumentBench bench;
        auto doc = OpenWithRecords(bench, lab);
        const std::vector<GameServer*> records = Records(*doc);
        const rlimit limit = test::LeaveRoomFor(0);
        const bool started = doc->StartLiveRefresh(records);
        const LiveRun run = AdvanceToEnd(*doc, records);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int untouched = 0;
        for (const GameServer* record : records) {
            untouched += record->LastOutcome() == QueryOutcome::NotQueried ? 1 : 0;
        }
        const bool said = bench.host.messages.size() == 1 && run.result.engine.failure &&
                          bench.host.messages[0].text == run.result.engine.failure->Describe();
        return std::vector<int>{started ? 1 : 0, run.result.engine.failure ? 1 : 0, untouched,
                                said ? 1 : 0, doc->IsListLocked() ? 1 : 0};
    });
    ASSERT_EQ(values.size(), 5U);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 1) << "the result carries the failure";
    EXPECT_EQ(values[2], 3) << "no record was touched";
    EXPECT_EQ(values[3], 1) << "the person read why, once";
    EXPECT_EQ(values[4], 0);
}

} // namespace
} // namespace tarnwick
