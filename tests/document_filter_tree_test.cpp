// The document's filter tree: built for the current game and kept up to date by the document's
// changes, so that a mirroring view follows without a reset; the person's node turned into the
// filter conditions; the position stored at a game change and restored; and the two selectors'
// commands.

#include "core/document/filter_tree.h"
#include "core/document/server_browser_doc.h"
#include "core/players/buddy_list.h"
#include "tests/support/document_support.h"
#include "tests/support/filter_tree_mirror.h"

#include <gtest/gtest.h>
#include <set>

namespace tarnwick {
namespace {

using test::DocumentBench;
using test::MarkInstalled;
using test::MirrorListener;
using test::RecorderView;

// Exercises the filter tree through the document: servers are put into a master list by hand, the
// game is opened, and nodes or selector entries are then chosen through the document's commands.
// Results are read back from the tree's nodes and selector entries, from the visible servers, and
// from listeners that record each notice. Servers added before opening are in the first build;
// those added later show in the tree once UpdateAllViews passes on a hint. Most cases share a
// fixture, while the game change builds its own bench because it needs two installed games.
GameServer* AddServer(MasterServer& master,
                      const std::vector<std::pair<std::string, std::string>>& info) {
    GameServer* server =
        master.CreateServer("127.0.1." + std::to_string(master.Servers().size() + 1), 27960);
    // A key missing from the list is not written at all, so a case can tell a server without the
    // key from one that has it with an empty value.
    for (const auto& [key, value] : info) {
        server->info.SetAt(key, value);
    }
    return server;
}

// Takes the direct children only, in row order, so a single comparison checks the texts, their
// number and their sorting.
std::vector<std::string> ChildTexts(const FilterNode& node) {
    std::vector<std::string> texts;
    for (int i = 0; i < node.ChildCount(); ++i) {
        texts.push_back(node.Child(i)->Text());
    }
    return texts;
}

// The comparison is exact, so pass the spelling the node shows. Null means no such child; callers
// that dereference the result at once rely on the node being there.
const FilterNode* ChildNamed(const FilterNode& node, std::string_view text) {
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (node.Child(i)->Text() == text) {
            return node.Child(i);
        }
    }
    return nullptr;
}

std::vector<GameServer*> Visible(const CServerBrowserDoc& doc) {
    return doc.GetVisibleServers();
}

// Quake 3 (levels gamename, g_gametype, mapname) made current in a document over its own
// servers.
class TreeTest : public testing::Test {
protected:
    // Fill servers_ and any settings before calling this. A failed ASSERT leaves only this
    // function, not the test that called it.
    void Open() {
        doc_ = bench_.Make();
        master_ = doc_->FindGame(GAME_QUAKE3)->GetMasterServer();
        for (const auto& info : servers_) {
            AddServer(*master_, info);
        }
        ASSERT_TRUE(doc_->OpenSingleGame(GAME_QUAKE3));
    }
    const FilterTree& Tree() { return doc_->GetFilterTree(); }

    // Added in this order, so servers_[i] becomes master_->Servers()[i] and the cases can name a
    // server by its index.
    std::vector<std::vector<std::pair<std::string, std::string>>> servers_;
    // Declared before doc_ and therefore destroyed after it, so the document never outlives the
    // bench it was made from.
    DocumentBench bench_;
    std::unique_ptr<CServerBrowserDoc> doc_;
    MasterServer* master_ = nullptr;
};

TEST_F(TreeTest, NodesUnknownValuesAndCaseFoldedSortedSiblings) {
    // Servers 0 and 1 differ only in case. Server 3 has no gamename and server 4 an empty one,
    // which must come to the same node. Server 6 stops after the first level.
    servers_ = {
        {{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}},
        {{"gamename", "OSP"}, {"g_gametype", "CTF"}, {"mapname", "Q3DM17"}},
        {{"gamename", "baseq3"}, {"g_gametype", "ffa"}, {"mapname", "q3dm6"}},
        {{"g_gametype", "ffa"}, {"mapname", "q3dm6"}},
        {{"gamename", ""}, {"mapname", "pro-q3tourney4"}},
        {{"gamename", "Arena"}, {"g_gametype", "ca"}, {"mapname", "ospdm1"}},
        {{"gamename", "1fort"}},
    };
    Open();
    const FilterNode* root = Tree().Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), "Quake 3");
    EXPECT_EQ(root->LevelKey(), "");
    EXPECT_TRUE(root->IsExpanded());
    // '<' sorts after digits and before letters.
    EXPECT_EQ(ChildTexts(*root),
              (std::vector<std::string>{"1fort", "<Unknown>", "Arena", "baseq3", "osp"}));
    // The node shows the spelling of the first server that needed it: "osp" came before "OSP".
    const FilterNode* osp = ChildNamed(*root, "osp");
    ASSERT_NE(osp, nullptr);
    EXPECT_EQ(osp->LevelKey(), "gamename");
    EXPECT_EQ(ChildTexts(*osp), std::vector<std::string>{"ctf"});
    EXPECT_EQ(ChildTexts(*osp->Child(0)), std::vector<std::string>{"q3dm17"});
    EXPECT_EQ(osp->Child(0)->Child(0)->LevelKey(), "mapname");
    // Server 3 (no gamename, "ffa") and server 4 (empty gamename, no g_gametype) meet here, which
    // gives this node its two children.
    const FilterNode* unknown = ChildNamed(*root, "<Unknown>");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(ChildTexts(*unknown), (std::vector<std::string>{"<Unknown>", "ffa"}));
    // A server that lacks the deeper keys still gets a node on each level: 1fort, <Unknown>,
    // <Unknown>. Every server therefore reaches full depth.
    EXPECT_EQ(ChildTexts(*ChildNamed(*root, "1fort")->Child(0)),
              std::vector<std::string>{"<Unknown>"});

    // The restored position (the root) shows everything.
    EXPECT_EQ(Tree().Selected(), root);
    EXPECT_EQ(doc_->GetFilterConditions().GetCount(), 0);
    EXPECT_EQ(Visible(*doc_).size(), servers_.size());

    RecorderView view;
    doc_->AddView(&view);
    // The condition for an unknown value has to match both a missing key and an empty one, hence
    // servers 3 and 4.
    doc_->SelectFilterNode(unknown);
    EXPECT_EQ(Visible(*doc_),
              (std::vector<GameServer*>{master_->Servers()[3].get(), master_->Servers()[4].get()}));
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_FILTER_CHANGED});
    ASSERT_EQ(view.senders.size(), 1u);
    EXPECT_EQ(view.senders[0], doc_->FilterTreeView());

    // Choosing a leaf sets the conditions of the levels above it as well, which is why g_gametype
    // is "ctf" although a map was chosen.
    doc_->SelectFilterNode(osp->Child(0)->Child(0));
    EXPECT_EQ(Visible(*doc_).size(), 2u) << "q3dm17 and Q3DM17 share a node";
    EXPECT_EQ(doc_->GetFilterConditions().Get("g_gametype", ""), "ctf");
    doc_->SelectFilterNode(root);
    EXPECT_EQ(doc_->GetFilterConditions().GetCount(), 0);
    EXPECT_EQ(FilterTree::PathOf(osp->Child(0)->Child(0)), "Quake 3\\osp\\ctf\\q3dm17");
}

TEST_F(TreeTest, IncrementalAddsAreAnnouncedOneByOneAndNodesStay) {
    servers_ = {{{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}}};
    Open();
    // The mirror is made and attached before any server is added, so it can agree with the tree
    // later only if each insertion was announced correctly.
    MirrorListener mirror(Tree());
    Tree().AddListener(&mirror);
    const FilterNode* osp = Tree().Root()->Child(0);

    // These calls change the master's list alone. The tree takes up all four servers together when
    // the hint arrives below.
    AddServer(*master_, {{"gamename", "arena"}, {"g_gametype", "ca"}, {"mapname", "a"}});
    AddServer(*master_, {{"gamename", "OSP"}, {"g_gametype", "ctf"}, {"mapname", "Q3DM1"}});
    AddServer(*master_, {{"gamename", "zz"}});
    AddServer(*master_, {{"gamename", "osp"}, {"g_gametype", "ffa"}, {"mapname", "q3dm17"}});
    doc_->UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    EXPECT_TRUE(mirror.Matches());
    EXPECT_EQ(mirror.resets, 0);
    // New nodes per server: arena, ca and a make 3; "OSP" and "ctf" fold into existing nodes, so
    // only Q3DM1 is new, 1; zz with two <Unknown> below it makes 3; ffa and its q3dm17 under osp
    // make 2.
    EXPECT_EQ(mirror.insertions, 3 + 1 + 3 + 2);
    EXPECT_EQ(Tree().Root()->Child(1), osp) << "a node keeps its object when others come";
    // "arena" sorts ahead of "osp" and pushes it from row 0 to row 1; "zz" comes after it and
    // changes nothing.
    EXPECT_EQ(osp->Row(), 1);
    EXPECT_EQ(ChildTexts(*ChildNamed(*osp, "ctf")), (std::vector<std::string>{"Q3DM1", "q3dm17"}));

    // Nodes whose servers are gone stay until the next rebuild.
    master_->RemoveServer(master_->Servers()[3].get());
    // The server removed, index 3, is zz: the fixture's own server comes first, then arena and
    // OSP. This hint may add nodes but takes none away, so a chosen node does not vanish during a
    // refresh.
    doc_->UpdateAllViews(nullptr, HINT_SERVERS_REFRESHED);
    EXPECT_NE(ChildNamed(*Tree().Root(), "zz"), nullptr);
    EXPECT_EQ(mirror.resets, 0);
    // This hint builds the tree anew, announced as one reset instead of single steps. Look nodes
    // up again from Root() afterwards, as the next checks do.
    doc_->UpdateAllViews(nullptr, HINT_FILTER_TREE_CHANGED);
    EXPECT_EQ(mirror.resets, 1);
    EXPECT_TRUE(mirror.Matches());
    EXPECT_EQ(ChildNamed(*Tree().Root(), "zz"), nullptr);
    // The mirror is a local and dies before the fixture's document, so it has to be detached
    // first.
    Tree().RemoveListener(&mirror);
}

TEST_F(TreeTest, EditedLevelsRebuildAndKeepTheSelectionAsFarAsItMatches) {
    servers_ = {
        {{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}},
        {{"gamename", "osp"}, {"g_gametype", "ffa"}, {"mapname", "q3dm17"}},
    };
    Open();
    // Child(0) at each step leads to osp, then ctf (sorted before ffa), then q3dm17, which only
    // the first server matches.
    doc_->SelectFilterNode(Tree().Root()->Child(0)->Child(0)->Child(0));
    EXPECT_EQ(Visible(*doc_).size(), 1u);
    // The levels are assigned in place through the returned reference. The tree learns of it only
    // from the hint that follows.
    doc_->GetCurrentGame()->GetFilterLevels() = {"gamename", "mapname"};
    // The old path is followed part by part from the root and stops at the first part without a
    // node. Under osp there is now only q3dm17, so "ctf" ends the walk, even though the part after
    // it would have matched.
    doc_->UpdateAllViews(nullptr, HINT_FILTER_TREE_CHANGED);
    // "Quake 3\osp\ctf\q3dm17": osp still matches, ctf is no map.
    EXPECT_EQ(FilterTree::PathOf(Tree().Selected()), "Quake 3\\osp");
    // With the g_gametype and mapname conditions gone, gamename "osp" alone admits both servers.
    EXPECT_EQ(Visible(*doc_).size(), 2u);
}

TEST(TreePosition, StoredAtAGameChangeAndRestoredWithTheConditions) {
    DocumentBench bench;
    MarkInstalled(bench.settings, GAME_QUAKE3);
    MarkInstalled(bench.settings, GAME_WARSOW);
    // The installed marks, the current game and Warsow's stored position are all written before
    // the document is made, so that it starts from them.
    bench.settings.WriteInt("Settings", "CurrentGame", GAME_QUAKE3);
    const std::string warsowKey = "Settings\\Games\\Warsow";
    // A stored position whose second part matches nothing leaves the root selected.
    bench.settings.WriteString(warsowKey, "CurrentFilterPos", "Warsow\\nothing\\q3dm17");
    auto doc = bench.Make();
    MasterServer& q3 = *doc->FindGame(GAME_QUAKE3)->GetMasterServer();
    AddServer(q3, {{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}});
    AddServer(q3, {{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm6"}});
    AddServer(q3, {{"gamename", "cpma"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}});
    AddServer(*doc->FindGame(GAME_WARSOW)->GetMasterServer(),
              {{"g_gametype", "ctf"}, {"mapname", "wctf1"}});
    // The servers are already in both master lists here, so the tree built for Quake 3 has the
    // nodes looked up next.
    doc->OnNewDocument();
    const FilterTree& tree = doc->GetFilterTree();
    const FilterNode* target = ChildNamed(*ChildNamed(*tree.Root(), "osp")->Child(0), "q3dm6");
    ASSERT_NE(target, nullptr);
    doc->SelectFilterNode(target);

    // Leaving a game stores the path of the selected node with that game, before the tree is built
    // for the new one. In the other order Quake 3 would be given a Warsow position.
    doc->SetCurrentGame(GAME_WARSOW);
    EXPECT_EQ(doc->FindGame(GAME_QUAKE3)->GetCurrentFilterPos(), "Quake 3\\osp\\ctf\\q3dm6");
    EXPECT_EQ(tree.Selected(), tree.Root());
    EXPECT_EQ(doc->GetFilterConditions().GetCount(), 0);
    EXPECT_EQ(doc->GetVisibleServers().size(), 1u);

    // Attached only now, so it records just the way back to Quake 3. It is declared after the
    // document and so destroyed before it, hence the removal at the end.
    MirrorListener mirror(tree);
    tree.AddListener(&mirror);
    doc->SetCurrentGame(GAME_QUAKE3);
    ASSERT_NE(tree.Selected(), nullptr);
    EXPECT_EQ(FilterTree::PathOf(tree.Selected()), "Quake 3\\osp\\ctf\\q3dm6");
    // Restoring announces the final node alone. A notice for each level passed would have a view
    // follow selections that were never made.
    EXPECT_EQ(mirror.selections, std::vector<const FilterNode*>{tree.Selected()});
    // The parts that have more after them are expanded on the way down.
    ASSERT_EQ(mirror.expanded.size(), 2u);
    EXPECT_EQ(mirror.expanded[0]->Text(), "osp");
    EXPECT_EQ(mirror.expanded[1]->Text(), "ctf");
    EXPECT_FALSE(tree.Selected()->IsExpanded());
    // One condition per level below the root: gamename, g_gametype and mapname.
    EXPECT_EQ(doc->GetFilterConditions().GetCount(), 3);
    ASSERT_EQ(doc->GetVisibleServers().size(), 1u);
    EXPECT_EQ(doc->GetVisibleServers()[0]->info.Get("mapname", ""), "q3dm6");
    EXPECT_TRUE(mirror.Matches());
    tree.RemoveListener(&mirror);
}

TEST_F(TreeTest, SelectorsListVersionsAndGroupsAndResetFiltersNothingMatches) {
    servers_ = {
        {{"protocol", "ET 2.60b"}}, {{"protocol", "ET 2.60"}}, {{"protocol", "et 2.60B"}},
        {{"protocol", "2.55"}},     {{"protocol", ""}},
    };
    bench_.settings.WriteString("Settings\\Games\\Quake 3", "ProtocolFilter", "et 2.60");
    bench_.settings.WriteString("Settings\\Games\\Quake 3", "FavouritesFilter", "gone");
    // The steps of Open() are written out here because the group flags must be set after the
    // servers exist and before the game is opened, when the selectors' entries are gathered.
    doc_ = bench_.Make();
    master_ = doc_->FindGame(GAME_QUAKE3)->GetMasterServer();
    for (const auto& info : servers_) {
        AddServer(*master_, info);
    }
    // Groups are listed in lower case, so "Zeta" becomes "zeta". A value of "0" is no membership,
    // which is why "beta" gets no entry.
    master_->Servers()[0]->favourites.SetFlag("Zeta", 1);
    master_->Servers()[1]->favourites.SetFlag("alpha", 1);
    master_->Servers()[2]->favourites.SetAt("beta", "0");
    ASSERT_TRUE(doc_->OpenSingleGame(GAME_QUAKE3));

    // Five servers give three versions: "et 2.60B" folds into "ET 2.60b", spelt as first seen, and
    // the empty protocol adds nothing.
    const FilterTree& tree = Tree();
    // A version that begins another one is listed too.
    EXPECT_EQ(tree.Entries(Selector::Version),
              (std::vector<std::string>{"<All versions>", "2.55", "ET 2.60", "ET 2.60b"}));
    EXPECT_EQ(
        tree.Entries(Selector::FavouriteGroup),
        (std::vector<std::string>{"<Favourite groups>", "<Recently played>", "<Watched servers>",
                                  "<Servers with buddies>", "alpha", "zeta"}));
    EXPECT_EQ(tree.Choice(Selector::Version), 2) << "the stored filter, case ignored";
    EXPECT_EQ(doc_->GetProtocolFilter(), "et 2.60");
    // The version must match as a whole: "et 2.60" admits "ET 2.60" but not "ET 2.60b".
    EXPECT_EQ(Visible(*doc_).size(), 1u);
    EXPECT_EQ(tree.Choice(Selector::FavouriteGroup), 0);
    EXPECT_EQ(doc_->GetFavouritesFilter(), "") << "no server is in the stored group any more";

    RecorderView view;
    doc_->AddView(&view);
    // Entry 3 is "ET 2.60b", which servers 0 and 2 report in different case.
    doc_->ChooseVersion(3);
    EXPECT_EQ(doc_->GetProtocolFilter(), "ET 2.60b");
    EXPECT_EQ(Visible(*doc_).size(), 2u);
    // Entry 5 is "zeta", behind the four fixed entries and "alpha". Only server 0 carries that
    // flag.
    doc_->ChooseFavouriteGroup(5);
    EXPECT_EQ(doc_->GetFavouritesFilter(), "zeta");
    EXPECT_EQ(Visible(*doc_).size(), 1u);
    doc_->ChooseVersion(0);
    doc_->ChooseFavouriteGroup(0);
    EXPECT_EQ(doc_->GetProtocolFilter(), "");
    EXPECT_EQ(Visible(*doc_).size(), servers_.size());
    // One hint for each of the four choices so far, the two returns to entry 0 included.
    EXPECT_EQ(view.hints, std::vector<ViewHint>(4, HINT_FILTER_CHANGED));
    doc_->ChooseVersion(9); // out of range: nothing
    EXPECT_EQ(view.hints.size(), 4u);

    // A stored version filter nobody reports resets on the next rebuild.
    doc_->SetProtocolFilter("1.32");
    doc_->UpdateAllViews(nullptr, HINT_FILTER_TREE_CHANGED);
    EXPECT_EQ(doc_->GetProtocolFilter(), "");
    EXPECT_EQ(tree.Choice(Selector::Version), 0);
}

TEST_F(TreeTest, FavouritesCommandsFollowTheGroupSelector) {
    servers_ = {{{"gamename", "a"}}, {{"gamename", "b"}}, {{"gamename", "c"}}};
    Open();
    const FilterTree& tree = Tree();
    MirrorListener mirror(tree);
    tree.AddListener(&mirror);
    std::vector<GameServer*> two = {master_->Servers()[0].get(), master_->Servers()[1].get()};
    // A group needs a name: the empty one is refused and sends no notice, as the single selector
    // change counted below shows.
    EXPECT_FALSE(doc_->AddToFavourites(two, ""));
    EXPECT_TRUE(doc_->AddToFavourites(two, "My Clan"));
    EXPECT_TRUE(two[0]->IsInFavouriteGroup("my clan"));
    EXPECT_EQ(tree.Entries(Selector::FavouriteGroup),
              (std::vector<std::string>{"<Favourite groups>", "<Recently played>",
                                        "<Watched servers>", "<Servers with buddies>", "my clan"}));
    // Two servers joined in one call, yet the selector is announced once.
    EXPECT_EQ(mirror.selectorChanges, std::vector<Selector>{Selector::FavouriteGroup});
    EXPECT_EQ(Visible(*doc_).size(), 3u) << "the filter is not applied again";

    // Entry 4 is the first place after the fixed entries, so it is "my clan".
    doc_->ChooseFavouriteGroup(4);
    ASSERT_EQ(Visible(*doc_).size(), 2u);
    RecorderView view;
    doc_->AddView(&view);
    // Removing one of the two listed keeps the group chosen.
    doc_->RemoveFromFavourites(std::span(two).first(1));
    EXPECT_EQ(Visible(*doc_).size(), 1u);
    EXPECT_EQ(doc_->GetFavouritesFilter(), "my clan");
    // Leaving a group removes the key itself instead of setting it to "0".
    EXPECT_EQ(two[0]->favourites.GetCount(), 0);
    // Removing every listed one returns the selector to "<Favourite groups>".
    doc_->RemoveFromFavourites(std::span(two).last(1));
    EXPECT_EQ(doc_->GetFavouritesFilter(), "");
    EXPECT_EQ(tree.Choice(Selector::FavouriteGroup), 0);
    EXPECT_EQ(tree.Entries(Selector::FavouriteGroup),
              (std::vector<std::string>{"<Favourite groups>", "<Recently played>",
                                        "<Watched servers>", "<Servers with buddies>"}));
    EXPECT_EQ(Visible(*doc_).size(), 3u);
    // One hint per removal. The selector's return to its first entry after the second one sends no
    // further hint.
    EXPECT_EQ(view.hints, std::vector<ViewHint>(2, HINT_FILTER_CHANGED));
    tree.RemoveListener(&mirror);
}

// "<Servers with buddies>" lists the servers whose stored players include a buddy, whatever the
// tree and the show options say, and follows the buddy list; it is no group to take servers out
// of, and a server a refresh writes joins it only with a buddy on it.
TEST_F(TreeTest, ServersWithBuddiesListsThemWhateverTheFilterSays) {
    servers_ = {{{"gamename", "a"}}, {{"gamename", "b"}}, {{"gamename", "c"}}};
    // The pattern ignores case: "zeph*" finds ZEPHYR on server 1 and Zephyrus on server 2, but
    // nobody on server 0.
    WriteBuddies(bench_.settings, {{"zeph*", BuddyMatch::Wildcard}});
    Open();
    std::vector<GameServer*> servers;
    // As a reply leaves them: colour codes stripped.
    const std::vector<std::vector<std::string>> names = {{"Ann"}, {"ZEPHYR"}, {"Bob", "Zephyrus"}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        servers.push_back(master_->Servers()[i].get());
        for (const std::string& name : names[i]) {
            InfoMap player;
            player.SetAt("name", name);
            servers.back()->players.push_back(player);
        }
    }
    // Server 1 carries a flag with the same text as the fixed entry. Were the entry taken for a
    // group, the removal further down would delete this flag.
    servers[1]->favourites.SetFlag("<servers with buddies>", 1);
    // The tree now admits only server 0, the one without a buddy, so the two lists have no server
    // in common.
    doc_->SelectFilterNode(ChildNamed(*Tree().Root(), "a"));
    ASSERT_EQ(Visible(*doc_), std::vector<GameServer*>{servers[0]});

    ASSERT_EQ(Tree().Entries(Selector::FavouriteGroup).at(3), "<Servers with buddies>");
    RecorderView view;
    doc_->AddView(&view);
    doc_->ChooseFavouriteGroup(3);
    EXPECT_TRUE(doc_->IsBuddiesShown());
    EXPECT_FALSE(doc_->IsWatchedShown());
    EXPECT_EQ(doc_->GetFavouritesFilter(), "<Servers with buddies>");
    EXPECT_EQ(Visible(*doc_), (std::vector<GameServer*>{servers[1], servers[2]}));
    EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_FILTER_CHANGED});
    EXPECT_FALSE(doc_->IsAdmittedByFilter(*servers[0]));
    EXPECT_TRUE(doc_->IsAdmittedByFilter(*servers[1]));
    // The check reads the players stored at that moment: server 0 is admitted as soon as "zephyr"
    // is on it, without a new ApplyFilter. The visible list still holds two servers until the
    // filter is applied again.
    InfoMap arrived;
    arrived.SetAt("name", "zephyr");
    servers[0]->players.push_back(arrived);
    EXPECT_TRUE(doc_->IsAdmittedByFilter(*servers[0]));

    // Not a group: nothing to take out, and the list stays.
    doc_->RemoveFromFavourites(std::span(servers).subspan(1, 1));
    EXPECT_TRUE(servers[1]->favourites.Contains("<servers with buddies>"));
    EXPECT_EQ(Visible(*doc_).size(), 2u);

    // The list follows the buddies.
    WriteBuddies(bench_.settings, {{"bob", BuddyMatch::Exact}});
    // Applying the filter takes up the changed buddies. An exact entry ignores case too, so "bob"
    // finds Bob on server 2, while ZEPHYR no longer counts.
    doc_->ApplyFilter();
    EXPECT_EQ(Visible(*doc_), std::vector<GameServer*>{servers[2]});
    WriteBuddies(bench_.settings, {});
    // Without buddies the entry shows nothing; an empty buddy list does not lift the filter.
    doc_->ApplyFilter();
    EXPECT_TRUE(Visible(*doc_).empty());
    EXPECT_FALSE(doc_->IsAdmittedByFilter(*servers[2]));
    doc_->RemoveView(&view);
}

} // namespace
} // namespace tarnwick
