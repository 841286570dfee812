// The document's life: construction with the supported games, the loading step on a first run
// and after it, the stored current game and its fallback, switching games, the close-frame step
// and what destruction writes.

#include "core/document/filter_tree.h"
#include "core/document/server_browser_doc.h"
#include "core/listfile/list_file.h"
#include "tests/support/document_support.h"
#include "tests/support/file_size_limit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace tarnwick {
namespace {

using test::DocumentBench;
using test::MarkInstalled;
using test::RecorderView;
using test::TempFolder;

// Keeps the order of Games(), so a comparison with the result checks the order of the games as
// well as which ones exist.
std::vector<std::string> GameNames(const CServerBrowserDoc& doc) {
    std::vector<std::string> names;
    for (const auto& game : doc.Games()) {
        names.push_back(game->GetName());
    }
    return names;
}

// Quake 3 and Enemy Territory installed, current the one given.
void InstallQuake3AndEt(DocumentBench& bench, GameId current) {
    // Callers run this before bench.Make() and OnNewDocument(), so the document finds both games
    // installed and the current one already stored.
    MarkInstalled(bench.settings, GAME_QUAKE3);
    MarkInstalled(bench.settings, GAME_ET);
    bench.settings.WriteInt("Settings", "CurrentGame", current);
}

// For tests that care how often one hint arrived and not which others came with it. The cast turns
// the signed difference type of std::count into the int that the expectations compare with.
int Count(const std::vector<ViewHint>& hints, ViewHint hint) {
    return static_cast<int>(std::count(hints.begin(), hints.end(), hint));
}

// Compares whole name lists, so a game in the wrong place fails as much as a missing one. The
// first flag governs Quake 3 and Enemy Territory together, the second ETQW alone: {false, true}
// drops the first two and keeps ETQW.
TEST(DocumentGames, SupportedSettingsDecideWhichGamesExist) {
    const struct {
        AppStartSettings start;
        std::vector<std::string> names;
    } cases[] = {
        {{true, true},
         {"Quake 4", "Doom 3", "Prey", "Quake 3", "Enemy Territory", "ETQW", "Warsow"}},
        {{false, true}, {"Quake 4", "Doom 3", "Prey", "ETQW", "Warsow"}},
        {{false, false}, {"Quake 4", "Doom 3", "Prey", "Warsow"}},
        {{true, false}, {"Quake 4", "Doom 3", "Prey", "Quake 3", "Enemy Territory", "Warsow"}},
    };
    for (const auto& c : cases) {
        DocumentBench bench;
        EXPECT_EQ(GameNames(*bench.Make(c.start)), c.names);
    }
    // Only the Quake 3 value is stored. The ETQW flag still reads as true, which shows that an
    // absent value means supported.
    MemorySettingsStore store;
    store.WriteInt("Settings", "Quake3Supported", 0);
    const AppStartSettings read = ReadAppStartSettings(store);
    EXPECT_FALSE(read.quake3Supported);
    EXPECT_TRUE(read.etqwSupported);
}

// With no game found, loading still completes: there is no current game, no title and no filter
// tree, and the request to configure games is posted once.
TEST(DocumentLoading, FirstRunWithNothingInstalled) {
    DocumentBench bench;
    auto doc = bench.Make();
    doc->OnNewDocument();
    EXPECT_EQ(doc->GetCurrentGame(), nullptr);
    EXPECT_EQ(doc->GetTitle(), "");
    EXPECT_TRUE(doc->GetVisibleServers().empty());
    EXPECT_EQ(bench.host.configureGamesPosted, 1);
    EXPECT_TRUE(bench.host.progress.empty()) << "no master is asked without a game";
    EXPECT_TRUE(doc->IsFirstTimeSetup());
    EXPECT_EQ(doc->GetShowFlags(), ShowFlags{});
    // Nothing was stored beforehand, so these three checks pin the defaults of the query settings:
    // 20 servers at a time, no ICMP ping, fast refresh on.
    EXPECT_EQ(doc->GetQuerySettings().queryServerCount, 20);
    EXPECT_FALSE(doc->GetQuerySettings().useICMPPing);
    EXPECT_TRUE(doc->GetQuerySettings().fastRefresh);
    EXPECT_EQ(doc->GetFilterTree().Root(), nullptr);
}

TEST(DocumentLoading, FirstRunMakesTheDetectedGameCurrentAndAsksItsMaster) {
    DocumentBench bench;
    TempFolder programs;
    const auto etl = programs / "etl";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its permissions change.
    std::ofstream(etl) << "#!/bin/sh\n";
    // A file made through a stream normally has no execute bit. This call replaces the permissions
    // with read, write and execute for the owner, so that the file counts as a program.
    std::filesystem::permissions(etl, std::filesystem::perms::owner_all);
    // Set before Make(), because the search for installed games has to see this folder. It is the
    // one hint of an installed game here, since nothing is marked installed in the settings.
    bench.searchPath = programs.path().string();

    auto doc = bench.Make();
    doc->OnNewDocument();
    ASSERT_NE(doc->GetCurrentGame(), nullptr);
    EXPECT_EQ(doc->GetCurrentGame()->GetGameId(), GAME_ET);
    EXPECT_EQ(doc->GetTitle(), "Enemy Territory");
    // No list file: the master is asked at once (nothing answers on loopback here).
    ASSERT_EQ(bench.host.progress.size(), 1u);
    EXPECT_EQ(bench.host.progress[0].initialText, "Contacting master server...");
    EXPECT_EQ(bench.host.progress[0].total, 0);
    // Finding a game does not suppress the request to configure games: a first run posts it either
    // way.
    EXPECT_EQ(bench.host.configureGamesPosted, 1);
    ASSERT_NE(doc->GetFilterTree().Root(), nullptr);
    EXPECT_EQ(doc->GetFilterTree().Root()->Text(), "Enemy Territory");
}

// Not a plain clamp to 1..20: 35 comes back as 20 and -4 as 1, but 0 passes through unchanged. The
// lower bound is therefore applied a second time when the refresh settings are made.
TEST(DocumentLoading, QueryServerCountIsClamped) {
    const struct {
        int stored;
        int read;
    } cases[] = {{35, 20}, {-4, 1}, {0, 0}, {7, 7}, {20, 20}, {1, 1}};
    for (const auto& c : cases) {
        DocumentBench bench;
        bench.settings.WriteInt("Settings", "QueryServerCount", c.stored);
        auto doc = bench.Make();
        doc->OnNewDocument();
        EXPECT_EQ(doc->GetQuerySettings().queryServerCount, c.read) << c.stored;
        // 0 (which the Settings dialog cannot give) queries one server at a time.
        EXPECT_EQ(MakeRefreshSettings(doc->GetQuerySettings(), nullptr).concurrency,
                  std::max(c.read, 1));
    }
}

// The stored game wins if it is installed. Otherwise the first installed one in the order of
// Games() is taken: with Quake 3 stored but only Doom 3 and Warsow installed, Doom 3 becomes
// current.
TEST(DocumentLoading, StoredCurrentGameAndItsFallback) {
    const struct {
        int stored;
        std::vector<GameId> installed;
        // Empty when no game is expected to be current.
        std::optional<GameId> current;
    } cases[] = {
        {GAME_WARSOW, {GAME_DOOM3, GAME_WARSOW}, GAME_WARSOW},
        {GAME_QUAKE3, {GAME_DOOM3, GAME_WARSOW}, GAME_DOOM3},
        {9, {GAME_ETQW, GAME_WARSOW}, GAME_ETQW}, // out of range: read as 0, not installed
        {GAME_QUAKE4, {GAME_QUAKE4}, GAME_QUAKE4},
        {GAME_PREY, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        DocumentBench bench;
        bench.settings.WriteInt("Settings", "CurrentGame", c.stored);
        // Rules out the first-run reason for posting the request to configure games, so a count of
        // 1 below can only come from having no game installed.
        bench.settings.WriteInt("Settings", "FirstTimeSetup", 0);
        for (GameId id : c.installed) {
            MarkInstalled(bench.settings, id);
        }
        auto doc = bench.Make();
        doc->OnNewDocument();
        if (c.current) {
            // Fatal on purpose, as the next line dereferences the pointer.
            ASSERT_NE(doc->GetCurrentGame(), nullptr);
            EXPECT_EQ(doc->GetCurrentGame()->GetGameId(), *c.current);
            EXPECT_EQ(bench.host.configureGamesPosted, 0) << "not a first run";
        } else {
            EXPECT_EQ(doc->GetCurrentGame(), nullptr);
            EXPECT_EQ(bench.host.configureGamesPosted, 1) << "no game installed";
        }
    }
}

TEST(DocumentViews, EveryViewButTheSenderIsTold) {
    DocumentBench bench;
    auto doc = bench.Make();
    // The third view is added and removed again before the first update, to show that removal
    // takes effect.
    RecorderView first, second, removed;
    doc->AddView(&first);
    doc->AddView(&second);
    doc->AddView(&removed);
    doc->RemoveView(&removed);

    // The first view is the sender here and is skipped. The next call has no sender, so both
    // remaining views are told, which leaves the first with one hint and the second with two.
    doc->UpdateAllViews(&first, HINT_SELECTION_CHANGED);
    doc->UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    EXPECT_EQ(first.hints, std::vector<ViewHint>{HINT_SERVERS_CHANGED});
    EXPECT_EQ(second.hints, (std::vector<ViewHint>{HINT_SELECTION_CHANGED, HINT_SERVERS_CHANGED}));
    // The sender is handed on to the views that are told, and it is null when the update came from
    // no view.
    EXPECT_EQ(second.senders, (std::vector<DocumentView*>{&first, nullptr}));
    EXPECT_TRUE(removed.hints.empty());
}

TEST(DocumentSwitching, TheLeftGamesListIsSavedAndTheSameGameAgainSavesAndTellsAgain) {
    DocumentBench bench;
    InstallQuake3AndEt(bench, GAME_QUAKE3);
    auto doc = bench.Make();
    // Created before loading, so that Quake 3 already has a server when it becomes current and its
    // master is not asked. Loading keeps this server although there is no list file yet.
    doc->FindGame(GAME_QUAKE3)->GetMasterServer()->CreateServer("127.0.0.1", 27960);
    doc->OnNewDocument();
    ASSERT_EQ(doc->GetCurrentGame(), doc->FindGame(GAME_QUAKE3));
    EXPECT_TRUE(bench.host.progress.empty()) << "a game with servers asks no master";

    RecorderView view;
    doc->AddView(&view);
    const auto q3List = bench.folder / "Q3Servers.xml";
    const auto etList = bench.folder / "ETServers.xml";
    // Without this precondition the file's existence after the switch would not prove that the
    // switch wrote it.
    ASSERT_FALSE(std::filesystem::exists(q3List));
    doc->SetCurrentGame(GAME_ET);
    EXPECT_TRUE(std::filesystem::exists(q3List));
    EXPECT_NE(test::ReadFile(q3List).find("host=\"127.0.0.1\" port=\"27960\""), std::string::npos);
    EXPECT_EQ(doc->GetTitle(), "Enemy Territory");
    EXPECT_EQ(Count(view.hints, HINT_GAME_CHANGED), 1);
    // The host's record of progress windows was empty up to here, so the one entry belongs to this
    // switch.
    EXPECT_EQ(bench.host.progress.size(), 1u) << "ET has no list: its master is asked";

    doc->SetCurrentGame(GAME_QUAKE3);
    // Leaving Enemy Territory writes its list file too, although the test gave that game no
    // servers.
    EXPECT_TRUE(std::filesystem::exists(etList));
    // The switches above left a file behind. It has to go, or the check after the next call would
    // pass without a new save.
    std::filesystem::remove(q3List);
    // Drops the hints of the two earlier switches, so the count below covers only the repeated
    // choice of the same game.
    view.hints.clear();
    doc->SetCurrentGame(GAME_QUAKE3);
    EXPECT_TRUE(std::filesystem::exists(q3List)) << "choosing the current game saves its list";
    EXPECT_EQ(Count(view.hints, HINT_GAME_CHANGED), 1);
    EXPECT_EQ(doc->GetVisibleServers().size(), 1u);
    EXPECT_EQ(doc->GetSelectedServer(), nullptr);
}

TEST(DocumentSwitching, AnUninstalledGameLeavesNoGameCurrent) {
    DocumentBench bench;
    MarkInstalled(bench.settings, GAME_QUAKE3);
    bench.settings.WriteInt("Settings", "CurrentGame", GAME_QUAKE3);
    auto doc = bench.Make();
    GameServer* server =
        doc->FindGame(GAME_QUAKE3)->GetMasterServer()->CreateServer("127.0.0.1", 27960);
    doc->OnNewDocument();
    // A selection is made first so that the switch has something to clear. The visible servers are
    // checked next for the same reason.
    doc->SetSelectedServer(server);
    ASSERT_EQ(doc->GetVisibleServers().size(), 1u);

    RecorderView view;
    doc->AddView(&view);
    // Warsow is supported but not marked installed. Unlike loading, switching has no fallback:
    // Quake 3 is installed, yet it does not stay current.
    doc->SetCurrentGame(GAME_WARSOW);
    EXPECT_EQ(doc->GetCurrentGame(), nullptr);
    EXPECT_EQ(doc->GetTitle(), "");
    EXPECT_TRUE(doc->GetVisibleServers().empty());
    EXPECT_EQ(doc->GetSelectedServer(), nullptr);
    // The game being left keeps its list, and the views stop showing it.
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "Q3Servers.xml"));
    // The whole list is compared, so a second hint of any kind would fail too.
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_GAME_CHANGED});
    EXPECT_EQ(doc->GetFilterTree().Root(), nullptr);

    // With no game current before, nothing is told.
    view.hints.clear();
    doc->SetCurrentGame(GAME_DOOM3);
    // Doom 3 is a known game that is not installed, while 42 is outside the range of game ids.
    // Both calls end quietly with still no game current.
    doc->SetCurrentGame(42);
    EXPECT_TRUE(view.hints.empty());
}

// Saving happens in two stages. OnCloseFrame() writes the general settings, the show flags and the
// server list, and the destructor adds the settings of each game. The inner block ends the
// document's life so that both stages can be checked apart.
TEST(DocumentClosing, CloseFrameAndDestructionWriteTheSettings) {
    DocumentBench bench;
    MarkInstalled(bench.settings, GAME_QUAKE3);
    {
        auto doc = bench.Make();
        doc->FindGame(GAME_QUAKE3)->GetMasterServer()->CreateServer("127.0.0.1", 27960);
        doc->OnNewDocument();
        EXPECT_EQ(bench.host.configureGamesPosted, 1);
        // Toggling gives values that differ from the defaults: Empty goes from shown to hidden and
        // TV from hidden to shown. Password is left alone and is expected back as 1 below.
        doc->ToggleShowFlag(ShowFlag::Empty);
        doc->ToggleShowFlag(ShowFlag::TV);
        // In order: ICMP ping, servers queried at a time, fast refresh. All three differ from the
        // defaults, so the stored values cannot be mistaken for them.
        doc->SetQuerySettings({true, 5, false});
        const FilterNode* root = doc->GetFilterTree().Root();
        ASSERT_NE(root, nullptr);
        ASSERT_GT(root->ChildCount(), 0);
        // Moves the tree off its root, so that the position stored at destruction has a second
        // part. The server was never queried, and its node is the one named <Unknown>.
        doc->GetFilterTree().SelectByUser(root->Child(0));
        doc->OnCloseFrame();

        const MemorySettingsStore& s = bench.settings;
        EXPECT_EQ(s.GetInt("Settings", "FirstTimeSetup"), 0);
        EXPECT_EQ(s.GetInt("Settings", "CurrentGame"), GAME_QUAKE3);
        EXPECT_EQ(s.GetInt("Settings", "UseICMPPing"), 1);
        EXPECT_EQ(s.GetInt("Settings", "QueryServerCount"), 5);
        EXPECT_EQ(s.GetInt("Settings", "FastRefresh"), 0);
        EXPECT_EQ(s.GetInt("Settings\\Filters", "Empty"), 0);
        EXPECT_EQ(s.GetInt("Settings\\Filters", "TV"), 1);
        EXPECT_EQ(s.GetInt("Settings\\Filters", "Password"), 1);
        EXPECT_TRUE(std::filesystem::exists(bench.folder / "Q3Servers.xml"));
        // A value that was never written reads as absent, which counts as false here. The same key
        // holds 8 once the document is gone.
        EXPECT_FALSE(s.GetInt("Settings\\Games\\Quake 3\\Columns", "SortColumn"))
            << "game settings are written at destruction";
    }
    const MemorySettingsStore& s = bench.settings;
    EXPECT_EQ(s.GetInt("Settings\\Games\\Quake 3\\Columns", "SortColumn"), 8);
    EXPECT_EQ(s.GetString("Settings\\Games\\Quake 3", "CurrentFilterPos"), "Quake 3\\<Unknown>")
        << "the tree's position is stored before the save";
    // An uninstalled game writes "IsInstalled" only.
    EXPECT_EQ(s.GetInt("Settings\\Games\\Doom 3", "IsInstalled"), 0);
    EXPECT_TRUE(s.SubKeys("Settings\\Games\\Doom 3").empty());

    // The next run is no first run any more, and finds what was stored.
    auto again = bench.Make();
    again->OnNewDocument();
    // The same host serves both documents, so this is still the one request from the first run and
    // the second load added none.
    EXPECT_EQ(bench.host.configureGamesPosted, 1);
    EXPECT_FALSE(again->IsFirstTimeSetup());
    EXPECT_FALSE(again->GetShowFlags().empty);
    EXPECT_TRUE(again->GetShowFlags().tv);
    // This server was read back from the list file, as nothing in this second document created it.
    EXPECT_EQ(again->GetCurrentGame()->GetMasterServer()->Servers().size(), 1u);
    // The "?" would come back if there were no gamename condition at all. Getting something else
    // shows that the stored tree position was applied again as a filter.
    EXPECT_EQ(again->GetFilterConditions().Get("gamename", "?"), "");
}

TEST(DocumentClosing, ADocumentThatNeverLoadedOrATerminalRunWritesNothing) {
    DocumentBench bench;
    MarkInstalled(bench.settings, GAME_QUAKE3);
    // Taken after the game is marked installed, so any further value in the store was written by
    // one of the documents below.
    const int before = bench.settings.CountValues();
    // Makes a document and destroys it without OnNewDocument(), so the destructor runs on one that
    // never loaded.
    bench.Make().reset();
    EXPECT_EQ(bench.settings.CountValues(), before);
    {
        auto doc = bench.Make();
        ASSERT_TRUE(doc->OpenSingleGame(GAME_WARSOW));
        EXPECT_EQ(doc->GetCurrentGame()->GetGameId(), GAME_WARSOW) << "installed or not";
        EXPECT_TRUE(bench.host.progress.empty());
        EXPECT_EQ(bench.host.configureGamesPosted, 0);
        // Leaves a changed flag behind, so that the destructor would have something to write if it
        // did save after OpenSingleGame().
        doc->ToggleShowFlag(ShowFlag::Full);
    }
    EXPECT_EQ(bench.settings.CountValues(), before);
    // A game that is not installed can be opened, but one that is not supported does not exist in
    // the document, and the call returns false.
    EXPECT_FALSE(bench.Make(AppStartSettings{false, true})->OpenSingleGame(GAME_QUAKE3));
}

TEST(DocumentLoading, AListFileThatDoesNotParseLeavesThatGameEmptyAndLoadingGoesOn) {
    DocumentBench bench;
    MarkInstalled(bench.settings, GAME_QUAKE3);
    MarkInstalled(bench.settings, GAME_ET);
    {
        auto doc = bench.Make();
        // This separate document exists only to put a valid list on disk. It is destroyed before
        // the document under test is made, which then has to read its server from the file.
        doc->OpenSingleGame(GAME_ET);
        doc->GetCurrentGame()->GetMasterServer()->CreateServer("127.0.0.2", 27960);
        ASSERT_TRUE(doc->SaveCurrentList());
    }
    // Breaks off inside an attribute, so the XML parser has to fail.
    test::WriteFile(bench.folder / "Q3Servers.xml", "<masterserver><server host=");
    bench.settings.WriteInt("Settings", "CurrentGame", GAME_ET);
    auto doc = bench.Make();
    doc->OnNewDocument();
    // Quake 3 is not the current game, yet its broken file is reported: loading also reads lists
    // of games that are not current. The Enemy Territory server checked below survived that
    // failure.
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_EQ(bench.host.messages[0].title, "Parse Error");
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);
    EXPECT_NE(bench.host.messages[0].text.find("Q3Servers.xml"), std::string::npos);
    EXPECT_TRUE(doc->FindGame(GAME_QUAKE3)->GetMasterServer()->Servers().empty());
    EXPECT_EQ(doc->GetCurrentGame()->GetMasterServer()->Servers().size(), 1u);
    EXPECT_EQ(doc->GetVisibleServers().size(), 1u);
}

// Enough servers that their list is larger than a FileSizeLimit of 4 KB allows.
void AddServers(MasterServer& master, int count) {
    // Read once before the loop, because the list grows while servers are added. Starting at the
    // current size keeps the ports of repeated calls apart: with 1 server present and a count of
    // 200, i runs from 1 to 200 and the ports from 20001 to 20200.
    const int first = static_cast<int>(master.Servers().size());
    for (int i = first; i < first + count; ++i) {
        // Hosts repeat after 250 servers, but the port rises with every i, so no address and port
        // pair comes twice.
        master.CreateServer("127.0.1." + std::to_string(i % 250), 20000 + i);
    }
}

// A list that cannot be saved at the close is put to the person: Retry tries again, Cancel
// stops the close before anything more is written, Discard changes goes on without the list.
TEST(DocumentClosing, AListThatCannotBeSavedIsPutToThePerson) {
    DocumentBench bench;
    MarkInstalled(bench.settings, GAME_QUAKE3);
    bench.settings.WriteInt("Settings", "CurrentGame", GAME_QUAKE3);
    const std::filesystem::path file = bench.folder / "Q3Servers.xml";
    {
        auto doc = bench.Make();
        ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
        AddServers(*doc->GetCurrentGame()->GetMasterServer(), 1);
        // A single server fits well within the limit set later, and this gives the file a known
        // content that the failed saves must not damage.
        ASSERT_TRUE(doc->SaveCurrentList());
    }
    const std::string old = test::ReadFile(file);
    // The ending is the system's text for a write beyond the file size limit, so the message has
    // to pass on the actual cause.
    const std::string failure = "Tarnwick could not save the server list of Quake 3 to " +
                                file.string() + ": File too large.";

    auto doc = bench.Make();
    doc->OnNewDocument();
    // Brings the list to 201 servers. Host and port attributes alone take at least 28 characters
    // each time, over 5600 in all, so the file cannot fit into 4096 bytes.
    AddServers(*doc->GetCurrentGame()->GetMasterServer(), 200);
    // Held in an optional so that an answer of the host can lift the limit in the middle of a
    // close. It is declared after the document and therefore ends before the document is
    // destroyed.
    std::optional<test::FileSizeLimit> limit(4096);
    {
        SCOPED_TRACE("Retry, then Cancel");
        std::vector<SaveFailureChoice> answers = {SaveFailureChoice::Retry,
                                                  SaveFailureChoice::Cancel};
        // The answers are used up in order, one for each question, so this close has to ask
        // exactly twice. The function refers to a local of this block, and the next block replaces
        // it before closing again.
        bench.host.answerFailedSave = [&answers] {
            const SaveFailureChoice answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        EXPECT_EQ(doc->OnCloseFrame(), CloseOutcome::Cancelled);
        EXPECT_EQ(bench.host.failedSaves, (std::vector<std::string>{failure, failure}));
        // The lists are saved before the settings, so a close cancelled at a list has not yet
        // marked the first run as over.
        EXPECT_FALSE(bench.settings.GetInt("Settings", "FirstTimeSetup")) << "nothing written";
        EXPECT_EQ(test::ReadFile(file), old);
    }
    {
        SCOPED_TRACE("Retry once the disk has room again");
        bench.host.failedSaves.clear();
        // The limit goes away while the question is open, so the retry is the first attempt that
        // can succeed. The document is the same one as before: a cancelled close can be repeated.
        bench.host.answerFailedSave = [&limit] {
            limit.reset();
            return SaveFailureChoice::Retry;
        };
        EXPECT_EQ(doc->OnCloseFrame(), CloseOutcome::Saved);
        EXPECT_EQ(bench.host.failedSaves, std::vector<std::string>{failure});
        EXPECT_EQ(bench.settings.GetInt("Settings", "FirstTimeSetup"), 0);
        EXPECT_NE(test::ReadFile(file), old);
    }
    {
        SCOPED_TRACE("Discard changes");
        const std::string saved = test::ReadFile(file);
        // Makes the list in memory differ from the file, so that an unchanged file proves the new
        // servers were not written.
        AddServers(*doc->GetCurrentGame()->GetMasterServer(), 10);
        limit.emplace(4096);
        bench.host.failedSaves.clear();
        bench.host.answerFailedSave = [] { return SaveFailureChoice::Discard; };
        EXPECT_EQ(doc->OnCloseFrame(), CloseOutcome::ListsLost);
        EXPECT_EQ(bench.host.failedSaves, std::vector<std::string>{failure});
        EXPECT_EQ(test::ReadFile(file), saved);
    }
}

// A list that cannot be saved when the user switches away from its game stays in memory, the
// user is told, and the close saves it.
TEST(DocumentSwitching, AListThatCannotBeSavedOnLeavingIsKeptAndSavedAtTheClose) {
    DocumentBench bench;
    InstallQuake3AndEt(bench, GAME_QUAKE3);
    {
        auto doc = bench.Make();
        // Both games get a list file with one server, so the document made below loads a server
        // for each.
        for (const GameId id : {GAME_QUAKE3, GAME_ET}) {
            ASSERT_TRUE(doc->OpenSingleGame(id));
            AddServers(*doc->GetCurrentGame()->GetMasterServer(), 1);
            ASSERT_TRUE(doc->SaveCurrentList());
        }
    }
    auto doc = bench.Make();
    doc->OnNewDocument();
    MasterServer& quake3 = *doc->FindGame(GAME_QUAKE3)->GetMasterServer();
    AddServers(quake3, 200);
    // Drops anything said while loading, so that the one message counted below comes from the
    // switch.
    bench.host.messages.clear();
    {
        // The limit covers just the switch. It ends with this block, so the save at the close has
        // room again.
        const test::FileSizeLimit limit(4096);
        doc->SetCurrentGame(GAME_ET);
    }
    // A failed save does not hold the user back: the switch goes through all the same.
    EXPECT_EQ(doc->GetCurrentGame()->GetGameId(), GAME_ET);
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_EQ(bench.host.messages[0].text,
              "Tarnwick could not save the server list of Quake 3 to " +
                  (bench.folder / "Q3Servers.xml").string() +
                  ": File too large.\n\nIts servers stay in memory, and Tarnwick tries again "
                  "when it closes.");
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Error);
    // One server from the file and 200 added in memory: the failed save dropped none of them.
    EXPECT_EQ(quake3.Servers().size(), 201u);

    // Quake 3 is not current any more, so the close has to save more than the current game's list.
    EXPECT_EQ(doc->OnCloseFrame(), CloseOutcome::Saved);
    // Reads the folder into a separate master, so the count comes from the file and not from the
    // document's memory.
    test::ListMaster saved;
    ASSERT_TRUE(LoadList(saved, bench.folder.path(), nullptr, nullptr));
    EXPECT_EQ(saved.Servers().size(), 201u);
}

// Records of one address that a list file names again are merged at loading; the person reads
// how many, and the close writes the merged list even when the game is not current.
TEST(DocumentLoading, RecordsListedTwiceAreMergedAndSaidSo) {
    DocumentBench bench;
    InstallQuake3AndEt(bench, GAME_ET);
    // The current game gets a valid list without servers, so the one message expected below can
    // only be about Quake 3's list.
    test::WriteFile(bench.folder / "ETServers.xml", "<masterserver/>");
    // Three records with the same host and port: the first is kept and the other two are the "2
    // more" of the message.
    test::WriteFile(bench.folder / "Q3Servers.xml",
                    "<masterserver><server host=\"10.0.0.1\" port=\"1\"/>"
                    "<server host=\"10.0.0.1\" port=\"1\"/><server host=\"10.0.0.1\" port=\"1\"/>"
                    "</masterserver>");
    auto doc = bench.Make();
    doc->OnNewDocument();
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_EQ(bench.host.messages[0].text, "The server list " +
                                               (bench.folder / "Q3Servers.xml").string() +
                                               " held 2 more records of servers it already "
                                               "listed; each server is listed once now, in all "
                                               "of its favourite groups.");
    EXPECT_EQ(bench.host.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(doc->FindGame(GAME_QUAKE3)->GetMasterServer()->Servers().size(), 1u);
    EXPECT_EQ(doc->OnCloseFrame(), CloseOutcome::Saved);
    // Compares the file with the text of the merged list in memory. The file still held three
    // records before the close, so a close that skipped this game would fail here.
    EXPECT_EQ(test::ReadFile(bench.folder / "Q3Servers.xml"),
              ListFileText(*doc->FindGame(GAME_QUAKE3)->GetMasterServer()));
}

} // namespace
} // namespace tarnwick
