#include "core/document/server_browser_doc.h"

#include "core/country/country_lookup.h"
#include "core/document/server_filter.h"
#include "core/games/create_games.h"
#include "core/games/game_settings.h"
#include "core/listfile/list_file.h"
#include "core/masters/create_master.h"
#include "core/settings/settings_layout.h"

#include <algorithm>

namespace tarnwick {

CServerBrowserDoc::CServerBrowserDoc(const DocumentServices& services)
    : settings_(services.settings), countries_(services.countries), host_(services.host),
      dataFolder_(services.dataFolder), passwords_(services.passwords), pinger_(services.pinger),
      searchPath_(services.searchPath), countryTable_(services.countryTable),
      messages_(services.host, "", MessageKind::Error),
      parseErrors_(services.host, std::string(kParseErrorTitle), MessageKind::Error),
      treeView_(*this) {
    for (GameId id :
         GameCreationOrder(services.start.quake3Supported, services.start.etqwSupported)) {
        std::optional<MasterEndpoint> endpoint;
        for (const auto& [game, given] : services.masterEndpoints) {
            if (game == id) {
                endpoint = given;
            }
        }
        if (!endpoint) {
            endpoint = ReadMasterEndpoint(settings_, id);
        }
        games_.push_back(std::make_unique<GameDefinition>(
            id, CreateMaster(id, &countries_, &messages_, endpoint), searchPath_));
    }
    settingsRead_.assign(games_.size(), false);
    views_.push_back(&treeView_);
}

CServerBrowserDoc::~CServerBrowserDoc() {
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

void CServerBrowserDoc::ReadDocumentSettings() {
    query_ = ReadQuerySettings(settings_);
    firstTimeSetup_ = ReadFlag(settings_, kFirstTimeSetup);
    show_ = ReadShowFlags(settings_, show_);
    if (!countryTable_.empty()) {
        countries_.LoadCountryTable(countryTable_);
    }
}

void CServerBrowserDoc::LoadGame(GameDefinition& game) {
    const auto at = std::find_if(games_.begin(), games_.end(),
                                 [&game](const auto& listed) { return listed.get() == &game; });
    LoadGameSettings(game, settings_);
    settingsRead_[static_cast<std::size_t>(at - games_.begin())] = true;
    ReadListFile(game);
}

bool CServerBrowserDoc::ReadListFile(GameDefinition& game) {
    return LoadList(*game.GetMasterServer(), dataFolder_, passwords_, &parseErrors_);
}

bool CServerBrowserDoc::WriteListFile(const GameDefinition& game) {
    return SaveList(*game.GetMasterServer(), dataFolder_, passwords_);
}

void CServerBrowserDoc::OnNewDocument() {
    ReadDocumentSettings();
    for (const auto& game : games_) {
        LoadGame(*game);
    }
    SetCurrentGame(ReadSetting(settings_, kCurrentGame));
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

void CServerBrowserDoc::OnCloseFrame() {
    if (current_ != nullptr) {
        WriteListFile(*current_);
        WriteSetting(settings_, kCurrentGame, current_->GetGameId());
    }
    WriteQuerySettings(settings_, query_);
    WriteSetting(settings_, kFirstTimeSetup, 0);
    WriteShowFlags(settings_, show_);
    settings_.Sync();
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

void CServerBrowserDoc::SetCurrentGame(int id) {
    if (busy_) {
        return;
    }
    GameDefinition* game = FindGame(id);
    if (game == nullptr || !game->IsInstalled()) {
        // The game being left keeps what changed in this run, and the views stop showing it.
        GameDefinition* left = current_;
        if (left != nullptr) {
            WriteListFile(*left);
        }
        current_ = nullptr;
        selected_ = nullptr;
        ApplyFilter();
        if (left != nullptr) {
            UpdateAllViews(nullptr, HINT_GAME_CHANGED);
        }
        return;
    }
    if (current_ != nullptr) {
        WriteListFile(*current_);
    }
    current_ = game;
    selected_ = nullptr;
    if (game->GetMasterServer()->Servers().empty() && !ReadListFile(*game)) {
        ContactMaster(false);
    }
    UpdateAllViews(nullptr, HINT_GAME_CHANGED);
}

void CServerBrowserDoc::AddView(DocumentView* view) {
    if (view != nullptr && std::find(views_.begin(), views_.end(), view) == views_.end()) {
        views_.push_back(view);
    }
}

void CServerBrowserDoc::RemoveView(DocumentView* view) {
    if (view != &treeView_) {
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
    ApplyFilter();
    UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
}

void CServerBrowserDoc::ApplyFilter() {
    if (current_ == nullptr) {
        visible_.clear();
        return;
    }
    visible_ = FilterServers(*current_, show_, conditions_);
}

std::string CServerBrowserDoc::GetProtocolFilter() const {
    return current_ != nullptr ? current_->GetProtocolFilter() : std::string();
}

void CServerBrowserDoc::SetProtocolFilter(std::string filter) {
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

// ---- The filter tree ------------------------------------------------------------------------

void CServerBrowserDoc::TreeFollower::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    document_.FollowFilterTree(hint);
}

void CServerBrowserDoc::FollowFilterTree(ViewHint hint) {
    const bool first = !treeFollowed_;
    treeFollowed_ = true;
    switch (hint) {
    case HINT_GAME_CHANGED:
    case HINT_FILTER_TREE_CHANGED:
        // The position of what is shown now, so that the rebuild (or the next visit of the game
        // being left) comes back to it.
        StoreFilterPosition();
        RebuildFilterTree();
        return;
    case HINT_SERVERS_CHANGED:
    case HINT_SERVERS_REFRESHED:
        if (first) {
            RebuildFilterTree();
        } else if (current_ != nullptr && tree_.Game() == current_) {
            // While the current game changes, its servers may be told of before the change
            // itself, which rebuilds the tree.
            tree_.AddServers(current_->GetMasterServer()->Servers());
        }
        return;
    case HINT_FILTER_CHANGED:
    case HINT_SELECTION_CHANGED:
    case HINT_COLUMNS_CHANGED:
        if (first) {
            RebuildFilterTree();
        }
        return;
    }
}

void CServerBrowserDoc::StoreFilterPosition() {
    if (tree_.Selected() == nullptr) {
        return;
    }
    for (const auto& game : games_) {
        if (game.get() == tree_.Game()) {
            game->SetCurrentFilterPos(tree_.Position());
        }
    }
}

void CServerBrowserDoc::RebuildFilterTree() {
    if (current_ == nullptr) {
        tree_.Rebuild(nullptr, {});
        return;
    }
    tree_.Rebuild(current_, current_->GetMasterServer()->Servers());
    if (tree_.Choice(Selector::Version) == 0) {
        current_->SetProtocolFilter("");
    }
    if (tree_.Choice(Selector::FavouriteGroup) == 0) {
        current_->SetFavouritesFilter("");
    }
    ApplyTreeSelection();
}

void CServerBrowserDoc::ApplyTreeSelection() {
    conditions_ = FilterTree::ConditionsOf(tree_.Selected());
    ApplyFilter();
    UpdateAllViews(&treeView_, HINT_FILTER_CHANGED);
}

void CServerBrowserDoc::SelectFilterNode(const FilterNode* node) {
    if (node == nullptr || tree_.Root() == nullptr) {
        return;
    }
    tree_.Select(node);
    ApplyTreeSelection();
}

void CServerBrowserDoc::SetFilterNodeExpanded(const FilterNode* node, bool expanded) {
    tree_.SetExpanded(node, expanded);
}

void CServerBrowserDoc::ChooseVersion(int index) {
    ChooseFilterEntry(Selector::Version, index);
}

void CServerBrowserDoc::ChooseFavouriteGroup(int index) {
    ChooseFilterEntry(Selector::FavouriteGroup, index);
}

void CServerBrowserDoc::ChooseFilterEntry(Selector selector, int index) {
    if (current_ == nullptr || !tree_.Choose(selector, index)) {
        return;
    }
    std::string filter = tree_.ChosenFilter(selector);
    if (selector == Selector::Version) {
        SetProtocolFilter(std::move(filter));
    } else {
        SetFavouritesFilter(std::move(filter));
    }
    ApplyFilter();
    UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
}

} // namespace tarnwick
