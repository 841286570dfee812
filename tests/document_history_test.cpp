// Recently played in the window's document: Connect records the server, the record outlives the
// document, and "<Recently played>" lists the servers newest first, also those the list lost.

#include "core/document/server_browser_doc.h"
#include "core/history/history_file.h"
#include "tests/support/document_support.h"
#include "tests/support/recording_game.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using test::DocumentBench;
using test::RecorderView;
using test::RecordingGame;

// The window's loading step, on a list file of its own so that no master is asked.
std::unique_ptr<CServerBrowserDoc> OpenWindowDocument(DocumentBench& bench) {
    test::MarkInstalled(bench.settings, GAME_QUAKE3);
    if (!std::filesystem::exists(bench.folder / "Q3Servers.xml")) {
        test::WriteFile(bench.folder / "Q3Servers.xml", "<masterserver/>");
    }
    auto doc = bench.Make();
    doc->OnNewDocument();
    EXPECT_NE(doc->GetCurrentGame(), nullptr);
    return doc;
}

GameServer* AddServer(CServerBrowserDoc& doc, std::uint16_t port, const std::string& name,
                      const std::string& map) {
    GameServer* server = doc.GetCurrentGame()->GetMasterServer()->CreateServer("127.0.0.1", port);
    server->info.SetAt("sv_hostname", name);
    server->info.SetAt("mapname", map);
    return server;
}

TEST(DocumentHistory, ConnectRecordsAndRecentlyPlayedListsNewestFirst) {
    DocumentBench bench;
    RecordingGame game(bench.settings);
    {
        auto doc = OpenWindowDocument(bench);
        GameServer* alpha = AddServer(*doc, 27961, "Alpha", "q3dm6");
        GameServer* bravo = AddServer(*doc, 27962, "Bravo", "q3dm7");
        AddServer(*doc, 27963, "Never played", "q3dm1");
        ASSERT_TRUE(doc->Connect(*alpha));
        game.WaitForArguments();
        ASSERT_TRUE(doc->Connect(*bravo));
        game.WaitForArguments();
        // Bravo leaves the list (it never answered and is in no group).
        alpha->favourites.SetFlag("clan", 1);
        EXPECT_EQ(doc->DeleteOldServers(), 2);
        ASSERT_TRUE(doc->SaveCurrentList());
    }

    // The next run reads what the last one played.
    auto doc = OpenWindowDocument(bench);
    const MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    ASSERT_EQ(master.Servers().size(), 1u);
    // Not even hidden empty servers keep a recently played one out of the list.
    doc->ToggleShowFlag(ShowFlag::Empty);
    EXPECT_TRUE(doc->GetVisibleServers().empty());
    RecorderView view;
    doc->AddView(&view);
    ASSERT_EQ(doc->GetFilterTree().Entries(Selector::FavouriteGroup).at(1), "<Recently played>");
    doc->ChooseFavouriteGroup(1);
    EXPECT_TRUE(doc->IsRecentlyPlayedShown());
    EXPECT_EQ(doc->GetFavouritesFilter(), "<Recently played>");
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_FILTER_CHANGED});

    std::vector<GameServer*> visible = doc->GetVisibleServers();
    ASSERT_EQ(visible.size(), 2u);
    // Bravo, played last and no longer listed, shows what it last said; the list stays without
    // it.
    EXPECT_EQ(visible[0]->GetName(), "Bravo");
    EXPECT_EQ(visible[0]->GetMap(), "q3dm7");
    EXPECT_EQ(visible[0]->ping, GameServer::kNoReply);
    EXPECT_EQ(master.FindServer("127.0.0.1", 27962), nullptr);
    EXPECT_EQ(visible[1], master.FindServer("127.0.0.1", 27961));
    ASSERT_NE(doc->LastPlayed(*visible[0]), nullptr);
    EXPECT_GE(doc->LastPlayed(*visible[0])->time, doc->LastPlayed(*visible[1])->time);

    // Playing Alpha again brings it to the top at once; the records stay the same.
    GameServer* bravo = visible[0];
    ASSERT_TRUE(doc->Connect(*visible[1]));
    game.WaitForArguments();
    EXPECT_EQ(view.hints.back(), HINT_FILTER_CHANGED);
    visible = doc->GetVisibleServers();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0]->GetName(), "Alpha");
    EXPECT_EQ(visible[1], bravo);

    // The other entries show the list as before.
    doc->ChooseFavouriteGroup(0);
    EXPECT_FALSE(doc->IsRecentlyPlayedShown());
    EXPECT_TRUE(doc->GetVisibleServers().empty());
    EXPECT_EQ(bench.host.MessageTexts(), std::vector<std::string>{});
    doc->RemoveView(&view);
}

// A group or a password given to a server the list had lost brings it back into the list, the
// same record, so that they are saved with it.
TEST(DocumentHistory, AServerTheListLostJoinsItWhenGivenAGroupOrAPassword) {
    DocumentBench bench;
    RecordingGame game(bench.settings);
    {
        auto doc = OpenWindowDocument(bench);
        ASSERT_TRUE(doc->Connect(*AddServer(*doc, 27964, "Gone one", "q3dm1")));
        game.WaitForArguments();
        ASSERT_TRUE(doc->Connect(*AddServer(*doc, 27965, "Gone two", "q3dm2")));
        game.WaitForArguments();
        EXPECT_EQ(doc->DeleteOldServers(), 2);
        ASSERT_TRUE(doc->SaveCurrentList());
    }
    auto doc = OpenWindowDocument(bench);
    doc->ChooseFavouriteGroup(1);
    const std::vector<GameServer*> past = doc->GetVisibleServers();
    ASSERT_EQ(past.size(), 2u);
    const MasterServer& master = *doc->GetCurrentGame()->GetMasterServer();
    EXPECT_TRUE(master.Servers().empty());
    GameServer* const first[] = {past[0]};
    ASSERT_TRUE(doc->AddToFavourites(first, "Clan"));
    doc->SetServerPassword(*past[1], "s3cret");
    EXPECT_EQ(master.FindServer("127.0.0.1", 27965), past[0]);
    EXPECT_EQ(master.FindServer("127.0.0.1", 27964), past[1]);
    // Shown again, they are the listed records.
    doc->ChooseFavouriteGroup(0);
    doc->ChooseFavouriteGroup(1);
    EXPECT_EQ(doc->GetVisibleServers(), past);
    ASSERT_TRUE(doc->SaveCurrentList());

    auto again = OpenWindowDocument(bench);
    const MasterServer& saved = *again->GetCurrentGame()->GetMasterServer();
    ASSERT_EQ(saved.Servers().size(), 2u);
    EXPECT_TRUE(saved.FindServer("127.0.0.1", 27965)->IsInFavouriteGroup("clan"));
    EXPECT_EQ(saved.FindServer("127.0.0.1", 27964)->GetName(), "Gone one");
}

// A record that does not parse is kept aside as the window loads, and said so once.
TEST(DocumentHistory, SpoiltRecordIsKeptAsideAtLoad) {
    DocumentBench bench;
    test::WriteFile(bench.folder / "History.json", "{\"played\": 5}");
    auto doc = OpenWindowDocument(bench);
    EXPECT_TRUE(doc->GetHistory().Empty());
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_NE(bench.host.messages[0].text.find("kept as " +
                                               (bench.folder / "History.json.unreadable").string()),
              std::string::npos)
        << bench.host.messages[0].text;
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);
}

} // namespace
} // namespace tarnwick
