// Filtering: the show options with the coupled PunkBuster flags, the tree conditions and the
// protocol and favourites filters, as ApplyFilter decides them.

#include "core/document/server_browser_doc.h"
#include "core/document/server_filter.h"
#include "tests/support/document_support.h"

#include <gtest/gtest.h>
#include <set>

namespace tarnwick {
namespace {

using test::DocumentBench;
using test::RecorderView;

struct ServerSpec {
    std::string name;
    std::vector<std::pair<std::string, std::string>> info;
    // Counts everyone on the server, bots included, so the humans are players minus bots.
    int players = 0;
    int bots = 0;
};

// Records of the current game, named by "sv_hostname", with hand-made info and players.
void AddServers(CServerBrowserDoc& doc, const std::vector<ServerSpec>& specs) {
    // A game must already be open, because its master is used without a test for null.
    MasterServer& master = *doc.GetCurrentGame()->GetMasterServer();
    for (const ServerSpec& spec : specs) {
        // The last number follows the length of the list, which gives each server its own address:
        // after the eleven of the fixture, a further call goes on with 127.0.0.12. The number has
        // to stay within one address part.
        GameServer* server =
            master.CreateServer("127.0.0." + std::to_string(master.Servers().size() + 1), 27960);
        server->info.SetAt("sv_hostname", spec.name);
        for (const auto& [key, value] : spec.info) {
            server->info.SetAt(key, value);
        }
        for (int i = 0; i < spec.players; ++i) {
            // The entries stay blank, as the filters under test depend on how many players there
            // are.
            server->players.emplace_back();
        }
        server->bots = spec.bots;
    }
}

// Collecting names in a set makes the comparison independent of the list's order. Servers in one
// test need different names, since equal ones would merge into a single entry.
std::set<std::string> VisibleNames(const CServerBrowserDoc& doc) {
    std::set<std::string> names;
    for (const GameServer* server : doc.GetVisibleServers()) {
        names.insert(server->GetName());
    }
    return names;
}

class Filtering : public testing::Test {
protected:
    void SetUp() override {
        doc_ = bench_.Make();
        // If the game does not open, this fatal failure ends the set-up and the test body is not
        // run, so no test goes on without a current game.
        ASSERT_TRUE(doc_->OpenSingleGame(GAME_QUAKE3));
        AddServers(*doc_,
                   {
                       {"plain", {{"sv_maxclients", "16"}}, 2, 0},
                       {"passworded", {{"g_needpass", "1"}, {"sv_maxclients", "16"}}, 2, 0},
                       {"punkbuster", {{"sv_punkbuster", "1"}, {"sv_maxclients", "16"}}, 2, 0},
                       {"bots only", {{"sv_maxclients", "16"}}, 4, 4},
                       {"nobody", {{"sv_maxclients", "16"}}, 0, 0},
                       {"full", {{"sv_maxclients", "16"}}, 16, 0},
                       {"overfull", {{"sv_maxclients", "16"}}, 17, 0},
                       {"full with bots", {{"sv_maxclients", "16"}}, 18, 2},
                       // No maximum known (as for a server that never answered), or 0.
                       {"no maximum", {}, 0, 0},
                       {"zero maximum", {{"sv_maxclients", "0"}}, 0, 0},
                       {"tv", {{"game", "GTV3"}, {"sv_maxclients", "16"}}, 1, 0},
                   });
    }

    // Declared before the document, so the document is destroyed first and the bench that made it
    // outlives it.
    DocumentBench bench_;
    std::unique_ptr<CServerBrowserDoc> doc_;
};

TEST_F(Filtering, ShowOptions) {
    // The "tv" server is left out, because the default flags hide it.
    const std::set<std::string> all = {"plain",      "passworded",  "punkbuster", "bots only",
                                       "nobody",     "full",        "overfull",   "full with bots",
                                       "no maximum", "zero maximum"};
    const auto without = [&all](std::set<std::string> gone) {
        std::set<std::string> names;
        for (const std::string& name : all) {
            if (!gone.contains(name)) {
                names.insert(name);
            }
        }
        return names;
    };
    // Humans decide both limits. "full with bots" has 18 - 2 = 16 humans for 16 places and counts
    // as full, "overfull" has 17 and stays visible, and "bots only" has 4 - 4 = 0 and counts as
    // empty. The TV flag switches the list over instead of adding to it: with it on, "tv" is the
    // only server shown.
    const struct {
        ShowFlags flags;
        std::set<std::string> visible;
    } cases[] = {
        {{}, all},
        {{.password = false}, without({"passworded"})},
        {{.punkBuster = false}, without({"punkbuster"})},
        {{.noPunkBuster = false}, {"punkbuster"}},
        {{.empty = false}, without({"bots only", "nobody", "no maximum", "zero maximum"})},
        // Only an exact match of humans and a known maximum above 0 counts as full.
        {{.full = false}, without({"full", "full with bots"})},
        {{.tv = true}, {"tv"}},
        {{.password = false, .empty = false, .full = false},
         without({"passworded", "bots only", "nobody", "full", "full with bots", "no maximum",
                  "zero maximum"})},
    };
    for (const auto& c : cases) {
        // All flags are replaced in each case, so nothing carries over from the one before. The
        // visible list is read only after ApplyFilter has rebuilt it.
        doc_->SetShowFlags(c.flags);
        doc_->ApplyFilter();
        EXPECT_EQ(VisibleNames(*doc_), c.visible);
    }
}

// "Servers with only bots" off hides a server whose players are all bots; "Show empty" keeps
// its meaning (no humans), so a server of bots is empty as well.
TEST(BotsOnlyFilter, OnlyBotsMixedHumansAndEmpty) {
    DocumentBench bench;
    const std::unique_ptr<CServerBrowserDoc> doc = bench.Make();
    ASSERT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
    AddServers(*doc, {
                         {"only bots", {{"sv_maxclients", "16"}}, 3, 3},
                         {"mixed", {{"sv_maxclients", "16"}}, 3, 1},
                         {"humans", {{"sv_maxclients", "16"}}, 3, 0},
                         {"empty", {{"sv_maxclients", "16"}}, 0, 0},
                     });
    // "empty" has as many bots as players, namely none, yet it stays visible when only the bots
    // option is off. Equal numbers are therefore not enough; there must be at least one bot.
    // "mixed" keeps two humans and passes in every case.
    const struct {
        ShowFlags flags;
        std::set<std::string> visible;
    } cases[] = {
        {{}, {"only bots", "mixed", "humans", "empty"}},
        {{.botsOnly = false}, {"mixed", "humans", "empty"}},
        {{.empty = false}, {"mixed", "humans"}},
        {{.empty = false, .botsOnly = false}, {"mixed", "humans"}},
    };
    for (const auto& c : cases) {
        doc->SetShowFlags(c.flags);
        doc->ApplyFilter();
        EXPECT_EQ(VisibleNames(*doc), c.visible);
    }
    // Stored as "Settings/Filters/BotsOnly", on unless switched off.
    EXPECT_TRUE(ShowFlags{}.botsOnly);
}

TEST_F(Filtering, ThePunkBusterFlagsAreCoupled) {
    // The toggled flag flips, and if that would leave both off, the other one is switched on. From
    // false and true, toggling the second would give false and false, so the result is true and
    // false. With both off, no server could pass, as each one either has PunkBuster or has not.
    const struct {
        bool punkBuster, noPunkBuster;
        ShowFlag toggled;
        bool punkBusterAfter, noPunkBusterAfter;
    } cases[] = {
        {true, true, ShowFlag::PunkBuster, false, true},
        {true, true, ShowFlag::NoPunkBuster, true, false},
        {false, true, ShowFlag::NoPunkBuster, true, false}, // the two swap
        {true, false, ShowFlag::PunkBuster, false, true},
        {false, true, ShowFlag::PunkBuster, true, true},
        {true, false, ShowFlag::NoPunkBuster, true, true},
    };
    RecorderView view;
    doc_->AddView(&view);
    for (const auto& c : cases) {
        ShowFlags flags;
        flags.punkBuster = c.punkBuster;
        flags.noPunkBuster = c.noPunkBuster;
        doc_->SetShowFlags(flags);
        // Cleared after the flags are set, so that the comparison below sees the hints of the
        // toggle alone and requires exactly one.
        view.hints.clear();
        doc_->ToggleShowFlag(c.toggled);
        EXPECT_EQ(doc_->GetShowFlags().punkBuster, c.punkBusterAfter);
        EXPECT_EQ(doc_->GetShowFlags().noPunkBuster, c.noPunkBusterAfter);
        EXPECT_EQ(view.hints, std::vector<ViewHint>{HINT_FILTER_CHANGED});
        // The hint must come with a null sender. The senders are not cleared before the toggle, so
        // an entry recorded while the flags were being set would make this list too long and fail.
        EXPECT_EQ(view.senders, std::vector<DocumentView*>(view.hints.size(), nullptr));
        view.senders.clear();
    }
    // Each other flag simply flips.
    for (ShowFlag flag :
         {ShowFlag::Password, ShowFlag::Empty, ShowFlag::Full, ShowFlag::TV, ShowFlag::BotsOnly}) {
        // These flags are toggled on a plain value without a document. Comparing the whole value
        // after the second toggle also notices another flag that was left changed.
        ShowFlags flags;
        const bool before = flags.Get(flag);
        flags.Toggle(flag);
        EXPECT_NE(flags.Get(flag), before);
        flags.Toggle(flag);
        EXPECT_EQ(flags, ShowFlags{});
    }
}

TEST_F(Filtering, ConditionsVersionsAndGroups) {
    AddServers(
        *doc_,
        {
            {"osp ctf", {{"gamename", "OSP"}, {"g_gametype", "ctf"}, {"protocol", "Q3 1.32"}}},
            {"osp ffa", {{"gamename", "osp"}, {"g_gametype", "ffa"}, {"protocol", "q3 1.32"}}},
            {"baseq3", {{"gamename", "baseq3"}, {"protocol", "Q3 1.31"}}},
            {"no game", {{"gamename", ""}, {"protocol", "Q3 1.32"}}},
        });
    MasterServer& master = *doc_->GetCurrentGame()->GetMasterServer();
    // The four just added, after the fixture's servers.
    const std::size_t first = master.Servers().size() - 4;
    // Two servers, "osp ctf" and "baseq3", join the group. "osp ffa" gets the same key with the
    // value "0", which must not count as membership even though the key exists.
    master.Servers()[first]->favourites.SetFlag("clan", 1);
    master.Servers()[first + 2]->favourites.SetFlag("clan", 1);
    master.Servers()[first + 1]->favourites.SetAt("clan", "0");

    const auto conditions = [](std::vector<std::pair<std::string, std::string>> pairs) {
        InfoMap map;
        for (auto& [key, value] : pairs) {
            map.SetAt(key, value);
        }
        return map;
    };
    // Conditions, protocol and group must all hold at once, and upper or lower case makes no
    // difference in any of them. An empty protocol or group switches that filter off. The
    // fixture's servers have no "gamename" either, so the row asking for an empty one also sets a
    // protocol, which those servers lack.
    const struct {
        InfoMap conditions;
        std::string protocol;
        std::string group;
        std::set<std::string> visible;
    } cases[] = {
        {conditions({{"gamename", "osp"}}), "", "", {"osp ctf", "osp ffa"}},
        {conditions({{"gamename", "OSP"}, {"g_gametype", "CTF"}}), "", "", {"osp ctf"}},
        // "" asks for a missing or empty value.
        {conditions({{"gamename", ""}}), "Q3 1.32", "", {"no game"}},
        {{}, "Q3 1.32", "", {"osp ctf", "osp ffa", "no game"}},
        {{}, "", "clan", {"osp ctf", "baseq3"}},
        {{}, "", "CLAN", {"osp ctf", "baseq3"}},
        {{}, "Q3 1.31", "clan", {"baseq3"}},
        {conditions({{"gamename", "osp"}}), "", "clan", {"osp ctf"}},
    };
    for (const auto& c : cases) {
        // All three filters are set each time, empty ones included, so that no earlier row still
        // narrows the result.
        doc_->SetFilterConditions(c.conditions);
        doc_->SetProtocolFilter(c.protocol);
        doc_->SetFavouritesFilter(c.group);
        doc_->ApplyFilter();
        std::set<std::string> visible = VisibleNames(*doc_);
        EXPECT_EQ(visible, c.visible) << c.protocol << " / " << c.group;
    }
}

TEST(FilteringWithoutAGame, NothingIsVisible) {
    DocumentBench bench;
    auto doc = bench.Make();
    // Filtering without a current game must leave an empty list rather than fail.
    doc->ApplyFilter();
    EXPECT_TRUE(doc->GetVisibleServers().empty());
    EXPECT_EQ(doc->GetProtocolFilter(), "");
    // With no game open there is nothing to hold the protocol, so the new value is ignored and the
    // getter still returns an empty text.
    doc->SetProtocolFilter("x");
    EXPECT_EQ(doc->GetProtocolFilter(), "");
}

} // namespace
} // namespace tarnwick
