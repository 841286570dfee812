#include "core/document/filter_tree.h"

#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/servers/game_server.h"

#include <algorithm>

namespace tarnwick {

FilterNode::FilterNode(FilterNode* parent, std::string text, std::string levelKey)
    : parent_(parent), text_(std::move(text)), levelKey_(std::move(levelKey)) {}

FilterTree::FilterTree(CServerBrowserDoc& document) : document_(document) {
    versions_.entries = {std::string(kAllVersions)};
    groups_.entries = {std::string(kAllGroups)};
}

void FilterTree::AddListener(FilterTreeListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void FilterTree::RemoveListener(FilterTreeListener* listener) {
    std::erase(listeners_, listener);
}

void FilterTree::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    const bool first = !updated_;
    updated_ = true;
    switch (hint) {
    case HINT_GAME_CHANGED:
    case HINT_FILTER_TREE_CHANGED:
        // The position of what is shown now, so that the rebuild (or the next visit of the game
        // being left) comes back to it.
        StorePosition();
        Rebuild();
        return;
    case HINT_SERVERS_CHANGED:
    case HINT_SERVERS_REFRESHED:
        if (first) {
            Rebuild();
        } else {
            AddServers();
        }
        return;
    case HINT_FILTER_CHANGED:
    case HINT_SELECTION_CHANGED:
    case HINT_COLUMNS_CHANGED:
        if (first) {
            Rebuild();
        }
        return;
    }
}

std::string FilterTree::PathOf(const FilterNode* node) {
    std::string path;
    for (; node != nullptr; node = node->Parent()) {
        path.insert(0, node->Text());
        if (node->Parent() != nullptr) {
            path.insert(0, 1, '\\');
        }
    }
    return path;
}

void FilterTree::StorePosition() {
    if (game_ != nullptr && selected_ != nullptr) {
        game_->SetCurrentFilterPos(PathOf(selected_));
    }
}

void FilterTree::Rebuild() {
    for (FilterTreeListener* listener : std::vector(listeners_)) {
        listener->OnTreeAboutToReset();
    }
    root_.reset();
    selected_ = nullptr;
    game_ = document_.GetCurrentGame();
    ResetSelectors();
    if (game_ != nullptr) {
        root_ = std::make_unique<FilterNode>(nullptr, game_->GetName(), "");
        rebuilding_ = true;
        for (const auto& server : game_->GetMasterServer()->Servers()) {
            AddServer(*server);
        }
        rebuilding_ = false;
        MatchFilterToSelector(Selector::Version);
        MatchFilterToSelector(Selector::FavouriteGroup);
        root_->expanded_ = true;
    }
    for (FilterTreeListener* listener : std::vector(listeners_)) {
        listener->OnTreeReset();
    }
    SelectorChanged(Selector::Version);
    SelectorChanged(Selector::FavouriteGroup);
    if (game_ != nullptr) {
        RestorePosition();
    }
}

void FilterTree::AddServers() {
    // While the current game changes, its servers may be told of before the change itself,
    // which rebuilds the tree.
    if (game_ == nullptr || game_ != document_.GetCurrentGame()) {
        return;
    }
    const std::size_t versions = versions_.entries.size();
    const std::size_t groups = groups_.entries.size();
    for (const auto& server : game_->GetMasterServer()->Servers()) {
        AddServer(*server);
    }
    if (versions_.entries.size() != versions) {
        SelectorChanged(Selector::Version);
    }
    if (groups_.entries.size() != groups) {
        SelectorChanged(Selector::FavouriteGroup);
    }
}

void FilterTree::AddServer(const GameServer& server) {
    FilterNode* node = root_.get();
    for (const std::string& key : game_->GetFilterLevels()) {
        std::string value = server.info.Get(key, "");
        node = FindOrInsertChild(*node, value.empty() ? kUnknown : value, key);
    }
    const std::string protocol = server.info.Get("protocol", "");
    if (!protocol.empty()) {
        AddEntry(Selector::Version, protocol);
    }
    for (const auto& [group, member] : server.favourites.Pairs()) {
        if (member == "1") {
            AddEntry(Selector::FavouriteGroup, group);
        }
    }
}

FilterNode* FilterTree::FindChild(const FilterNode& parent, std::string_view text) const {
    const auto& children = parent.children_;
    const auto found = std::lower_bound(children.begin(), children.end(), text,
                                        [](const auto& child, std::string_view t) {
                                            return CompareIgnoreCase(child->text_, t) < 0;
                                        });
    if (found != children.end() && CompareIgnoreCase((*found)->text_, text) == 0) {
        return found->get();
    }
    return nullptr;
}

FilterNode* FilterTree::FindOrInsertChild(FilterNode& parent, std::string_view text,
                                          std::string_view levelKey) {
    auto& children = parent.children_;
    const auto at = std::lower_bound(children.begin(), children.end(), text,
                                     [](const auto& child, std::string_view t) {
                                         return CompareIgnoreCase(child->text_, t) < 0;
                                     });
    if (at != children.end() && CompareIgnoreCase((*at)->text_, text) == 0) {
        return at->get();
    }
    const int row = static_cast<int>(at - children.begin());
    if (!rebuilding_) {
        for (FilterTreeListener* listener : std::vector(listeners_)) {
            listener->OnNodeAboutToBeInserted(parent, row);
        }
    }
    FilterNode* node = children
                           .insert(at, std::make_unique<FilterNode>(&parent, std::string(text),
                                                                    std::string(levelKey)))
                           ->get();
    for (std::size_t i = static_cast<std::size_t>(row); i < children.size(); ++i) {
        children[i]->row_ = static_cast<int>(i);
    }
    if (!rebuilding_) {
        for (FilterTreeListener* listener : std::vector(listeners_)) {
            listener->OnNodeInserted(parent, row);
        }
    }
    return node;
}

void FilterTree::SetExpanded(const FilterNode* node, bool expanded) {
    if (node != nullptr) {
        const_cast<FilterNode*>(node)->expanded_ = expanded;
    }
}

void FilterTree::RestorePosition() {
    FilterNode* current = nullptr;
    const std::vector<std::string> parts = SplitText(game_->GetCurrentFilterPos(), '\\');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        FilterNode* found = nullptr;
        if (current == nullptr) {
            found = CompareIgnoreCase(root_->text_, parts[i]) == 0 ? root_.get() : nullptr;
        } else {
            found = FindChild(*current, parts[i]);
        }
        if (found == nullptr) {
            break;
        }
        if (i + 1 < parts.size() && !found->expanded_) {
            found->expanded_ = true;
            for (FilterTreeListener* listener : std::vector(listeners_)) {
                listener->OnNodeExpanded(*found);
            }
        }
        current = found;
    }
    // A position that does not even name the game still shows the whole game.
    SelectByProgram(current != nullptr ? current : root_.get());
    ApplySelection();
}

void FilterTree::SelectByProgram(FilterNode* node) {
    selected_ = node;
    for (FilterTreeListener* listener : std::vector(listeners_)) {
        listener->OnSelectionSet(node);
    }
}

void FilterTree::SelectByUser(const FilterNode* node) {
    if (node == nullptr || root_ == nullptr) {
        return;
    }
    selected_ = const_cast<FilterNode*>(node);
    ApplySelection();
}

void FilterTree::ApplySelection() {
    InfoMap conditions;
    for (const FilterNode* node = selected_; node != nullptr && node->parent_ != nullptr;
         node = node->parent_) {
        conditions.SetAt(node->levelKey_, node->text_ == kUnknown ? std::string() : node->text_);
    }
    document_.SetFilterConditions(std::move(conditions));
    document_.ApplyFilter();
    document_.UpdateAllViews(this, HINT_FILTER_CHANGED);
}

FilterTree::SelectorState& FilterTree::State(Selector selector) {
    return selector == Selector::Version ? versions_ : groups_;
}

const FilterTree::SelectorState& FilterTree::State(Selector selector) const {
    return selector == Selector::Version ? versions_ : groups_;
}

const std::vector<std::string>& FilterTree::Entries(Selector selector) const {
    return State(selector).entries;
}

int FilterTree::Choice(Selector selector) const {
    return State(selector).choice;
}

void FilterTree::ResetSelectors() {
    versions_.entries.resize(1);
    versions_.choice = 0;
    groups_.entries.resize(1);
    groups_.choice = 0;
}

int FilterTree::FindEntry(Selector selector, std::string_view text) const {
    const std::vector<std::string>& entries = State(selector).entries;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (EqualsIgnoreCase(entries[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool FilterTree::AddEntry(Selector selector, std::string_view text) {
    if (FindEntry(selector, text) >= 0) {
        return false;
    }
    // The first entry ("<All versions>", "<Favourite groups>") stays first; the rest are sorted.
    SelectorState& state = State(selector);
    const auto at = std::lower_bound(state.entries.begin() + 1, state.entries.end(), text,
                                     [](const std::string& entry, std::string_view t) {
                                         return CompareIgnoreCase(entry, t) < 0;
                                     });
    const int index = static_cast<int>(at - state.entries.begin());
    state.entries.insert(at, std::string(text));
    if (state.choice >= index && state.choice > 0) {
        ++state.choice;
    }
    return true;
}

void FilterTree::MatchFilterToSelector(Selector selector) {
    const bool version = selector == Selector::Version;
    const std::string filter =
        version ? document_.GetProtocolFilter() : document_.GetFavouritesFilter();
    if (filter.empty()) {
        return;
    }
    const int index = FindEntry(selector, filter);
    if (index > 0) {
        State(selector).choice = index;
    } else if (version) {
        document_.SetProtocolFilter("");
    } else {
        document_.SetFavouritesFilter("");
    }
}

void FilterTree::SelectorChanged(Selector selector) {
    for (FilterTreeListener* listener : std::vector(listeners_)) {
        listener->OnSelectorChanged(selector);
    }
}

void FilterTree::Choose(Selector selector, int index) {
    SelectorState& state = State(selector);
    if (game_ == nullptr || index < 0 || index >= static_cast<int>(state.entries.size())) {
        return;
    }
    state.choice = index;
    std::string text = index == 0 ? std::string() : state.entries[static_cast<std::size_t>(index)];
    if (selector == Selector::Version) {
        document_.SetProtocolFilter(std::move(text));
    } else {
        document_.SetFavouritesFilter(std::move(text));
    }
    document_.ApplyFilter();
    document_.UpdateAllViews(nullptr, HINT_FILTER_CHANGED);
}

void FilterTree::AddGroupEntry(std::string_view group) {
    if (AddEntry(Selector::FavouriteGroup, group)) {
        SelectorChanged(Selector::FavouriteGroup);
    }
}

void FilterTree::DropGroupChoice() {
    if (groups_.choice > 0) {
        groups_.entries.erase(groups_.entries.begin() + groups_.choice);
        groups_.choice = 0;
        SelectorChanged(Selector::FavouriteGroup);
    }
}

} // namespace tarnwick
