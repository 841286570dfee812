#pragma once

#include "core/settings/settings_store.h"

#include <array>
#include <climits>
#include <string>
#include <string_view>

namespace tarnwick {

// Every key and value the browser stores, with its type and default, in one place. A tree
// without values reads as exactly these defaults, because every read goes through them.
//
// All application-wide values are integers. Values of the wrong type read as their default;
// so do values outside their range (ranges below), except "QueryServerCount", which is clamped
// as the worker-count rule says (above 20 becomes 20, negative becomes 1, 0 stays 0).

// The registry path the values live under on Windows; elsewhere the store's file stands in.
inline constexpr std::string_view kSettingsOrganisation = "Corvane";
inline constexpr std::string_view kSettingsApplication = "Tarnwick";

inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::string_view kFiltersSection = "Settings\\Filters";
inline constexpr std::string_view kPositionsSection = "Positions";

enum class IntRule {
    Flag,        // any integer; non-zero is true
    Range,       // [min, max], else the default
    WorkerCount, // above max becomes max, negative becomes 1
};

struct IntSetting {
    std::string_view section;
    std::string_view name;
    int fallback;
    IntRule rule = IntRule::Flag;
    int min = INT_MIN;
    int max = INT_MAX;
    // Non-zero: the default is this many sixths of the main window's client height.
    int clientHeightSixths = 0;
};

inline constexpr int kMaxQueryServerCount = 20;
inline constexpr int kMaxColour = 0xFFFFFF; // 0x00BBGGRR

// "Settings"
inline constexpr IntSetting kQuake3Supported{kSettingsSection, "Quake3Supported", 1};
inline constexpr IntSetting kETQWSupported{kSettingsSection, "ETQWSupported", 1};
inline constexpr IntSetting kCurrentGame{kSettingsSection, "CurrentGame", 0, IntRule::Range, 0, 6};
inline constexpr IntSetting kUseICMPPing{kSettingsSection, "UseICMPPing", 0};
inline constexpr IntSetting kQueryServerCount{
    kSettingsSection, "QueryServerCount", 20, IntRule::WorkerCount, 0, kMaxQueryServerCount};
inline constexpr IntSetting kFirstTimeSetup{kSettingsSection, "FirstTimeSetup", 1};
inline constexpr IntSetting kMinimiseToSysTray{kSettingsSection, "MinimiseToSysTray", 0};
inline constexpr IntSetting kMinimiseOnConnect{kSettingsSection, "MinimiseOnConnect", 0};
inline constexpr IntSetting kMinimiseOnStartup{kSettingsSection, "MinimiseOnStartup", 0};
inline constexpr IntSetting kCloseOnConnect{kSettingsSection, "CloseOnConnect", 0};
inline constexpr IntSetting kFavouritesColour{
    kSettingsSection, "FavouritesColour", 0xFF0000, IntRule::Range, 0, kMaxColour};
inline constexpr IntSetting kFullColour{kSettingsSection, "FullColour", 0x0000FF, IntRule::Range, 0,
                                        kMaxColour};
inline constexpr IntSetting kShadeAlternateRows{kSettingsSection, "ShadeAlternateRows", 1};
// The refresh engine's mode: many queries in flight with paced sends and one resend (1), or at
// most "QueryServerCount" at once, each sent once (0).
inline constexpr IntSetting kFastRefresh{kSettingsSection, "FastRefresh", 1};
// Whether a refresh in the window shows each server as it answers, with the list usable (1), or
// behind the modal progress window until it ends (0).
inline constexpr IntSetting kLiveRefresh{kSettingsSection, "LiveRefresh", 1};
// Whether a refresh that finds a buddy on a server tells of it.
inline constexpr IntSetting kBuddyAlerts{kSettingsSection, "BuddyAlerts", 1};
// Seconds between the window's rounds of queries to the watched servers; 0 stops watching.
inline constexpr IntSetting kWatchInterval{
    kSettingsSection, "WatchInterval", 60, IntRule::Range, 0, 3600};
// How many ping samples a refresh takes of each server that answers (1: its reply alone).
inline constexpr IntSetting kPingSamples{kSettingsSection, "PingSamples", 3, IntRule::Range, 1, 10};

// "Settings\Filters": the show options.
inline constexpr IntSetting kShowPassword{kFiltersSection, "Password", 1};
inline constexpr IntSetting kShowPunkBuster{kFiltersSection, "PunkBuster", 1};
inline constexpr IntSetting kShowNoPunkBuster{kFiltersSection, "NoPunkBuster", 1};
inline constexpr IntSetting kShowEmpty{kFiltersSection, "Empty", 1};
inline constexpr IntSetting kShowFull{kFiltersSection, "Full", 1};
inline constexpr IntSetting kShowTV{kFiltersSection, "TV", 0};
inline constexpr IntSetting kShowBotsOnly{kFiltersSection, "BotsOnly", 1};

// "Positions": the main window. A window position may be negative (a screen left of the
// first one); sizes are at least 1 pixel, pane sizes at least 0. No screen shows more than
// kMaxScreenExtent pixels either way (window systems count them in 16 bits), so a value beyond
// it reads as the default; the window clamps sizes further to the screens it has.
inline constexpr int kMaxScreenExtent = 32767;
inline constexpr IntSetting kWindowLeft{kPositionsSection, "left",          30, IntRule::Range,
                                        -kMaxScreenExtent, kMaxScreenExtent};
inline constexpr IntSetting kWindowTop{kPositionsSection, "top",           30, IntRule::Range,
                                       -kMaxScreenExtent, kMaxScreenExtent};
inline constexpr IntSetting kWindowWidth{kPositionsSection, "width", 600,
                                         IntRule::Range,    1,       kMaxScreenExtent};
inline constexpr IntSetting kWindowHeight{kPositionsSection, "height", 400,
                                          IntRule::Range,    1,        kMaxScreenExtent};
inline constexpr IntSetting kIsMaximised{kPositionsSection, "IsMaximised", 1};
inline constexpr IntSetting kFilterTreeWidth{
    kPositionsSection, "FilterTreeWidth", 200, IntRule::Range, 0, kMaxScreenExtent};
inline constexpr IntSetting kFilterTreeHeight{
    kPositionsSection, "FilterTreeHeight", 0, IntRule::Range, 0, kMaxScreenExtent, 2};
// At first the filter tree, the server information and the players each take a third.
inline constexpr IntSetting kServerInfoHeight{
    kPositionsSection, "ServerInfoHeight", 0, IntRule::Range, 0, kMaxScreenExtent, 2};

// Every application-wide value, in the order above.
inline constexpr std::array<const IntSetting*, 33> kApplicationSettings{{
    &kQuake3Supported,    &kETQWSupported,  &kCurrentGame,       &kUseICMPPing,
    &kQueryServerCount,   &kFirstTimeSetup, &kMinimiseToSysTray, &kMinimiseOnConnect,
    &kMinimiseOnStartup,  &kCloseOnConnect, &kFavouritesColour,  &kFullColour,
    &kShadeAlternateRows, &kFastRefresh,    &kLiveRefresh,       &kBuddyAlerts,
    &kWatchInterval,      &kPingSamples,    &kShowPassword,      &kShowPunkBuster,
    &kShowNoPunkBuster,   &kShowEmpty,      &kShowFull,          &kShowTV,
    &kShowBotsOnly,       &kWindowLeft,     &kWindowTop,         &kWindowWidth,
    &kWindowHeight,       &kIsMaximised,    &kFilterTreeWidth,   &kFilterTreeHeight,
    &kServerInfoHeight,
}};

// The default of a value; clientHeight matters only for the two pane heights.
int DefaultOf(const IntSetting& setting, int clientHeight = 0);
// The stored value under the setting's rule, or its default.
int ReadSetting(const SettingsStore& store, const IntSetting& setting, int clientHeight = 0);
bool ReadFlag(const SettingsStore& store, const IntSetting& setting);
void WriteSetting(SettingsStore& store, const IntSetting& setting, int value);
void WriteFlag(SettingsStore& store, const IntSetting& setting, bool value);

// A stored integer in [min, max], else the fallback (absent, wrong type or out of range).
int ReadIntInRange(const SettingsStore& store, std::string_view key, std::string_view name,
                   int fallback, int min = INT_MIN, int max = INT_MAX);
// A stored flag: any non-zero integer is true; absent or wrong type gives the fallback.
bool ReadBool(const SettingsStore& store, std::string_view key, std::string_view name,
              bool fallback);

// Per game, below "Settings\Games\%s" (%s the game's name). Where a game value is absent,
// of the wrong type or out of range, the game keeps the value it holds (its default).
inline constexpr std::string_view kGamesKey = "Settings\\Games";
std::string GameSettingsKey(std::string_view gameName);

inline constexpr std::string_view kIsInstalledValue = "IsInstalled";
inline constexpr std::string_view kProtocolFilterValue = "ProtocolFilter";
inline constexpr std::string_view kFavouritesFilterValue = "FavouritesFilter";
inline constexpr std::string_view kCurrentFilterPosValue = "CurrentFilterPos";
inline constexpr std::string_view kForceNoSMPValue = "ForceNoSMP";
// The "<default>" installation, and the sub-keys with one value per protocol version.
inline constexpr std::string_view kExeNameValue = "ExeName";
inline constexpr std::string_view kInstallDirValue = "InstallDir";
inline constexpr std::string_view kAdditionalParamsValue = "AdditionalParams";
// The master server, read when the games are created; written only when the person sets one
// (Configure Games, tarnwick-cli config), and removed again when they go back to the built-in
// one, so a changed built-in default reaches every user who did not set one.
inline constexpr std::string_view kMasterHostValue = "MasterHost"; // string
inline constexpr std::string_view kMasterPortValue = "MasterPort"; // integer 1 to 65535
inline constexpr std::string_view kMasterURLValue = "MasterURL";   // string, ETQW only
// Quake 3, Enemy Territory and Warsow: whether the master is also asked for IPv6 servers
// ("getserversExt"); a flag, default 1.
inline constexpr std::string_view kMasterIPv6Value = "MasterIPv6";

// "Settings\Games\%s\Columns" and below it "Hidden", "Widths", "Order" (one value per
// column, named by the column's key).
inline constexpr std::string_view kColumnsKey = "Columns";
inline constexpr std::string_view kSortColumnValue = "SortColumn";   // at least 0
inline constexpr std::string_view kReverseSortValue = "ReverseSort"; // flag
inline constexpr std::string_view kHiddenKey = "Hidden";             // flags
inline constexpr std::string_view kWidthsKey = "Widths";             // at least 0
inline constexpr std::string_view kOrderKey = "Order";               // at least -1

// "Settings\Games\%s\Filter": "Depth" and the level keys "0", "1", ...
inline constexpr std::string_view kFilterKey = "Filter";
inline constexpr std::string_view kDepthValue = "Depth";
// A deeper stored tree reads as the default levels (no server has this many keys to nest).
inline constexpr int kMaxFilterDepth = 64;

} // namespace tarnwick
