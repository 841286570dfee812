/*
 * Checks the fixed data of each game, which games are created and in what order, where their
 * masters are asked, and how an installed program is found. The table tests compare names, keys
 * and column lists with expected rows. The master tests start their own UDP and HTTP servers and
 * enter those addresses through an in-memory settings store or directly on the master, so that
 * requests can be counted. The detection test builds a search path from temporary directories
 * holding small script files, instead of using the machine's own path.
 */
#include "core/games/create_games.h"
#include "core/games/game_definition.h"
#include "core/games/game_tables.h"
#include "core/games/install_detection.h"
#include "core/settings/memory_settings_store.h"
#include "lab/http_list_server.h"
#include "tests/support/udp_peer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

using Texts = std::vector<std::string>;

TEST(GameDefinition, PerGameConstants) {
    const struct {
        GameId id;
        const char* name;
        Texts playerColumns;
        Texts filterLevels;
        int sortColumn;
        bool forceNoSMP;
        const char* passwordKey;
        const char* maxPlayersKey;
        const char* modKey;
        const char* connectToken;
        const char* windowsExe;
        const char* windowsDir;
    } rows[] = {
        {GAME_QUAKE4,
         "Quake 4",
         {"Name", "Clan", "Ping"},
         {"fs_game", "gamename", "si_gametype", "si_map"},
         7,
         false,
         "si_usepass",
         "si_maxplayers",
         "fs_game",
         "+connect",
         "quake4.exe",
         "C:\\Program Files\\id Software\\Quake 4\\"},
        {GAME_DOOM3,
         "Doom 3",
         {"Name", "Ping"},
         {"fs_game", "gamename", "si_gametype", "si_map"},
         7,
         false,
         "si_usepass",
         "si_maxplayers",
         "fs_game",
         "+connect",
         "doom3.exe",
         "C:\\Program Files\\Doom 3\\"},
        {GAME_PREY,
         "Prey",
         {"Name", "Ping"},
         {"fs_game", "gamename", "si_gametype", "si_map"},
         7,
         false,
         "si_usepass",
         "si_maxplayers",
         "fs_game",
         "+connect",
         "prey.exe",
         "C:\\Program Files\\Human Head\\Prey\\"},
        {GAME_QUAKE3,
         "Quake 3",
         {"Name", "Score", "Ping"},
         {"gamename", "g_gametype", "mapname"},
         8,
         true,
         "g_needpass",
         "sv_maxclients",
         "gamename",
         "+connect",
         "quake3.exe",
         "C:\\Program Files\\id Software\\Quake III Arena\\"},
        {GAME_ETQW,
         "ETQW",
         {"Name", "Clan", "Ping", "Bot"},
         {"ranked", "fs_game", "si_rules", "si_map"},
         7,
         false,
         "si_needpass",
         "si_maxplayers",
         "fs_game",
         "+set net_autoConnectServer",
         "etqw.exe",
         "C:\\Program Files\\id Software\\Enemy Territory - QUAKE Wars\\"},
        {GAME_ET,
         "Enemy Territory",
         {"Name", "Ping"},
         {"gamename", "g_gametype", "mapname"},
         8,
         false,
         "g_needpass",
         "sv_maxclients",
         "gamename",
         "+connect",
         "et.exe",
         "C:\\Program Files\\id Software\\Wolfenstein - Enemy Territory\\"},
        {GAME_WARSOW,
         "Warsow",
         {"Name", "Score", "Ping"},
         {"g_gametype", "mapname"},
         7,
         false,
         "g_needpass",
         "sv_maxclients",
         "fs_game",
         "+connect",
         "warsow_x86.exe",
         "C:\\Program Files\\Warsow"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The empty third argument is the search path for installed programs, so the constants are
        // checked without looking at this machine's directories.
        const GameDefinition game(row.id, nullptr, "");
        EXPECT_EQ(game.GetName(), row.name);
        EXPECT_EQ(game.GetGameId(), row.id);
        EXPECT_EQ(game.GetPlayerColumns(), row.playerColumns);
        EXPECT_EQ(game.GetFilterLevels(), row.filterLevels);
        EXPECT_EQ(game.GetSortColumn(), row.sortColumn);
        EXPECT_EQ(game.IsForceNoSMP(), row.forceNoSMP);
        EXPECT_EQ(game.GetPasswordKey(), row.passwordKey);
        EXPECT_EQ(game.GetMaxPlayersKey(), row.maxPlayersKey);
        EXPECT_EQ(game.GetPunkBusterKey(), "sv_punkbuster");
        EXPECT_EQ(game.GetModKey(), row.modKey);
        EXPECT_EQ(game.GetConnectToken(), row.connectToken);
        // The name key is the key of the "Name" column.
        const auto nameColumn =
            std::find_if(game.GetColumns().begin(), game.GetColumns().end(),
                         [](const ColumnDefinition& column) { return column.title == "Name"; });
        // This has to be an assertion because the next check dereferences the iterator. A failure
        // here ends the whole test, so the rows after it are not checked.
        ASSERT_NE(nameColumn, game.GetColumns().end());
        EXPECT_EQ(game.GetNameKey(), nameColumn->key);
        EXPECT_EQ(TraitsOf(row.id).windowsExecutable, row.windowsExe);
        EXPECT_EQ(TraitsOf(row.id).windowsDirectory, row.windowsDir);
        EXPECT_FALSE(game.IsReverseSort());
        EXPECT_EQ(game.GetProtocolFilter(), "");
        EXPECT_EQ(game.GetFavouritesFilter(), "");
        // The game's name alone is the position of the filter tree's root, so a new game starts
        // with no filter condition.
        EXPECT_EQ(game.GetCurrentFilterPos(), row.name);

        // The default sort column is the shown "Ping" column; every order starts at -1.
        int shown = 0;
        // Stays -1 if the game has no "ping" column, which no expected sort column equals, so a
        // missing column fails the comparison below.
        int pingIndex = -1;
        for (const ColumnDefinition& column : game.GetColumns()) {
            EXPECT_EQ(column.order, -1) << column.key;
            if (column.key == "ping") {
                pingIndex = shown;
            }
            // The sort column counts shown columns only, from zero, and a hidden one does not
            // advance the count. Warsow's Ping has nine columns before it, but its sort column is
            // 7, so two of those nine have to be hidden.
            shown += column.hidden ? 0 : 1;
        }
        EXPECT_EQ(pingIndex, row.sortColumn);
    }
}

// Joins title and key into one text per column, such as "Ping=ping", so that a single comparison
// covers the titles, the keys, their pairing and the order, and a failure prints readable lists.
Texts Titles(GameId id) {
    Texts titles;
    for (const ColumnDefinition& column : DefaultColumns(id)) {
        titles.push_back(column.title + "=" + column.key);
    }
    return titles;
}

TEST(GameDefinition, ColumnSetsPerGame) {
    EXPECT_EQ(Titles(GAME_QUAKE4),
              (Texts{"Nationality=nationality", "Passworded=si_usepass", "Punkbuster=sv_punkbuster",
                     "Server IP=server", "Gametype=si_gametype", "Name=si_name", "Map=si_map",
                     "Mod=fs_game", "Players=players", "Ping=ping", "BuyMode=si_isbuyingenabled",
                     "Mode=si_mode", "Spectators=si_spectators", "SSD=net_serversnapshotdelay",
                     "FPS=si_fps", "Version=si_version", "Modes=si_modes",
                     "Allow Voting=si_allowvoting", "Loss=loss"}));
    // Kept in a variable because Doom 3 and Prey must have the same columns: a column added to
    // only one of them fails here.
    const Texts doom3 = {"Nationality=nationality",
                         "Passworded=si_usepass",
                         "Punkbuster=sv_punkbuster",
                         "Server IP=server",
                         "Gametype=si_gametype",
                         "Name=si_name",
                         "Map=si_map",
                         "Mod=fs_game",
                         "Players=players",
                         "Ping=ping",
                         "Spectators=si_spectators",
                         "Version=si_version",
                         "Allow Voting=si_allowvoting",
                         "Loss=loss"};
    EXPECT_EQ(Titles(GAME_DOOM3), doom3);
    EXPECT_EQ(Titles(GAME_PREY), doom3);
    EXPECT_EQ(
        Titles(GAME_ETQW),
        (Texts{"Nationality=nationality", "Passworded=si_needpass", "Punkbuster=sv_punkbuster",
               "Server IP=server", "Rules=si_rules", "Name=si_name", "Map=si_map", "Mod=fs_game",
               "Players=players", "Ping=ping", "Spectators=si_spectators", "Version=si_version",
               "Allow Voting=si_allowvoting", "Bots Enabled=bot_enable", "Loss=loss"}));
    EXPECT_EQ(
        Titles(GAME_QUAKE3),
        (Texts{"Nationality=nationality", "Passworded=g_needpass", "Punkbuster=sv_punkbuster",
               "Server IP=server", "Gametype=g_gametype", "Name=sv_hostname", "Map=mapname",
               "Game Name=gamename", "Players=players", "Ping=ping", "Gameplay=server_gameplay",
               "Max Rate=sv_maxrate", "Min Ping=sv_minping", "Max Ping=sv_maxping",
               "Server FPS=sv_fps", "Mode=mode_current", "Loss=loss"}));
    EXPECT_EQ(Titles(GAME_ET),
              (Texts{"Nationality=nationality", "Passworded=g_needpass", "Punkbuster=sv_punkbuster",
                     "Server IP=server", "Gametype=g_gametype", "Name=sv_hostname", "Map=mapname",
                     "Game Name=gamename", "Players=players", "Ping=ping", "Max Rate=sv_maxrate",
                     "Min Ping=sv_minping", "Max Ping=sv_maxping", "Allow Anon=sv_allowanonymous",
                     "Flood Protection=sv_floodprotect", "Loss=loss"}));
    EXPECT_EQ(Titles(GAME_WARSOW),
              (Texts{"Nationality=nationality", "Passworded=g_needpass", "Server IP=server",
                     "Gametype=g_gametype", "Name=sv_hostname", "Map=mapname", "Mod=fs_game",
                     "Game Name=gamename", "Players=players", "Ping=ping", "Instagib=g_instagib",
                     "Antilag=g_antilag", "Loss=loss"}));
}

TEST(GameDefinition, ColumnRowsSpotChecked) {
    // The title lists above do not cover the flags and widths, so selected columns are compared
    // here as whole definitions. The same key can differ between games: "fs_game" is the shown or
    // hidden "Mod" column depending on the game, which is why each row names its game.
    const struct {
        GameId id;
        ColumnDefinition column;
    } rows[] = {
        {GAME_QUAKE4, {"nationality", "Nationality", false, false, -1, 22}},
        {GAME_WARSOW, {"loss", "Loss", true, true, -1, 50}},
        {GAME_ETQW, {"si_needpass", "Passworded", true, true, -1, 50}},
        {GAME_DOOM3, {"server", "Server IP", false, false, -1, 80}},
        {GAME_PREY, {"si_name", "Name", false, false, -1, 150}},
        {GAME_QUAKE4, {"si_map", "Map", false, false, -1, 100}},
        {GAME_QUAKE4, {"si_isbuyingenabled", "BuyMode", true, true, -1, 50}},
        {GAME_QUAKE4, {"si_mode", "Mode", false, false, -1, 50}},
        {GAME_QUAKE4, {"net_serversnapshotdelay", "SSD", true, false, -1, 50}},
        {GAME_QUAKE4, {"si_modes", "Modes", false, true, -1, 50}},
        {GAME_ETQW, {"si_version", "Version", false, true, -1, 50}},
        {GAME_ETQW, {"bot_enable", "Bots Enabled", true, true, -1, 50}},
        {GAME_QUAKE3, {"g_needpass", "Passworded", false, false, -1, 22}},
        {GAME_QUAKE3, {"sv_punkbuster", "Punkbuster", true, true, -1, 50}},
        {GAME_QUAKE3, {"sv_minping", "Min Ping", true, false, -1, 50}},
        {GAME_QUAKE3, {"mode_current", "Mode", false, true, -1, 50}},
        {GAME_ET, {"sv_floodprotect", "Flood Protection", true, true, -1, 50}},
        {GAME_WARSOW, {"fs_game", "Mod", false, true, -1, 50}},
        {GAME_WARSOW, {"gamename", "Game Name", false, true, -1, 50}},
        {GAME_WARSOW, {"players", "Players", true, false, -1, 50}},
        {GAME_WARSOW, {"g_antilag", "Antilag", true, true, -1, 50}},
    };
    for (const auto& row : rows) {
        // Without this flag a key that is missing from the game's columns would match nothing in
        // the loop, and the row would pass unchecked.
        bool found = false;
        for (const ColumnDefinition& column : DefaultColumns(row.id)) {
            if (column.key == row.column.key) {
                EXPECT_EQ(column, row.column)
                    << GameInfoOf(row.id).displayName << " " << row.column.key;
                found = true;
            }
        }
        EXPECT_TRUE(found) << row.column.key;
    }
}

// The first argument governs Quake 3 and Enemy Territory together, the second ETQW alone. With
// both off, four of the seven games remain. The remaining games keep their relative order, so a
// game's index depends on the flags: ETQW is at 5 with both on and at 3 without the first.
TEST(GameDefinition, CreationOrderFollowsTheSupportFlags) {
    EXPECT_EQ(GameCreationOrder(true, true),
              (std::vector<GameId>{GAME_QUAKE4, GAME_DOOM3, GAME_PREY, GAME_QUAKE3, GAME_ET,
                                   GAME_ETQW, GAME_WARSOW}));
    EXPECT_EQ(GameCreationOrder(false, true),
              (std::vector<GameId>{GAME_QUAKE4, GAME_DOOM3, GAME_PREY, GAME_ETQW, GAME_WARSOW}));
    EXPECT_EQ(GameCreationOrder(false, false),
              (std::vector<GameId>{GAME_QUAKE4, GAME_DOOM3, GAME_PREY, GAME_WARSOW}));

    MemorySettingsStore store;
    // Turning ETQW off leaves six games. It would have stood at index 5, so Quake 3 and Enemy
    // Territory keep indexes 3 and 4, which are checked below.
    store.WriteInt("Settings", "ETQWSupported", 0);
    store.WriteInt("Settings", "Quake3Supported", 2); // non-zero: supported
    std::vector<std::unique_ptr<GameDefinition>> games = CreateGames(store, nullptr, nullptr, "");
    // Asserted, not expected, because the next lines index into the vector.
    ASSERT_EQ(games.size(), 6u);
    EXPECT_EQ(games[3]->GetName(), "Quake 3");
    EXPECT_EQ(games[4]->GetName(), "Enemy Territory");
    for (const auto& game : games) {
        ASSERT_NE(game->GetMasterServer(), nullptr);
    }
}

// A Quake 3 master's reply listing 10.0.0.7:27960.
std::string OneServerMasterReply() {
    // The lengths are given because the reply contains zero bytes; without them the first text
    // would end right after \x0A. The 29 bytes are 4 of \xFF, 18 of the word, a backslash, 4 of
    // address and 2 of port. The port has its high byte first: 0x6D * 256 + 0x38 = 27960. In the
    // second text the eighth byte is the literal's own terminator.
    return std::string("\xFF\xFF\xFF\xFFgetserversResponse\\\x0A\x00\x00\x07\x6D\x38", 29) +
           std::string("\\EOF\0\0\0", 8);
}

// A master endpoint in the settings is where the game's master is asked; an empty or
// out-of-range setting counts as none, giving what a store without settings gives.
TEST(GameDefinition, MasterEndpointsAreSettings) {
    // Both servers are started before the store is filled, since their port and URL are known only
    // then. The UDP handler gives the same reply whatever it is asked.
    test::UdpPeer quake3Master([](const std::string&) { return OneServerMasterReply(); });
    lab::HttpListServer etqwList("10.0.0.8:27733\n");
    MemorySettingsStore store;
    store.WriteString("Settings\\Games\\Quake 3", "MasterHost", "127.0.0.1");
    store.WriteInt("Settings\\Games\\Quake 3", "MasterPort", quake3Master.Port());
    store.WriteString("Settings\\Games\\Doom 3", "MasterHost", ""); // empty: the default
    store.WriteInt("Settings\\Games\\Doom 3", "MasterPort", 70000); // out of range: the default
    store.WriteString("Settings\\Games\\ETQW", "MasterURL", etqwList.ListUrl());

    // A store with no values at all, from which each game gets its built-in endpoint to compare
    // with.
    const MemorySettingsStore none;
    for (const auto& game : CreateGames(store, nullptr, nullptr, "")) {
        MasterServer& master = *game->GetMasterServer();
        const auto unset = CreateGame(game->GetGameId(), none, nullptr, nullptr, "");
        switch (game->GetGameId()) {
        case GAME_QUAKE3:
            EXPECT_TRUE(master.QueryMaster(0));
            // The plain request and the one for IPv6 servers.
            EXPECT_EQ(quake3Master.Requests(), 2);
            // Both requests can be answered with the same address, yet the server has to be listed
            // only once. The assertion protects the index in the next line.
            ASSERT_EQ(master.NewServers().size(), 1u);
            EXPECT_EQ(master.NewServers()[0]->GetAddressKey(), "10.0.0.7:27960");
            break;
        case GAME_ETQW:
            EXPECT_TRUE(master.QueryMaster(0));
            EXPECT_EQ(etqwList.Requests(), 1);
            EXPECT_EQ(master.NewServers().size(), 1u);
            break;
        default:
            // These games are compared but not queried, so no request goes to their built-in
            // masters. Doom 3 is the telling case: its empty host and its port 70000, above the
            // limit of 65535, must both give way to the defaults.
            EXPECT_EQ(master.GetHost(), unset->GetMasterServer()->GetHost()) << game->GetName();
            EXPECT_EQ(master.GetPort(), unset->GetMasterServer()->GetPort()) << game->GetName();
            // Only Quake 3 was given this host, so finding it on another game would mean that the
            // settings of one game reach the next.
            EXPECT_NE(master.GetHost(), "127.0.0.1") << game->GetName();
            break;
        }
    }
}

// A master set in the window is stored under the same values, and asked from then on; going
// back to the built-in one removes the values again.
TEST(GameDefinition, AMasterEndpointSetLaterIsStoredAndAsked) {
    test::UdpPeer quake3Master([](const std::string&) { return OneServerMasterReply(); });
    lab::HttpListServer etqwList("10.0.0.8:27733\n");
    MemorySettingsStore store;
    const auto quake3 = CreateGame(GAME_QUAKE3, store, nullptr, nullptr, "");
    const auto etqw = CreateGame(GAME_ETQW, store, nullptr, nullptr, "");
    // The members are host, port and URL. The Quake 3 master is reached by host and port and the
    // ETQW list by URL, so each endpoint leaves the other part empty.
    const MasterEndpoint quake3At{"127.0.0.1", quake3Master.Port(), {}};
    const MasterEndpoint etqwAt{{}, 0, etqwList.ListUrl()};

    // Setting an endpoint and storing it are separate steps. The queries below run before anything
    // is written to the store, so they show that a master already created uses the new endpoint at
    // once.
    quake3->GetMasterServer()->SetEndpoint(quake3At);
    etqw->GetMasterServer()->SetEndpoint(etqwAt);
    EXPECT_TRUE(quake3->GetMasterServer()->QueryMaster(0));
    EXPECT_EQ(quake3Master.Requests(), 2);
    EXPECT_TRUE(etqw->GetMasterServer()->QueryMaster(0));
    EXPECT_EQ(etqwList.Requests(), 1);
    EXPECT_EQ(etqw->GetMasterServer()->GetEndpoint().url, etqwList.ListUrl());

    WriteMasterEndpoint(store, GAME_QUAKE3, quake3At);
    WriteMasterEndpoint(store, GAME_ETQW, etqwAt);
    // The values are first read by their literal section and names, then through
    // ReadMasterEndpoint. The reader alone would not notice a name changed in both reader and
    // writer, which would lose the settings that users already have.
    EXPECT_EQ(store.GetString("Settings\\Games\\Quake 3", "MasterHost"), "127.0.0.1");
    EXPECT_EQ(store.GetInt("Settings\\Games\\Quake 3", "MasterPort"), quake3Master.Port());
    EXPECT_EQ(ReadMasterEndpoint(store, GAME_QUAKE3).port, quake3Master.Port());
    EXPECT_EQ(ReadMasterEndpoint(store, GAME_ETQW).url, etqwList.ListUrl());

    // Only what differs from the built-in master is kept.
    MasterEndpoint otherHost = DefaultMasterEndpoint(GAME_QUAKE3);
    otherHost.host = "master.example.org";
    WriteMasterEndpoint(store, GAME_QUAKE3, otherHost);
    EXPECT_EQ(store.GetString("Settings\\Games\\Quake 3", "MasterHost"), "master.example.org");
    // The earlier write stored the local port here. The new endpoint has the default port, so
    // writing it must remove the old value and not merely skip it; a leftover would join the new
    // host to the wrong port.
    EXPECT_EQ(store.GetInt("Settings\\Games\\Quake 3", "MasterPort"), std::nullopt);
    WriteMasterEndpoint(store, GAME_QUAKE3, DefaultMasterEndpoint(GAME_QUAKE3));
    WriteMasterEndpoint(store, GAME_ETQW, DefaultMasterEndpoint(GAME_ETQW));
    // Counts the whole store, so a host, port or URL left behind for either game fails, as would
    // an empty text written in place of a removal.
    EXPECT_EQ(store.CountValues(), 0);
}

// Owns a new directory under the system's temporary path for as long as the object lives. The
// destructor removes it with all its content, also when an assertion leaves the test early.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwick-games-XXXXXX").string();
        // mkdtemp replaces the six X characters in place with a unique ending, so it needs the
        // writable buffer of the string and not a literal.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, mode_t mode) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before its mode is changed.
    std::ofstream(path) << "#!/bin/sh\n";
    // Set explicitly because a newly created file gets no execute permission and its mode also
    // depends on the process's umask.
    chmod(path.c_str(), mode);
}

TEST(GameDefinition, InstalledOnlyWhenTheExecutableIsOnTheSearchPath) {
    TempDir dir;
    const std::filesystem::path bin1 = dir.path() / "bin1";
    const std::filesystem::path bin2 = dir.path() / "bin2";
    WriteFile(bin1 / "quake3", 0755);
    WriteFile(bin2 / "ioquake3", 0755);
    WriteFile(bin1 / "etl", 0644);                    // not executable
    std::filesystem::create_directories(bin1 / "et"); // a folder, not a program
    // Besides the two real directories, the path has a relative entry, an empty one between the
    // two colons, and a slash at the end of the last. The directory expected below is bin2 without
    // that slash.
    const std::string path = "relative:" + bin1.string() + "::" + bin2.string() + "/";

    // The preferred name wins over an earlier directory.
    DetectedInstallation quake3 = DetectInstallation(GAME_QUAKE3, path);
    EXPECT_TRUE(quake3.installed);
    EXPECT_EQ(quake3.installation.executable, "ioquake3");
    EXPECT_EQ(quake3.installation.directory, bin2.string());

    // Neither candidate counts: "etl" lacks execute permission and "et" is a folder. The result
    // still names "etl", so a game that is not installed has an executable to offer.
    DetectedInstallation et = DetectInstallation(GAME_ET, path);
    EXPECT_FALSE(et.installed);
    EXPECT_EQ(et.installation.executable, "etl");

    const GameDefinition doom3(GAME_DOOM3, nullptr, "");
    EXPECT_FALSE(doom3.IsInstalled());
    // With an empty search path nothing is found, and the installation falls back to a built-in
    // executable and directory. Having these texts therefore does not mean that the game is
    // installed; IsInstalled has to be asked.
    const Installation fallback = doom3.GetInstallations().For("");
    EXPECT_EQ(fallback.executable, "dhewm3");
    EXPECT_EQ(fallback.directory, "/usr/games");
    EXPECT_EQ(fallback.parameters, "");

    const GameDefinition game(GAME_QUAKE3, nullptr, path);
    EXPECT_TRUE(game.IsInstalled());
    // The constructor runs the detection on the path it is given and puts the result under
    // "<default>", so this is the same "ioquake3" that DetectInstallation found above.
    EXPECT_EQ(game.GetInstallations().executables.Get("<default>", ""), "ioquake3");
}

} // namespace
} // namespace tarnwick
