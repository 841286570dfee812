/*
 * Checks the names, defaults and value rules of the application-wide settings against an in-memory
 * store. One table is compared with the layout while nothing is stored; another stores one raw
 * text per case and reads it back through its setting, which accepts it, clamps it or falls back
 * to the default. The remaining tests cover key paths, integer parsing and how the in-memory store
 * deletes keys and values.
 */
#include "core/settings/memory_settings_store.h"
#include "core/settings/settings_layout.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Every application-wide value with its section and default, as the layout must give them.
TEST(SettingsLayout, AnEmptyTreeReadsAsEveryDefault) {
    // The rows are matched by position, so they must keep the order of kApplicationSettings, and a
    // setting added there needs a row in the same place.
    const struct {
        const char* section;
        const char* name;
        int expected;
    } rows[] = {
        {"Settings", "Quake3Supported", 1},
        {"Settings", "ETQWSupported", 1},
        {"Settings", "CurrentGame", 0},
        {"Settings", "UseICMPPing", 0},
        {"Settings", "QueryServerCount", 20},
        {"Settings", "FirstTimeSetup", 1},
        {"Settings", "MinimiseToSysTray", 0},
        {"Settings", "MinimiseOnConnect", 0},
        {"Settings", "MinimiseOnStartup", 0},
        {"Settings", "CloseOnConnect", 0},
        {"Settings", "FavouritesColour", 0xFF0000},
        {"Settings", "FullColour", 0x0000FF},
        {"Settings", "ShadeAlternateRows", 1},
        {"Settings", "FastRefresh", 1},
        {"Settings", "LiveRefresh", 1},
        {"Settings", "BuddyAlerts", 1},
        {"Settings", "WatchInterval", 60},
        {"Settings", "PingSamples", 3},
        {"Settings\\Filters", "Password", 1},
        {"Settings\\Filters", "PunkBuster", 1},
        {"Settings\\Filters", "NoPunkBuster", 1},
        {"Settings\\Filters", "Empty", 1},
        {"Settings\\Filters", "Full", 1},
        {"Settings\\Filters", "TV", 0},
        {"Settings\\Filters", "BotsOnly", 1},
        {"Positions", "left", 30},
        {"Positions", "top", 30},
        {"Positions", "width", 600},
        {"Positions", "height", 400},
        {"Positions", "IsMaximised", 1},
        {"Positions", "FilterTreeWidth", 200},
        {"Positions", "FilterTreeHeight", 300 * 2 / 6},
        {"Positions", "ServerInfoHeight", 300 * 2 / 6},
    };
    // Fatal, because the loop uses one index for both arrays and would run past the end of the
    // shorter one.
    ASSERT_EQ(std::size(rows), kApplicationSettings.size());
    const MemorySettingsStore empty;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const IntSetting& setting = *kApplicationSettings[i];
        EXPECT_EQ(setting.section, rows[i].section) << rows[i].name;
        EXPECT_EQ(setting.name, rows[i].name);
        // The two height settings derive their default from the 300 passed here: 300 * 2 / 6 =
        // 100. The other rows expect fixed values.
        EXPECT_EQ(ReadSetting(empty, setting, 300), rows[i].expected) << rows[i].name;
    }
    // Integer division drops the remainder: 601 * 2 = 1202, and 1202 / 6 = 200.
    EXPECT_EQ(ReadSetting(empty, kServerInfoHeight, 601), 200);
}

TEST(SettingsLayout, StoredValuesUnderTheirRules) {
    // For the query count, 35 comes down to 20 and -4 goes up to 1, yet 0 passes unchanged. The
    // colour 16777216 is 0x1000000, one above the largest allowed value.
    const struct {
        const IntSetting* setting;
        const char* stored;
        int expected;
    } cases[] = {
        {&kShadeAlternateRows, "0", 0},
        {&kShadeAlternateRows, "7", 7}, // any non-zero flag is true
        {&kShowTV, "-1", -1},
        {&kShowTV, "yes", 0},           // not an integer: the default
        {&kShowPassword, "1.5", 1},     // not a whole integer: the default
        {&kShowPassword, " 0", 1},      // nothing around the number
        {&kQueryServerCount, "35", 20}, // clamped, as the worker count is
        {&kQueryServerCount, "-4", 1},
        {&kQueryServerCount, "0", 0},
        {&kQueryServerCount, "many", 20},
        {&kQueryServerCount, "99999999999", 20}, // beyond 32 bits: not an integer
        {&kCurrentGame, "6", 6},
        {&kCurrentGame, "7", 0}, // no such game: the default
        {&kCurrentGame, "-1", 0},
        {&kFavouritesColour, "255", 255},
        {&kFavouritesColour, "16777216", 0xFF0000}, // not a 0x00BBGGRR colour
        {&kFullColour, "-5", 0x0000FF},
        {&kWindowLeft, "-1200", -1200}, // a screen left of the first one
        {&kWindowWidth, "0", 600},
        {&kFilterTreeWidth, "-3", 200},
        {&kFilterTreeHeight, "120", 120},
        {&kFilterTreeHeight, "-1", 100},
    };
    for (const auto& c : cases) {
        // A new store for each case keeps one case's value from being read by another.
        MemorySettingsStore store;
        // Written as text so that values that are not numbers can be stored too.
        store.WriteString(c.setting->section, c.setting->name, c.stored);
        EXPECT_EQ(ReadSetting(store, *c.setting, 300), c.expected)
            << c.setting->name << " = " << c.stored;
    }

    MemorySettingsStore store;
    WriteFlag(store, kShowTV, true);
    WriteSetting(store, kQueryServerCount, 7);
    EXPECT_TRUE(ReadFlag(store, kShowTV));
    // Reads the raw entry, to show that a true flag is stored as 1 under its own section and name.
    EXPECT_EQ(store.GetInt("Settings\\Filters", "TV"), 1);
    EXPECT_EQ(ReadSetting(store, kQueryServerCount), 7);
    EXPECT_EQ(store.ReadString("Settings", "QueryServerCount", "none"), "7");
}

TEST(SettingsLayout, GameKeysAndParsing) {
    EXPECT_EQ(GameSettingsKey("Quake 3"), "Settings\\Games\\Quake 3");
    EXPECT_EQ(SettingsKey(SettingsKey(GameSettingsKey("Quake 3"), kColumnsKey), kWidthsKey),
              "Settings\\Games\\Quake 3\\Columns\\Widths");
    // Empty parts from leading, doubled and trailing separators are dropped, while a space inside
    // a name is kept.
    EXPECT_EQ(SplitSettingsKey("\\a\\\\b c\\"), (std::vector<std::string>{"a", "b c"}));
    // Spelled as a subtraction because 2147483648 does not fit an int, so it cannot be written as
    // one negated literal. This smallest value is accepted; one above the largest is refused
    // below.
    EXPECT_EQ(ParseSettingsInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseSettingsInt("+5"), 5);
    EXPECT_EQ(ParseSettingsInt("2147483648"), std::nullopt);
    EXPECT_EQ(ParseSettingsInt("+-5"), std::nullopt);
    EXPECT_EQ(ParseSettingsInt(""), std::nullopt);
    EXPECT_EQ(ParseSettingsInt("0x10"), std::nullopt);
}

TEST(MemorySettingsStore, KeysValuesAndDeletion) {
    MemorySettingsStore store;
    store.WriteString("A\\B", "x", "1");
    store.WriteInt("A\\B\\C", "y", 2);
    store.WriteInt("A", "z", 3);
    // Only direct children are listed, so C, one level further down, is absent.
    EXPECT_EQ(store.SubKeys("A"), std::vector<std::string>{"B"});
    EXPECT_EQ(store.ValueNames("A\\B"), std::vector<std::string>{"x"});
    EXPECT_TRUE(store.ValueNames("Missing").empty());
    // Deletes the key with everything below it: x and y go, and of three values only z is left.
    store.DeleteKey("A\\B");
    EXPECT_EQ(store.CountValues(), 1);
    EXPECT_EQ(store.ReadInt("A", "z", 0), 3);
    // Deleting a key that does not exist changes nothing.
    store.DeleteKey("Missing\\Key");
    EXPECT_EQ(store.CountValues(), 1);

    // One value goes; a sub-key of the same name stays.
    store.WriteString("G", "ExeName", "q3");
    store.WriteString("G\\ExeName", "68", "q3-68");
    // ExeName is both a value of G and a key below it, and only the value may go.
    store.RemoveValue("G", "ExeName");
    store.RemoveValue("G", "Missing");
    store.RemoveValue("Missing", "ExeName");
    EXPECT_EQ(store.GetString("G", "ExeName"), std::nullopt);
    EXPECT_EQ(store.GetString("G\\ExeName", "68"), "q3-68");
    // The two left are z from the first part and 68 under the sub-key.
    EXPECT_EQ(store.CountValues(), 2);
}

} // namespace
} // namespace tarnwick
