/*
 * Holds the games, their server lists, the current game and the filtered list the views show, and
 * moves them between memory, list files and stored settings. A run starts with either
 * OnNewDocument, which loads the games and then picks a current one, or OpenSingleGame, which
 * loads just one. While it runs, SetCurrentGame saves the list being left, and ApplyFilter
 * rebuilds visible_ from the current game. List files and document settings are written in
 * OnCloseFrame, game settings in the destructor. Views learn of changes through UpdateAllViews.
 */
#include "core/document/server_browser_doc.h"

#include "core/country/country_lookup.h"
#include "core/document/live_master_contact.h"
#include "core/document/live_refresh.h"
#include "core/document/server_filter.h"
#include "core/games/create_games.h"
#include "core/games/game_settings.h"
#include "core/history/history_file.h"
#include "core/listfile/list_file.h"
#include "core/masters/create_master.h"
#include "core/players/buddy_list.h"
#include "core/settings/settings_layout.h"

#include <algorithm>

namespace tarnwick {

// Adds the closing full stop itself, so the reason should come without one. Callers may append
// more text, as SaveLeftGame does.
std::string SaveFailureMessage(const ListSaveFailure& failure) {
    return "Tarnwick could not save the server list of " + failure.game + " to " +
           failure.file.string() + ": " + failure.reason + ".";
}

CServerBrowserDoc::CServerBrowserDoc(const DocumentServices& services)
    : settings_(services.settings), countries_(services.countries), host_(services.host),
      dataFolder_(services.dataFolder), passwords_(services.passwords), pinger_(services.pinger),
      searchPath_(services.searchPath), countryTable_(services.countryTable),
      countryTable6_(services.countryTable6), fetchLimits_(services.fetchLimits),
      messages_(services.host, "", MessageKind::Error),
      parseErrors_(services.host, std::string(kParseErrorTitle), MessageKind::Error),
      pings_(dataFolder_, messages_), treeFollower_(*this) {
    for (GameId id :
         GameCreationOrder(services.start.quake3Supported, services.start.etqwSupported)) {
        std::optional<MasterEndpoint> endpoint;
        // An endpoint handed in by the services takes the place of the stored one. The loop does
        // not stop at a match, so if a game is given twice the last entry counts.
        for (const auto& [game, given] : services.masterEndpoints) {
            if (game == id) {
                endpoint = given;
            }
        }
        if (!endpoint) {
            endpoint = ReadMasterEndpoint(settings_, id);
        }
        games_.push_back(std::make_unique<GameDefinition>(
            id, CreateStoredMaster(id, settings_, &countries_, &messages_, *endpoint),
            searchPath_));
    }
    // Both vectors run parallel to games_, through IndexOf, so they are sized once the games
    // exist, and games_ must not be reordered or resized without them.
    settingsRead_.assign(games_.size(), false);
    unsaved_.assign(games_.size(), false);
    // First in the list, so the follower is told of a change before the views added later.
    // RemoveView refuses to take it out.
    views_.push_back(&treeFollower_);
}

CServerBrowserDoc::~CServerBrowserDoc() {
    // After OpenSingleGame nothing is stored here, so such a run leaves the stored game settings
    // as they were.
    if (terminalRun_) {
        return;
    }
    StoreFilterPosition();
    bool wrote = false;
    for (std::size_t i = 0; i < games_.size(); ++i) {
        // A game whose settings were never read would overwrite the stored ones with defaults.
        if (settingsRead_[i]) {
            SaveGameSettings(*games_[i], settings_);
            wrote = true;
        }
    }
    if (wrote) {
        settings_.Sync();
    }
}

// Both ways of starting call this before LoadGame, so the country tables are in place by the time
// lists are read. An empty table setting skips that load.
void CServerBrowserDoc::ReadDocumentSettings() {
    query_ = ReadQuerySettings(settings_);
    firstTimeSetup_ = ReadFlag(settings_, kFirstTimeSetup);
    show_ = ReadShowFlags(settings_, show_);
    if (!countryTable_.empty()) {
        countries_.LoadCountryTable(countryTable_);
    }
    if (!countryTable6_.empty()) {
        countries_.LoadIPv6CountryTable(countryTable6_);
    }
}

// The game must be one of those in games_, compared by address. For any other the result is
// games_.size(), which is past the end of the parallel vectors.
std::size_t CServerBrowserDoc::IndexOf(const GameDefinition& game) const {
    const auto at = std::find_if(games_.begin(), games_.end(),
                                 [&game](const auto& listed) { return listed.get() == &game; });
    return static_cast<std::size_t>(at - games_.begin());
}

void CServerBrowserDoc::LoadGame(GameDefinition& game) {
    LoadGameSettings(game, settings_);
    // From here on the destructor may write this game's settings back.
    settingsRead_[IndexOf(game)] = true;
    ReadListFile(game);
}

bool CServerBrowserDoc::ReadListFile(GameDefinition& game) {
    MasterServer& master = *game.GetMasterServer();
    const bool loaded = LoadList(master, dataFolder_, passwords_, &parseErrors_);
    if (master.ListFile().merged > 0) {
        // Merging leaves the list in memory different from its file. The mark makes OnCloseFrame
        // write it even if the game never becomes current.
        unsaved_[IndexOf(game)] = true;
        host_.ShowMessage(MergedRecordsNote(master, dataFolder_), "", MessageKind::Warning);
    }
    return loaded;
}

bool CServerBrowserDoc::WriteListFile(const GameDefinition& game) {
    MasterServer& master = *game.GetMasterServer();
    std::string reason;
    const bool saved = SaveList(master, dataFolder_, passwords_, &reason);
    // Set on failure and cleared on success, so a list that could not be saved when its game was
    // left is tried again at closing.
    unsaved_[IndexOf(game)] = !saved;
    if (!saved) {
        // Filled in before false is returned. Callers rely on this when they dereference
        // lastSaveFailure_ straight after a failed write.
        lastSaveFailure_ =
            ListSaveFailure{game.GetName(), dataFolder_ / master.GetListFileName(), reason};
    }
    return saved;
}

void CServerBrowserDoc::SaveLeftGame(const GameDefinition& game) {
    if (!WriteListFile(game)) {
        host_.ShowMessage(SaveFailureMessage(*lastSaveFailure_) +
                              "\n\nIts servers stay in memory, and Tarnwick tries again when it "
                              "closes.",
                          "", MessageKind::Error);
    }
}

void CServerBrowserDoc::OnNewDocument() {
    ReadDocumentSettings();
    history_ = LoadHistory(dataFolder_, &messages_).history;
    for (const auto& game : games_) {
        LoadGame(*game);
    }
    SetCurrentGame(ReadSetting(settings_, kCurrentGame));
    // Used when the stored game is unknown or not installed: tries the ids in order and stops at
    // the first that becomes current. If none does, current_ stays null and the user is asked to
    // configure games.
    for (int id = GAME_QUAKE4; current_ == nullptr && id <= GAME_WARSOW; ++id) {
        SetCurrentGame(id);
    }
    if (current_ == nullptr || firstTimeSetup_) {
        host_.PostConfigureGames();
    }
    selected_ = nullptr;
    ApplyFilter();
}

bool CServerBrowserDoc::OpenSingleGame(GameId id) {
    // Set before anything can fail, so the destructor stores nothing even when the game is not
    // found.
    terminalRun_ = true;
    ReadDocumentSettings();
    GameDefinition* game = FindGame(id);
    if (game == nullptr) {
        return false;
    }
    LoadGame(*game);
    current_ = game;
    selected_ = nullptr;
    UpdateAllViews(nullptr, HINT_GAME_CHANGED);
    ApplyFilter();
    return true;
}

CloseOutcome CServerBrowserDoc::OnCloseFrame() {
    // The engine ends before anything is saved; what it finished is written first.
    StopLiveRefresh();
    bool lost = false;
    for (std::size_t i = 0; i < games_.size(); ++i) {
        const GameDefinition& game = *games_[i];
        // The current game's list is written whatever its mark; the others only when marked
        // unsaved. With games A, B and C, B current and C marked, B and C are written and A is
        // skipped.
        if (&game != current_ && !unsaved_[i]) {
            continue;
        }
        // Any answer other than Cancel or Discard tries the same file again. Cancel returns before
        // the settings below are written, though lists already saved stay saved. Discard gives up
        // this list alone and goes on to the next game.
        while (!WriteListFile(game)) {
            const SaveFailureChoice choice =
                host_.AskAfterFailedSave(SaveFailureMessage(*lastSaveFailure_));
            if (choice == SaveFailureChoice::Cancel) {
                return CloseOutcome::Cancelled;
            }
            if (choice == SaveFailureChoice::Discard) {
                lost = true;
                break;
            }
        }
    }
    if (current_ != nullptr) {
        WriteSetting(settings_, kCurrentGame, current_->GetGameId());
    }
    WriteQuerySettings(settings_, query_);
    WriteSetting(settings_, kFirstTimeSetup, 0);
    WriteShowFlags(settings_, show_);
    settings_.Sync();
    return lost ? CloseOutcome::ListsLost : CloseOutcome::Saved;
}

GameDefinition* CServerBrowserDoc::FindGame(int id) const {
    for (const auto& game : games_) {
        if (game->GetGameId() == id) {
            return game.get();
        }
    }
    return nullptr;
}

std::string CServerBrowserDoc::GetTitle() const {
    return current_ != nullptr ? current_->GetName() : std::string();
}

// Does nothing while the list is locked. An id that is unknown or not installed leaves no game
// current, which OnNewDocument uses to probe ids one after another.
void CServerBrowserDoc::SetCurrentGame(int id) {
    if (IsListLocked()) {
        return;
    }
    GameDefinition* game = FindGame(id);
    if (game == nullptr || !game->IsInstalled()) {
        // The game being left keeps what changed in this run, and the views stop showing it.
        GameDefinition* left = current_;
        if (left != nullptr) {
            SaveLeftGame(*left);
        }
        current_ = nullptr;
        selected_ = nullptr;
        // With current_ already null this empties visible_, so the views told next find no servers
        // of the game just left.
        ApplyFilter();
        if (left != nullptr) {
            UpdateAllViews(nullptr, HINT_GAME_CHANGED);
        }
        return;
    }
    if (current_ != nullptr) {
        SaveLeftGame(*current_);
    }
    current_ = game;
    selected_ = nullptr;
    // The file is read only when no servers are in memory, so a list kept after a failed save is
    // not replaced by the older file. The master is asked only if that read fails too.
    const bool fetch = game->GetMasterServer()->Servers().empty() && !ReadListFile(*game);
    // The views show the game (its title, its columns, its tree) before its master is asked, not
    // only once the list has come; the servers then arrive as any new servers do.
    UpdateAllViews(nullptr, HINT_GAME_CHANGED);
    if (fetch) {
        ContactMaster(false);
    }
}

void CServerBrowserDoc::AddView(DocumentView* view) {
    // Null and repeated views are ignored. The pointers are not owned, so a view must be removed
    // before it is destroyed.
    if (view != nullptr && std::find(views_.begin(), views_.end(), view) == views_.end()) {
        views_.push_back(view);
    }
}

void CServerBrowserDoc::RemoveView(DocumentView* view) {
    if (view != &treeFollower_) {
        std::erase(views_, view);
    }
}

void CServerBrowserDoc::UpdateAllViews(DocumentView* sender, ViewHint hint) {
    // A view may add or remove views while it is told.
    for (DocumentView* view : std::vector(views_)) {
        if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end()) {
            view->OnUpdate(sender, hint);
        }
    }
}

void CServerBrowserDoc::ToggleShowFlag(ShowFlag flag) {
    if (busy_) {
        return;
    }
    show_.Toggle(flag);
    // Runs before the views are told, so they find visible_ already rebuilt with the new flag.
    ApplyFilter();
    UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
}

void CServerBrowserDoc::ApplyFilter() {
    if (current_ == nullptr) {
        visible_.clear();
        return;
    }
    // The first mode that is on wins: recently played, then watched, then buddies. Only the
    // ordinary list is built here from show_ and conditions_.
    visible_ = IsRecentlyPlayedShown() ? RecentlyPlayedServers()
               : IsWatchedShown()      ? WatchedServers()
               : IsBuddiesShown()      ? ServersWithBuddies()
                                       : FilterServers(*current_, show_, conditions_);
}

bool CServerBrowserDoc::IsAdmittedByFilter(const GameServer& server) const {
    if (IsBuddiesShown()) {
        // One matching buddy is enough. The buddies are read from the settings on each call, so a
        // changed list counts from the next call.
        return CountBuddies(server, BuddyMatcher(ReadBuddies(settings_))) > 0;
    }
    return current_ != nullptr && !IsRecentlyPlayedShown() &&
           PassesFilter(server, *current_, show_, conditions_);
}

std::string CServerBrowserDoc::GetProtocolFilter() const {
    return current_ != nullptr ? current_->GetProtocolFilter() : std::string();
}

void CServerBrowserDoc::SetProtocolFilter(std::string filter) {
    // The filter belongs to the current game, so with none current the text is dropped, and the
    // getter returns an empty string.
    if (current_ != nullptr) {
        current_->SetProtocolFilter(std::move(filter));
    }
}

std::string CServerBrowserDoc::GetFavouritesFilter() const {
    return current_ != nullptr ? current_->GetFavouritesFilter() : std::string();
}

void CServerBrowserDoc::SetFavouritesFilter(std::string filter) {
    if (current_ != nullptr) {
        current_->SetFavouritesFilter(std::move(filter));
    }
}

} // namespace tarnwick
