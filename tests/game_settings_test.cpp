/*
 * Checks how a game's settings and installations travel to and from a key and value store held in
 * memory. The tests fill a GameDefinition or write raw values, run a load or save function, then
 * look at the store, at a second object loaded from it, or at both. Reading the store directly
 * pins the key paths and value names, which a round trip alone would not notice changing. Each
 * test builds its own stores, so none depends on what another has written.
 */
#include "core/games/game_definition.h"
#include "core/games/game_settings.h"
#include "core/settings/memory_settings_store.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The tests append subkeys such as \Filter to this path themselves, so it ends without a
// backslash.
const std::string kQ3 = "Settings\\Games\\Quake 3";

TEST(GameSettings, EmptyStoreKeepsTheDefaults) {
    const MemorySettingsStore empty;
    for (GameId id :
         {GAME_QUAKE4, GAME_DOOM3, GAME_PREY, GAME_QUAKE3, GAME_ETQW, GAME_ET, GAME_WARSOW}) {
        GameDefinition game(id, nullptr, "");
        // An untouched twin built with the same arguments supplies the expected defaults, so they
        // need not be listed here for each game.
        const GameDefinition fresh(id, nullptr, "");
        LoadGameSettings(game, empty);
        EXPECT_EQ(game.IsInstalled(), fresh.IsInstalled());
        // Quake 3 is the one game of this list with the flag on by default. The expectation is
        // written out because a wrong default in the constructor would show in both twins alike.
        EXPECT_EQ(game.IsForceNoSMP(), id == GAME_QUAKE3);
        EXPECT_EQ(game.GetInstallations(), fresh.GetInstallations());
        EXPECT_EQ(game.GetColumns(), fresh.GetColumns());
        EXPECT_EQ(game.GetFilterLevels(), fresh.GetFilterLevels());
        EXPECT_EQ(game.GetSortColumn(), fresh.GetSortColumn());
        EXPECT_EQ(game.GetCurrentFilterPos(), game.GetName());
    }
}

TEST(GameSettings, AnUninstalledGameWritesOnlyIsInstalled) {
    MemorySettingsStore store;
    // Stands for a value left by an earlier save. Saving an uninstalled game must leave it alone,
    // so the count of 2 below is this value plus IsInstalled.
    store.WriteString(kQ3 + "\\Filter", "0", "kept");
    GameDefinition game(GAME_QUAKE3, nullptr, "");
    game.SetInstalled(false);
    game.SetProtocolFilter("68");
    SaveGameSettings(game, store);
    EXPECT_EQ(store.CountValues(), 2);
    EXPECT_EQ(store.GetInt(kQ3, "IsInstalled"), 0);
    EXPECT_EQ(store.ReadString(kQ3 + "\\Filter", "0", ""), "kept");
}

TEST(GameSettings, RoundTripOfAnInstalledGame) {
    MemorySettingsStore store;
    GameDefinition game(GAME_QUAKE3, nullptr, "");
    game.SetInstalled(true);
    // The opposite of Quake 3's default, so the loaded game can pass only if the stored 0 is
    // really read.
    game.SetForceNoSMP(false);
    game.SetProtocolFilter("68");
    game.SetFavouritesFilter("Clan");
    game.SetCurrentFilterPos("Quake 3\\baseq3\\CTF");
    game.SetSortColumn(3);
    game.SetReverseSort(true);
    // Columns are changed by position here but stored by key: the checks below find position 2
    // under sv_punkbuster and position 5 under sv_hostname.
    game.GetColumns()[2].hidden = false;
    game.GetColumns()[2].order = 4;
    game.GetColumns()[5].width = 321;
    game.GetColumns()[5].widthKnown = true;
    // A width never stored nor set by the person is not stored: the list fits it to its cells.
    game.GetColumns()[6].width = 77;
    game.GetFilterLevels() = {"g_gametype", "mapname"};
    game.GetInstallations().Set("Q3 1.32", {"quake3-132", "/opt/q3", "+set r_mode 4"});
    SaveGameSettings(game, store);

    EXPECT_EQ(store.GetInt(kQ3 + "\\Columns\\Widths", "sv_hostname"), 321);
    EXPECT_EQ(store.GetInt(kQ3 + "\\Columns\\Widths", "mapname"), std::nullopt);
    EXPECT_EQ(store.GetInt(kQ3 + "\\Columns\\Order", "sv_punkbuster"), 4);
    EXPECT_EQ(store.GetInt(kQ3 + "\\Columns\\Hidden", "sv_punkbuster"), 0);
    EXPECT_EQ(store.GetInt(kQ3 + "\\Columns", "SortColumn"), 3);
    // Depth holds the number of levels, and the levels are values named from 0. Two levels
    // therefore give Depth 2, with the second one under "1".
    EXPECT_EQ(store.GetInt(kQ3 + "\\Filter", "Depth"), 2);
    EXPECT_EQ(store.GetString(kQ3 + "\\Filter", "1"), "mapname");
    // Version names reach the store in lower case: "Q3 1.32" was set, "q3 1.32" is found.
    EXPECT_EQ(store.GetString(kQ3 + "\\ExeName", "q3 1.32"), "quake3-132");
    EXPECT_EQ(store.GetInt(kQ3, "ForceNoSMP"), 0);

    GameDefinition loaded(GAME_QUAKE3, nullptr, "");
    LoadGameSettings(loaded, store);
    EXPECT_TRUE(loaded.IsInstalled());
    EXPECT_FALSE(loaded.IsForceNoSMP());
    EXPECT_EQ(loaded.GetProtocolFilter(), "68");
    EXPECT_EQ(loaded.GetFavouritesFilter(), "Clan");
    EXPECT_EQ(loaded.GetCurrentFilterPos(), "Quake 3\\baseq3\\CTF");
    EXPECT_EQ(loaded.GetSortColumn(), 3);
    EXPECT_TRUE(loaded.IsReverseSort());
    // The 77 never reached the store, so the loaded column has its default width. Putting that
    // back here lets the whole column lists be compared.
    game.GetColumns()[6].width = 100; // the default again
    EXPECT_EQ(loaded.GetColumns(), game.GetColumns());
    EXPECT_EQ(loaded.GetFilterLevels(), game.GetFilterLevels());
    EXPECT_EQ(loaded.GetInstallations(), game.GetInstallations());

    // A shorter list later leaves the old higher values, unread.
    loaded.GetFilterLevels() = {"mapname"};
    // Depth drops from 2 to 1 with this save, and the next load goes by it, not by the values
    // present.
    SaveGameSettings(loaded, store);
    EXPECT_EQ(store.GetString(kQ3 + "\\Filter", "1"), "mapname");
    GameDefinition again(GAME_QUAKE3, nullptr, "");
    LoadGameSettings(again, store);
    EXPECT_EQ(again.GetFilterLevels(), std::vector<std::string>{"mapname"});
}

TEST(GameSettings, FilterDepthAndOddStoredValues) {
    // The store holds the same two levels in each case and only Depth varies. Depths 2 and 3 are
    // followed; an absent, zero, negative, far too large or non-numeric one gives the three
    // default levels, not the stored ones.
    const struct {
        const char* depth; // nullptr: absent
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, {"gamename", "g_gametype", "mapname"}},
        {"0", {"gamename", "g_gametype", "mapname"}},
        {"2", {"g_gametype", "mapname"}},
        {"3", {"g_gametype", "mapname", ""}}, // a missing level reads as ""
        {"-1", {"gamename", "g_gametype", "mapname"}},
        {"1000", {"gamename", "g_gametype", "mapname"}},
        {"two", {"gamename", "g_gametype", "mapname"}},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        store.WriteString(kQ3 + "\\Filter", "0", "g_gametype");
        store.WriteString(kQ3 + "\\Filter", "1", "mapname");
        if (c.depth != nullptr) {
            // Written as text, because an integer write could not produce the "two" case.
            store.WriteString(kQ3 + "\\Filter", "Depth", c.depth);
        }
        GameDefinition game(GAME_QUAKE3, nullptr, "");
        LoadGameSettings(game, store);
        EXPECT_EQ(game.GetFilterLevels(), c.expected) << (c.depth ? c.depth : "absent");
    }

    MemorySettingsStore store;
    store.WriteString(kQ3, "IsInstalled", "5");                        // non-zero: true
    store.WriteString(kQ3, "ForceNoSMP", "off");                       // wrong type: Quake 3's 1
    store.WriteString(kQ3 + "\\Columns\\Widths", "sv_hostname", "-5"); // out of range
    store.WriteInt(kQ3 + "\\Columns\\Order", "mapname", -2);           // out of range
    store.WriteInt(kQ3 + "\\Columns\\Order", "ping", 3);
    store.WriteInt(kQ3 + "\\Columns\\Hidden", "no_such_column", 1); // ignored
    store.WriteInt(kQ3 + "\\Columns\\Hidden", "gamename", 9);       // non-zero: hidden
    store.WriteInt(kQ3 + "\\Columns", "SortColumn", -1);
    GameDefinition game(GAME_QUAKE3, nullptr, "");
    LoadGameSettings(game, store);
    EXPECT_TRUE(game.IsInstalled());
    EXPECT_TRUE(game.IsForceNoSMP());
    EXPECT_EQ(game.GetSortColumn(), 8);
    for (const ColumnDefinition& column : game.GetColumns()) {
        if (column.key == "sv_hostname") {
            EXPECT_EQ(column.width, 150);
            // The refused width also leaves widthKnown false, which, as the round trip above
            // shows, keeps a width from being written at the next save.
            EXPECT_FALSE(column.widthKnown);
        } else if (column.key == "mapname") {
            EXPECT_EQ(column.order, -1);
        } else if (column.key == "ping") {
            EXPECT_EQ(column.order, 3);
        } else if (column.key == "gamename") {
            EXPECT_TRUE(column.hidden);
        }
    }
}

TEST(Installations, SaveDeletesRemovedVersionsAndLoadAddsStoredOnes) {
    MemorySettingsStore store;
    // Leftovers of an earlier save, one a plain value and one in a nested key. Neither belongs to
    // a current version, so the save must clear both.
    store.WriteString(kQ3 + "\\InstallDir", "old version", "/gone");
    store.WriteString(kQ3 + "\\InstallDir\\Nested", "x", "also gone");

    Installations installations = Installations::WithDefault({"ioquake3", "/usr/games", ""});
    installations.Set("Prey 1.2 to 1.4", {"prey-new", "/opt/prey", "+set com_skipIntro 1"});
    installations.Set("68", {"quake3", "/opt/q3", ""});
    // The default entry cannot be removed, even when named in capitals, while removing a version
    // succeeds.
    EXPECT_FALSE(installations.Remove("<DEFAULT>"));
    EXPECT_TRUE(installations.Remove("68"));
    SaveInstallations(installations, store, kQ3);

    EXPECT_EQ(store.ValueNames(kQ3 + "\\InstallDir"), std::vector<std::string>{"prey 1.2 to 1.4"});
    EXPECT_TRUE(store.SubKeys(kQ3 + "\\InstallDir").empty());
    // The default's executable and parameters are values of the game's own key. Those of the
    // versions lie in subkeys of the same names, so ExeName is both a value and a key.
    EXPECT_EQ(store.GetString(kQ3, "ExeName"), "ioquake3");
    EXPECT_EQ(store.GetString(kQ3, "AdditionalParams"), "");
    EXPECT_EQ(store.GetString(kQ3 + "\\AdditionalParams", "prey 1.2 to 1.4"),
              "+set com_skipIntro 1");

    // Filler texts that the load must replace with the stored default; one left over would fail
    // the comparison below.
    Installations loaded = Installations::WithDefault({"x", "y", "z"});
    LoadInstallations(loaded, store, kQ3);
    EXPECT_EQ(loaded, installations);

    // Lookup ignores case and falls back part by part.
    loaded.directories = InfoMap();
    // With just a default directory left, the Prey version takes its directory from the default
    // but still its executable from its own entry.
    loaded.directories.SetAt("<default>", "/usr/games");
    const Installation prey = loaded.For("PREY 1.2 TO 1.4");
    EXPECT_EQ(prey.executable, "prey-new");
    EXPECT_EQ(prey.directory, "/usr/games");
    EXPECT_EQ(loaded.For("unknown").executable, "ioquake3");
}

TEST(Installations, TextsAreLimitedTo259Characters) {
    MemorySettingsStore store;
    const std::string longName(300, 'v');
    const std::string longValue(400, 'd');
    store.WriteString(kQ3 + "\\InstallDir", longName, longValue);
    Installations loaded = Installations::WithDefault({"a", "b", ""});
    LoadInstallations(loaded, store, kQ3);
    // Name and value are cut separately: the 300-character name and its 400-character value both
    // come back as 259.
    EXPECT_EQ(loaded.directories.Get(std::string(259, 'v'), ""), std::string(259, 'd'));

    Installations saved = Installations::WithDefault({"a", "b", ""});
    saved.Set(longName, {"e", longValue, ""});
    SaveInstallations(saved, store, kQ3);
    // The store still held the 300-character name from the first half. A single name here shows
    // that the save removed it and cut the new one.
    EXPECT_EQ(store.ValueNames(kQ3 + "\\InstallDir"),
              std::vector<std::string>{std::string(259, 'v')});
    EXPECT_EQ(store.GetString(kQ3 + "\\InstallDir", std::string(259, 'v')), std::string(259, 'd'));
}

} // namespace
} // namespace tarnwick
