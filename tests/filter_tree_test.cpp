// The filter tree on its own, built from a game definition and a few records with no document:
// its nodes, the conditions a node stands for, the stored position it restores, the selectors,
// and the changes a listener sees. It never changes the game it was built for.

#include "core/document/filter_tree.h"
#include "core/games/game_definition.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"
#include "tests/support/filter_tree_mirror.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

using test::MirrorListener;
using Info = std::vector<std::pair<std::string, std::string>>;

// Quake 3 (levels gamename, g_gametype, mapname) and records made from their settings.
class FilterTreeTest : public testing::Test {
protected:
    GameServer& Add(const Info& info) {
        records_.push_back(
            CreateServer(GAME_QUAKE3, "127.0.1." + std::to_string(records_.size() + 1), 27960));
        for (const auto& [key, value] : info) {
            records_.back()->info.SetAt(key, value);
        }
        return *records_.back();
    }
    void Build() { tree_.Rebuild(&game_, records_); }

    static std::vector<std::string> Children(const FilterNode& node) {
        std::vector<std::string> texts;
        for (int i = 0; i < node.ChildCount(); ++i) {
            texts.push_back(node.Child(i)->Text());
        }
        return texts;
    }
    static const FilterNode* Child(const FilterNode& node, std::string_view text) {
        for (int i = 0; i < node.ChildCount(); ++i) {
            if (node.Child(i)->Text() == text) {
                return node.Child(i);
            }
        }
        return nullptr;
    }

    GameDefinition game_{GAME_QUAKE3, nullptr};
    std::vector<std::unique_ptr<GameServer>> records_;
    FilterTree tree_;
};

TEST_F(FilterTreeTest, GroupsTheRecordsByTheGamesLevelsAndANodeStandsForItsPath) {
    Add({{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}});
    Add({{"gamename", "OSP"}, {"g_gametype", "CTF"}, {"mapname", "Q3DM17"}});
    Add({{"gamename", "baseq3"}, {"g_gametype", "ffa"}, {"mapname", "q3dm6"}});
    Add({{"g_gametype", "ffa"}, {"mapname", "q3dm6"}});
    Add({{"gamename", ""}, {"mapname", "pro-q3tourney4"}});
    Build();

    const FilterNode* root = tree_.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_.Game(), &game_);
    EXPECT_EQ(root->Text(), "Quake 3");
    EXPECT_TRUE(root->IsExpanded());
    EXPECT_EQ(Children(*root), (std::vector<std::string>{"<Unknown>", "baseq3", "osp"}));
    const FilterNode* osp = Child(*root, "osp");
    ASSERT_NE(osp, nullptr);
    EXPECT_EQ(Children(*osp), std::vector<std::string>{"ctf"}) << "case folded, first text kept";
    const FilterNode* unknown = Child(*root, "<Unknown>");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(Children(*unknown), (std::vector<std::string>{"<Unknown>", "ffa"}));

    // Without a stored position the root is selected: no condition.
    EXPECT_EQ(tree_.Selected(), root);
    EXPECT_EQ(tree_.Position(), "Quake 3");
    EXPECT_EQ(FilterTree::ConditionsOf(root).GetCount(), 0);
    EXPECT_EQ(FilterTree::ConditionsOf(nullptr).GetCount(), 0);

    const FilterNode* map = osp->Child(0)->Child(0);
    const InfoMap deep = FilterTree::ConditionsOf(map);
    EXPECT_EQ(deep.GetCount(), 3);
    EXPECT_EQ(deep.Get("gamename", "?"), "osp");
    EXPECT_EQ(deep.Get("g_gametype", "?"), "ctf");
    EXPECT_EQ(deep.Get("mapname", "?"), "q3dm17");
    // "<Unknown>" asks for an empty value.
    const InfoMap missing = FilterTree::ConditionsOf(Child(*unknown, "<Unknown>"));
    EXPECT_EQ(missing.GetCount(), 2);
    EXPECT_EQ(missing.Get("gamename", "?"), "");
    EXPECT_EQ(missing.Get("g_gametype", "?"), "");

    // The person's node is the position to store; listeners are not told of it.
    MirrorListener mirror(tree_);
    tree_.AddListener(&mirror);
    tree_.Select(map);
    EXPECT_EQ(tree_.Selected(), map);
    EXPECT_EQ(tree_.Position(), "Quake 3\\osp\\ctf\\q3dm17");
    EXPECT_TRUE(mirror.selections.empty());
    tree_.RemoveListener(&mirror);

    // Without a game the tree is empty.
    tree_.Rebuild(nullptr, records_);
    EXPECT_EQ(tree_.Root(), nullptr);
    EXPECT_EQ(tree_.Selected(), nullptr);
    EXPECT_EQ(tree_.Position(), "");
    tree_.AddServers(records_);
    EXPECT_EQ(tree_.Root(), nullptr);
}

TEST_F(FilterTreeTest, RestoresTheStoredPositionAsFarAsItMatches) {
    Add({{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm6"}});
    Add({{"gamename", "osp"}, {"g_gametype", "ffa"}, {"mapname", "q3dm17"}});
    struct Case {
        const char* stored;
        const char* selected;
        std::vector<std::string> expanded; // announced on the way down
    };
    const std::vector<Case> cases = {
        {"Quake 3\\osp\\ctf\\q3dm6", "Quake 3\\osp\\ctf\\q3dm6", {"osp", "ctf"}},
        {"quake 3\\OSP\\FFA", "Quake 3\\osp\\ffa", {"osp"}},
        {"Quake 3\\osp\\nothing\\q3dm6", "Quake 3\\osp", {"osp"}},
        {"Quake 3\\nothing", "Quake 3", {}},
        {"Warsow\\osp", "Quake 3", {}},
        {"", "Quake 3", {}},
    };
    for (const Case& c : cases) {
        game_.SetCurrentFilterPos(c.stored);
        MirrorListener mirror(tree_);
        tree_.AddListener(&mirror);
        Build();
        tree_.RemoveListener(&mirror);
        EXPECT_EQ(tree_.Position(), c.selected) << c.stored;
        EXPECT_EQ(mirror.selections, std::vector<const FilterNode*>{tree_.Selected()}) << c.stored;
        std::vector<std::string> expanded;
        for (const FilterNode* node : mirror.expanded) {
            expanded.push_back(node->Text());
            EXPECT_TRUE(node->IsExpanded());
        }
        EXPECT_EQ(expanded, c.expanded) << c.stored;
        EXPECT_EQ(game_.GetCurrentFilterPos(), c.stored) << "the game is left as it was";
    }
}

TEST_F(FilterTreeTest, ReportsEveryChangeSoThatAMirrorFollowsWithoutAReset) {
    Add({{"gamename", "osp"}, {"g_gametype", "ctf"}, {"mapname", "q3dm17"}});
    Build();
    MirrorListener mirror(tree_);
    tree_.AddListener(&mirror);
    const FilterNode* osp = tree_.Root()->Child(0);

    Add({{"gamename", "arena"}, {"g_gametype", "ca"}, {"mapname", "a"}});
    Add({{"gamename", "OSP"}, {"g_gametype", "ctf"}, {"mapname", "Q3DM1"}});
    Add({{"gamename", "osp"}, {"g_gametype", "ffa"}, {"mapname", "q3dm17"}});
    tree_.AddServers(records_);
    EXPECT_TRUE(mirror.Matches());
    EXPECT_EQ(mirror.resets, 0);
    EXPECT_EQ(mirror.insertions, 3 + 1 + 2);
    EXPECT_EQ(tree_.Root()->Child(1), osp) << "a node keeps its object when others come";
    EXPECT_EQ(osp->Row(), 1);

    // Nodes whose records are gone stay until the next rebuild.
    records_.erase(records_.begin() + 1);
    tree_.AddServers(records_);
    EXPECT_NE(Child(*tree_.Root(), "arena"), nullptr);
    Build();
    EXPECT_EQ(mirror.resets, 1);
    EXPECT_TRUE(mirror.Matches());
    EXPECT_EQ(Child(*tree_.Root(), "arena"), nullptr);

    // New levels are the game's to give.
    game_.GetFilterLevels() = {"mapname"};
    Build();
    EXPECT_EQ(Children(*tree_.Root()), (std::vector<std::string>{"Q3DM1", "q3dm17"}));
    EXPECT_TRUE(mirror.Matches());
    tree_.RemoveListener(&mirror);
}

TEST_F(FilterTreeTest, SelectorsListVersionsAndGroupsAndChooseWhatTheGamesFiltersName) {
    Add({{"protocol", "ET 2.60b"}}).favourites.SetFlag("zeta", 1);
    Add({{"protocol", "ET 2.60"}}).favourites.SetFlag("alpha", 1);
    Add({{"protocol", "et 2.60B"}}).favourites.SetAt("beta", "0");
    Add({{"protocol", "2.55"}});
    Add({{"protocol", ""}});
    game_.SetProtocolFilter("et 2.60");
    game_.SetFavouritesFilter("gone");
    MirrorListener mirror(tree_);
    tree_.AddListener(&mirror);
    Build();

    // A version that begins another one is listed too; a group whose value is not "1" is not.
    EXPECT_EQ(tree_.Entries(Selector::Version),
              (std::vector<std::string>{"<All versions>", "2.55", "ET 2.60", "ET 2.60b"}));
    EXPECT_EQ(
        tree_.Entries(Selector::FavouriteGroup),
        (std::vector<std::string>{"<Favourite groups>", "<Recently played>", "<Watched servers>",
                                  "<Servers with buddies>", "alpha", "zeta"}));
    EXPECT_EQ(tree_.GroupNames(), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(tree_.Choice(Selector::Version), 2) << "the game's filter, case ignored";
    EXPECT_EQ(tree_.ChosenFilter(Selector::Version), "ET 2.60");
    // A filter that no entry names leaves the first entry chosen, and the game as it was.
    EXPECT_EQ(tree_.Choice(Selector::FavouriteGroup), 0);
    EXPECT_EQ(tree_.ChosenFilter(Selector::FavouriteGroup), "");
    EXPECT_EQ(game_.GetFavouritesFilter(), "gone");
    EXPECT_EQ(mirror.selectorChanges,
              (std::vector<Selector>{Selector::Version, Selector::FavouriteGroup}));

    // The person's choices; nothing for an entry that does not exist.
    EXPECT_TRUE(tree_.Choose(Selector::Version, 3));
    EXPECT_EQ(tree_.ChosenFilter(Selector::Version), "ET 2.60b");
    EXPECT_FALSE(tree_.Choose(Selector::Version, 4));
    EXPECT_FALSE(tree_.Choose(Selector::Version, -1));
    EXPECT_EQ(tree_.Choice(Selector::Version), 3);
    // "<Recently played>" is no group: there is none to drop.
    EXPECT_TRUE(tree_.Choose(Selector::FavouriteGroup, 1));
    EXPECT_EQ(tree_.ChosenFilter(Selector::FavouriteGroup), "<Recently played>");
    EXPECT_FALSE(tree_.IsGroupChosen());
    EXPECT_TRUE(tree_.Choose(Selector::FavouriteGroup, 2));
    EXPECT_EQ(tree_.ChosenFilter(Selector::FavouriteGroup), "<Watched servers>");
    EXPECT_FALSE(tree_.IsGroupChosen());
    EXPECT_TRUE(tree_.Choose(Selector::FavouriteGroup, 3));
    EXPECT_EQ(tree_.ChosenFilter(Selector::FavouriteGroup), "<Servers with buddies>");
    EXPECT_FALSE(tree_.IsGroupChosen());
    tree_.DropGroupChoice();
    EXPECT_EQ(tree_.Entries(Selector::FavouriteGroup).size(), 6u);
    EXPECT_TRUE(tree_.Choose(Selector::FavouriteGroup, 5));
    EXPECT_TRUE(tree_.IsGroupChosen());

    // A group that sorts before the chosen one keeps the choice on its entry.
    tree_.AddGroupEntry("beta");
    tree_.AddGroupEntry("ALPHA");
    EXPECT_EQ(
        tree_.Entries(Selector::FavouriteGroup),
        (std::vector<std::string>{"<Favourite groups>", "<Recently played>", "<Watched servers>",
                                  "<Servers with buddies>", "alpha", "beta", "zeta"}));
    EXPECT_EQ(tree_.ChosenFilter(Selector::FavouriteGroup), "zeta");
    tree_.DropGroupChoice();
    EXPECT_EQ(
        tree_.Entries(Selector::FavouriteGroup),
        (std::vector<std::string>{"<Favourite groups>", "<Recently played>", "<Watched servers>",
                                  "<Servers with buddies>", "alpha", "beta"}));
    EXPECT_EQ(tree_.Choice(Selector::FavouriteGroup), 0);
    tree_.DropGroupChoice(); // nothing chosen: nothing to drop
    EXPECT_EQ(tree_.Entries(Selector::FavouriteGroup).size(), 6u);
    EXPECT_EQ(mirror.selectorChanges.size(), 2u + 2u);

    // New records bring their versions, and a dropped group a record still has comes back;
    // the choice stays on its entry.
    Add({{"protocol", "1.32"}});
    tree_.AddServers(records_);
    EXPECT_EQ(tree_.Entries(Selector::Version).size(), 5u);
    EXPECT_EQ(tree_.ChosenFilter(Selector::Version), "ET 2.60b");
    EXPECT_EQ(tree_.Entries(Selector::FavouriteGroup).back(), "zeta");
    EXPECT_EQ(mirror.selectorChanges.size(), 2u + 2u + 2u);
    tree_.RemoveListener(&mirror);
}

} // namespace
} // namespace tarnwick
