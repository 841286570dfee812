// The list commands: import, delete old servers, adding a server with its question, favourite
// groups, the stored join password (in a real Secret Service) and Connect.

#include "core/document/import_text.h"
#include "core/document/server_browser_doc.h"
#include "platform/secret_service/secret_service_store.h"
#include "tests/support/document_support.h"
#include "tests/support/recording_game.h"
#include "tests/support/unresolvable_host.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tarnwick {
namespace {

using lab::Behaviour;
using test::DocumentBench;
using test::Quake3Lab;
using test::RecorderView;
using test::RecordingGame;

// Runs the commands that change or use the server list and checks them from several sides: the
// master list, the messages, questions and progress the bench's host recorded, and the number of
// requests that reached the lab's local servers. Documents made from the same bench share its
// settings and folder, so saving in one and opening another shows what is kept. The helper opens
// Quake 3 with FastRefresh set to 0 before the document is made. Host answers and password stores
// must likewise be in place before the command or document that uses them.
std::unique_ptr<CServerBrowserDoc> OpenQuake3(DocumentBench& bench) {
    bench.settings.WriteInt("Settings", "FastRefresh", 0);
    auto doc = bench.Make();
    EXPECT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
    return doc;
}

TEST(DocumentImport, OnlyNewAddressesAreAddedAndQueried) {
    Quake3Lab lab({Behaviour::Normal, Behaviour::Normal, Behaviour::Normal});
    DocumentBench bench;
    auto doc = OpenQuake3(bench);
    MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    // Lab server 0 is listed beforehand, so of the three imported addresses only two are new.
    master.CreateServer("127.0.0.1", lab.PortOf(0));
    RecorderView view;
    doc->AddView(&view);

    EXPECT_EQ(doc->ImportServers(lab.AddressLines(0, 3)), 2);
    EXPECT_EQ(bench.host.MessageTexts(),
              std::vector<std::string>{"Successfully imported 2 servers"});
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Information);
    // The server already listed is not asked again, and each new one gets exactly one request.
    EXPECT_EQ(lab.farm.RequestCount(0), 0);
    EXPECT_EQ(lab.farm.RequestCount(1), 1);
    EXPECT_EQ(lab.farm.RequestCount(2), 1);
    EXPECT_EQ(master.Servers().size(), 3u);
    // After the query no server is left marked as new; all three are ordinary list members.
    EXPECT_TRUE(master.NewServers().empty());
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
    // The progress counts what is queried, 2, not the 3 addresses in the text.
    ASSERT_EQ(bench.host.progress.size(), 1u);
    EXPECT_EQ(bench.host.progress[0].total, 2);

    // Nothing new: the message, no query, no change.
    EXPECT_EQ(doc->ImportServers(lab.AddressLines(1, 3)), 0);
    // An empty text is treated like one without new addresses: the same warning, no query and no
    // hint.
    EXPECT_EQ(doc->ImportServers(""), 0);
    EXPECT_EQ(bench.host.MessageTexts(),
              (std::vector<std::string>{"Successfully imported 2 servers",
                                        "No new servers were found", "No new servers were found"}));
    EXPECT_EQ(bench.host.messages[1].kind, MessageKind::Warning);
    EXPECT_EQ(bench.host.progress.size(), 1u);
    EXPECT_EQ(view.hints.size(), 1u);
    EXPECT_EQ(master.Servers().size(), 3u);
}

TEST(ImportText, OnlyWellFormedLinesAreKept) {
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {"", ""},
        {"10.0.0.1:27960", "10.0.0.1:27960\n"},
        {" \t10.0.0.1:27960\r\nhost-name.example_x:1\n\n",
         "10.0.0.1:27960\nhost-name.example_x:1\n"},
        {"10.0.0.1:65535\n10.0.0.1:65536\n10.0.0.1:70000\n10.0.0.1:0\n10.0.0.1:-1\n",
         "10.0.0.1:65535\n"},
        {"10.0.0.1:\n10.0.0.1\n:27960\n::10.0.0.1:1\n10.0.0.1:1:2\n", ""},
        {"10.0.0.1: 27960\n10.0.0.1:+1\n10.0.0.1:12x\n10.0.0.1:0000027960\n", ""},
        {"Error 17\nbad host:1\n<b>x</b>:1\ncaf\xE9:1\n", ""},
        {std::string("nul\0host:1\n", 11) + "10.0.0.2:2", "10.0.0.2:2\n"},
        {std::string(253, 'a') + ":1\n" + std::string(254, 'a') + ":1",
         std::string(253, 'a') + ":1\n"},
        // Digits and dots alone are an IPv4 address: four numbers up to 255.
        {"255.255.255.255:5\n0.0.0.0:5\n999.1.1.1:5\n1.256.1.1:5\n1.2.3:5\n1.2.3.4.5:5\n",
         "255.255.255.255:5\n0.0.0.0:5\n"},
        {"1..2.3:5\n.1.2.3:5\n1.2.3.4.:5\n0001.2.3.4:5\n010.1.1.1:5\n1234:5\n", ""},
        {"1.2.3.example:5\n9x.1.1.1:5\n", "1.2.3.example:5\n9x.1.1.1:5\n"},
    };
    // The row with a NUL byte gives its length, 11, explicitly; built from the literal alone, the
    // string would end after "nul".
    for (const auto& c : cases) {
        // The failure text is cut to 60 characters because some rows are hundreds long, and
        // PrintToString makes control bytes readable.
        EXPECT_EQ(WellFormedAddressLines(c.text), c.kept)
            << testing::PrintToString(c.text.substr(0, 60));
    }
}

TEST(DocumentImport, TextOfAnyBytesAddsOnlyWellFormedAddresses) {
    Quake3Lab lab({Behaviour::Normal});
    DocumentBench bench;
    auto doc = OpenQuake3(bench);
    const std::string listed = "127.0.0.1:" + std::to_string(lab.PortOf(0));
    // This address is well formed and only fails when looked up, so the import has to accept it.
    const std::string unresolvable = std::string(test::kUnresolvableHost) + ":27960";
    // The explicit length carries the bytes behind the leading NUL into the text. The line of
    // 200000 characters has no port and is dropped like any other malformed one.
    const std::string text = std::string("\0\xFF\x1B[31m\n", 7) + "10.0.0.1:70000\n10.0.0.2\n" +
                             "Error 17\r\n" + std::string(200000, 'x') + "\n10.0.0.3:\n" +
                             unresolvable + "\r\n" + listed; // no line end after the last
    EXPECT_EQ(doc->ImportServers(text), 2);
    const MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    std::vector<std::string> keys;
    for (const auto& server : master.Servers()) {
        keys.push_back(server->GetAddressKey());
    }
    // The servers are listed in the order of the text, with the unresolvable one first.
    EXPECT_EQ(keys, (std::vector<std::string>{unresolvable, listed}));
    EXPECT_EQ(lab.farm.RequestCount(0), 1);
    // A failed lookup is recorded as that server's outcome. It neither removes the server nor
    // lowers the imported count.
    EXPECT_EQ(master.Servers()[0]->LastOutcome(), QueryOutcome::CannotResolve);
    EXPECT_EQ(master.Servers()[1]->LastOutcome(), QueryOutcome::Answered);
    EXPECT_EQ(bench.host.MessageTexts(),
              std::vector<std::string>{"Successfully imported 2 servers"});
}

TEST(DocumentDeleteOld, SilentServersGoUnlessInAFavouriteGroup) {
    DocumentBench bench;
    auto doc = OpenQuake3(bench);
    MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    // Having a group key is enough to be kept, even with the value "0". So only the two servers
    // with ping 9999 and no group, at index 1 and 4, are to go.
    const struct {
        int ping;
        std::string group, member;
        bool kept;
    } cases[] = {
        {50, "", "", true},     {9999, "", "", false}, {9999, "clan", "1", true},
        {9999, "x", "0", true}, {9999, "", "", false}, {120, "clan", "1", true},
    };
    for (const auto& c : cases) {
        GameServer* server =
            master.CreateServer("127.0.0." + std::to_string(master.Servers().size() + 1), 27960);
        server->ping = c.ping;
        if (!c.group.empty()) {
            server->favourites.SetAt(c.group, c.member);
        }
    }
    // The pings were written straight into the records, so the visible list is brought up to date
    // before the deletion.
    doc->ApplyFilter();
    // The selected server is the first of the two that go. The document must drop its pointer, or
    // it would refer to a record no longer in the list.
    doc->SetSelectedServer(master.Servers()[1].get());
    RecorderView view;
    doc->AddView(&view);

    // The count asked about beforehand is what goes.
    EXPECT_EQ(doc->CountOldServers(), 2);
    EXPECT_EQ(doc->DeleteOldServers(), 2);
    // Two servers with ping 9999 are still listed, but their groups protect them, so nothing is
    // left to delete.
    EXPECT_EQ(doc->CountOldServers(), 0);
    std::vector<int> pings;
    for (const auto& server : master.Servers()) {
        pings.push_back(server->ping);
    }
    // The survivors keep their order.
    EXPECT_EQ(pings, (std::vector<int>{50, 9999, 9999, 120}));
    EXPECT_EQ(doc->GetSelectedServer(), nullptr) << "the selected server was deleted";
    EXPECT_EQ(doc->GetVisibleServers().size(), 4u);
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
}

TEST(DocumentAddServer, ListedNewSilentAndDeclined) {
    // Server 0 is the new one that answers, 1 never answers, and 2 is in the list before the first
    // call.
    Quake3Lab lab({Behaviour::Normal, Behaviour::Silent, Behaviour::Normal});
    DocumentBench bench;
    auto doc = OpenQuake3(bench);
    MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    GameServer* listed = master.CreateServer("127.0.0.1", lab.PortOf(2));

    // Already listed: that record, unchanged and not asked; the group is joined.
    AddServerResult result = doc->AddServer("127.0.0.1", lab.PortOf(2), "Clan");
    EXPECT_EQ(result.outcome, AddServerOutcome::AlreadyListed);
    EXPECT_EQ(result.server, listed);
    EXPECT_EQ(lab.farm.RequestCount(2), 0);
    EXPECT_TRUE(listed->IsInFavouriteGroup("clan"));
    // The selector lists the group from now on, once.
    const std::vector<std::string> groups{"<Favourite groups>", "<Recently played>",
                                          "<Watched servers>", "<Servers with buddies>", "clan"};
    EXPECT_EQ(doc->GetFilterTree().Entries(Selector::FavouriteGroup), groups);

    // A new server that answers: queried, no question.
    result = doc->AddServer("127.0.0.1", lab.PortOf(0), "<Not a favourite>");
    EXPECT_EQ(result.outcome, AddServerOutcome::Added);
    ASSERT_NE(result.server, nullptr);
    EXPECT_LT(result.server->ping, GameServer::kNoReply);
    EXPECT_EQ(result.server->favourites.GetCount(), 0);
    EXPECT_TRUE(bench.host.questions.empty());

    // A silent one: the question; No removes it again.
    bench.host.answer = false;
    // The question is put within the call, after the query, so the host's answer has to be set
    // beforehand.
    result = doc->AddServer("127.0.0.1", lab.PortOf(1), "clan");
    EXPECT_EQ(result.outcome, AddServerOutcome::Declined);
    EXPECT_EQ(bench.host.questions,
              std::vector<std::string>{
                  "No response from server - would you like to add the server anyway?"});
    // Declining takes the record out again, which is why the next call can add the same address
    // afresh.
    EXPECT_EQ(master.FindServer("127.0.0.1", lab.PortOf(1)), nullptr);
    EXPECT_EQ(master.Servers().size(), 2u);
    EXPECT_LE(doc->GetVisibleServers().size(), 2u);

    // Yes keeps it, silent.
    bench.host.answer = true;
    result = doc->AddServer("127.0.0.1", lab.PortOf(1), "Clan");
    EXPECT_EQ(result.outcome, AddServerOutcome::Added);
    EXPECT_EQ(result.server->ping, GameServer::kNoReply);
    EXPECT_TRUE(result.server->IsInFavouriteGroup("clan"));
    EXPECT_EQ(master.Servers().size(), 3u);
    // One request for each of the two attempts: the declined one and the accepted one.
    EXPECT_EQ(lab.farm.RequestCount(1), 2);
    // "Clan" joins the entry already listed as "clan", so the selector is unchanged.
    EXPECT_EQ(doc->GetFilterTree().Entries(Selector::FavouriteGroup), groups);

    // Without a port the game's default port is used.
    bench.host.answer = false;
    // Relies on no server answering at the default port of the local machine. This is the third
    // question, after the two for the silent server.
    EXPECT_EQ(doc->AddServer("127.0.0.1", 0, "").outcome, AddServerOutcome::Declined);
    EXPECT_EQ(bench.host.questions.size(), 3u);

    // A document in which no game was opened reports NoGame.
    DocumentBench none;
    EXPECT_EQ(none.Make()->AddServer("127.0.0.1", 1, "").outcome, AddServerOutcome::NoGame);
}

TEST(DocumentPassword, StoredInTheSecretServiceUsedByConnectAndClearedByAnEmptyText) {
    test::CollectedMessages storeMessages;
    SecretServiceStore store(&storeMessages);
    DocumentBench bench;
    // Set before the first document is made, so that all three documents below use the same store.
    bench.passwords = &store;
    RecordingGame game(bench.settings);
    {
        auto doc = OpenQuake3(bench);
        GameServer* server =
            doc->GetCurrentGame()->GetMasterServer()->CreateServer("127.0.0.1", 27999);
        doc->SetServerPassword(*server, "s3cret");
        ASSERT_TRUE(doc->SaveCurrentList());
        // The list file must not hold the password in plain text; only the store keeps it.
        EXPECT_EQ(test::ReadFile(bench.folder / "Q3Servers.xml").find("s3cret"), std::string::npos);
        EXPECT_TRUE(doc->Connect(*server));
        // The password is set ahead of +connect, so the game has it when it joins. The arguments
        // arrive one per line.
        EXPECT_EQ(game.WaitForArguments(), "+set\npassword\ns3cret\n+connect\n127.0.0.1:27999\n");
    }
    {
        // A new document over the same folder: the server comes from the saved list, its password
        // from the store.
        auto doc = OpenQuake3(bench);
        GameServer* server = doc->GetCurrentGame()->GetMasterServer()->Servers().at(0).get();
        EXPECT_EQ(server->password, "s3cret");
        doc->SetServerPassword(*server, "");
        ASSERT_TRUE(doc->SaveCurrentList());
    }
    auto doc = OpenQuake3(bench);
    GameServer* server = doc->GetCurrentGame()->GetMasterServer()->Servers().at(0).get();
    EXPECT_EQ(server->password, "");
    EXPECT_TRUE(doc->Connect(*server));
    // With the password cleared, the whole +set password part is left out instead of being passed
    // empty.
    EXPECT_EQ(game.WaitForArguments(), "+connect\n127.0.0.1:27999\n");
    EXPECT_TRUE(bench.host.messages.empty());
    EXPECT_TRUE(storeMessages.texts.empty());
}

TEST(DocumentConnect, AFailedLaunchIsReportedAndReturnsFalse) {
    DocumentBench bench;
    // The game is pointed at a folder that does not exist, before the document is opened, so the
    // launch has to fail.
    bench.settings.WriteString("Settings\\Games\\Quake 3", "InstallDir",
                               (bench.folder / "missing").string() + "/");
    auto doc = OpenQuake3(bench);
    GameServer* server = doc->GetCurrentGame()->GetMasterServer()->CreateServer("127.0.0.1", 27999);
    EXPECT_FALSE(doc->Connect(*server));
    ASSERT_EQ(bench.host.messages.size(), 1u);
    // Only the start of the message is compared, as the rest may vary with the bench's folder.
    EXPECT_TRUE(bench.host.messages[0].text.starts_with("Failed to launch "));
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);

    DocumentBench none;
    // Without a current game Connect returns false, even for a valid server record from another
    // document.
    EXPECT_FALSE(none.Make()->Connect(*server));
}

} // namespace
} // namespace tarnwick
