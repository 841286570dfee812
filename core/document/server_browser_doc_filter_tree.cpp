/*
 * Keeps the filter tree in step with the document and turns what the person does in it into filter
 * conditions. View hints arrive through the follower and either rebuild the tree or add values to
 * it. Node selections and rebuilds end in the same step, which replaces the conditions, applies
 * the filter and tells the views. Selector choices instead change the current game's protocol or
 * favourites filter and leave the conditions alone.
 */
#include "core/document/server_browser_doc.h"

namespace tarnwick {

void CServerBrowserDoc::TreeFollower::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    document_.FollowFilterTree(hint);
}

void CServerBrowserDoc::FollowFilterTree(ViewHint hint) {
    // Remembered before the flag is set, so that a first hint of any kind builds the tree.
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
    // The position goes to the game the tree was built for, which during a game change is not yet
    // current_.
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
    // Entry 0 stands for no filter, so a stored text that matched no entry is cleared here, before
    // ApplyTreeSelection filters by it.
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
    // Naming the follower as sender keeps this change from coming back to the tree.
    UpdateAllViews(&treeFollower_, HINT_FILTER_CHANGED);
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
    // A refused choice leaves the filters as they were and tells no view.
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
