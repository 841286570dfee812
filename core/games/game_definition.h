#pragma once

#include "core/base/game_id.h"
#include "core/games/column_definition.h"
#include "core/games/installations.h"
#include "core/masters/master_server.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameServer;
class MessageSink;

// Everything that differs from game to game: names, installations, the master that lists the
// game's servers, the columns of the lists and the filter tree's levels. Constructed with the
// game's defaults; LoadGameSettings then applies what the user stored.
class GameDefinition {
public:
    // Fills every field with the game's defaults and detects the installation on the search
    // path (a PATH-like text). master may be null for a game without one.
    GameDefinition(GameId id, std::unique_ptr<MasterServer> master, std::string_view searchPath);
    GameDefinition(GameId id, std::unique_ptr<MasterServer> master);

    GameDefinition(const GameDefinition&) = delete;
    GameDefinition& operator=(const GameDefinition&) = delete;
    GameDefinition(GameDefinition&&) = default;
    GameDefinition& operator=(GameDefinition&&) = default;

    const std::string& GetName() const { return name_; }
    GameId GetGameId() const { return id_; }

    bool IsInstalled() const { return installed_; }
    void SetInstalled(bool installed) { installed_ = installed; }
    bool IsForceNoSMP() const { return forceNoSMP_; }
    void SetForceNoSMP(bool forceNoSMP) { forceNoSMP_ = forceNoSMP; }

    const Installations& GetInstallations() const { return installations_; }
    Installations& GetInstallations() { return installations_; }
    void SetInstallations(Installations installations) {
        installations_ = std::move(installations);
    }

    MasterServer* GetMasterServer() const { return master_.get(); }

    const std::vector<std::string>& GetFilterLevels() const { return filterLevels_; }
    std::vector<std::string>& GetFilterLevels() { return filterLevels_; }
    // Replaces the filter levels by the game's defaults.
    void SetDefaultFilterLevels();

    const std::vector<ColumnDefinition>& GetColumns() const { return columns_; }
    std::vector<ColumnDefinition>& GetColumns() { return columns_; }
    // Titles of the player list's columns, looked up in each player's map.
    const std::vector<std::string>& GetPlayerColumns() const;

    int GetSortColumn() const { return sortColumn_; }
    void SetSortColumn(int column) { sortColumn_ = column; }
    bool IsReverseSort() const { return reverseSort_; }
    void SetReverseSort(bool reverse) { reverseSort_ = reverse; }

    const std::string& GetProtocolFilter() const { return protocolFilter_; }
    void SetProtocolFilter(std::string filter) { protocolFilter_ = std::move(filter); }
    const std::string& GetFavouritesFilter() const { return favouritesFilter_; }
    void SetFavouritesFilter(std::string filter) { favouritesFilter_ = std::move(filter); }
    const std::string& GetCurrentFilterPos() const { return currentFilterPos_; }
    void SetCurrentFilterPos(std::string position) { currentFilterPos_ = std::move(position); }

    // The server setting that holds the server's name ("sv_hostname", "si_name").
    std::string_view GetNameKey() const;
    // The server setting that holds the map ("mapname", "si_map").
    std::string_view GetMapKey() const;
    std::string_view GetPasswordKey() const;
    std::string_view GetMaxPlayersKey() const;
    std::string_view GetPunkBusterKey() const;
    // The server setting that names the mod to start at launch.
    std::string_view GetModKey() const;
    // The command-line words that join a server ("+connect").
    std::string_view GetConnectToken() const;

    // Starts the game joined to the server. False, with a message to the sink, when the server
    // text cannot be passed safely or the program cannot be started.
    bool Launch(const GameServer& server, MessageSink& messages) const;

private:
    std::string name_;
    GameId id_;
    bool installed_ = false;
    bool forceNoSMP_ = false;
    Installations installations_;
    std::unique_ptr<MasterServer> master_;
    std::vector<std::string> filterLevels_;
    std::vector<ColumnDefinition> columns_;
    int sortColumn_ = 0;
    bool reverseSort_ = false;
    std::string protocolFilter_;
    std::string favouritesFilter_;
    std::string currentFilterPos_;
};

} // namespace tarnwick
