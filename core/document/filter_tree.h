#pragma once

#include "core/document/document_view.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CServerBrowserDoc;
class GameDefinition;
class GameServer;

// One node of the filter tree. The root carries the current game's name and no level key; each
// node below it one value of its level's key ("<Unknown>" for a missing or empty value).
// Siblings stand in ascending order, compared without regard to case, and no two compare equal.
// Nodes are never moved; a node lives until the next full rebuild.
class FilterNode {
public:
    FilterNode(FilterNode* parent, std::string text, std::string levelKey);

    FilterNode* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    FilterNode* Child(int row) const { return children_[static_cast<std::size_t>(row)].get(); }
    // The node's position among its parent's children (0 for the root).
    int Row() const { return row_; }
    const std::string& Text() const { return text_; }
    const std::string& LevelKey() const { return levelKey_; }
    bool IsExpanded() const { return expanded_; }

private:
    friend class FilterTree;

    FilterNode* parent_;
    std::vector<std::unique_ptr<FilterNode>> children_;
    std::string text_;
    std::string levelKey_;
    int row_ = 0;
    bool expanded_ = false;
};

// The two drop-down lists beside the tree.
enum class Selector {
    Version,        // "<All versions>", then the "protocol" values of the game's servers
    FavouriteGroup, // "<Favourite groups>", then the favourite groups in use
};

// Follows the tree so that a view on top of it can mirror every change without resetting: full
// rebuilds, each single insertion (announced before and after), expansions and selections made
// by the program, and the selectors' contents and choices.
class FilterTreeListener {
public:
    virtual ~FilterTreeListener() = default;
    virtual void OnTreeAboutToReset() {}
    virtual void OnTreeReset() {}
    // A node is about to become, or has become, child number row of parent.
    virtual void OnNodeAboutToBeInserted(const FilterNode& /*parent*/, int /*row*/) {}
    virtual void OnNodeInserted(const FilterNode& /*parent*/, int /*row*/) {}
    virtual void OnNodeExpanded(const FilterNode& /*node*/) {}
    // The program selected a node (null: none). A selection by the person is not reported back.
    virtual void OnSelectionSet(const FilterNode* /*node*/) {}
    // A selector's entries or its choice changed.
    virtual void OnSelectorChanged(Selector /*selector*/) {}
};

// The filter tree and its two selectors, for the current game: groups the game's servers by the
// values of the game's filter levels (for Quake 3: game name, game type, map), turns a selected
// node into the document's filter conditions, and remembers its place in the game's filter
// position. The document owns it and notifies it first, like a view; the interface only shows
// it and reports what the person selects or chooses.
class FilterTree : public DocumentView {
public:
    static constexpr std::string_view kUnknown = "<Unknown>";
    static constexpr std::string_view kAllVersions = "<All versions>";
    static constexpr std::string_view kAllGroups = "<Favourite groups>";

    explicit FilterTree(CServerBrowserDoc& document);
    FilterTree(const FilterTree&) = delete;
    FilterTree& operator=(const FilterTree&) = delete;

    // Game changed: stores the left game's position and rebuilds; tree edited: stores the
    // position and rebuilds; servers changed or refreshed: adds the servers' values (no node
    // is removed). The first update of any kind rebuilds.
    void OnUpdate(DocumentView* sender, ViewHint hint) override;

    void AddListener(FilterTreeListener* listener);
    void RemoveListener(FilterTreeListener* listener);

    // The root, or null while no game is current.
    const FilterNode* Root() const { return root_.get(); }
    const FilterNode* Selected() const { return selected_; }
    // The game the tree shows (null for none).
    GameDefinition* ShownGame() const { return game_; }

    // The person selected a node: its path up to the root becomes the filter conditions
    // ("<Unknown>" asks for an empty value), the filter is applied and the views are told, with
    // the tree as sender. Selecting the root clears every condition.
    void SelectByUser(const FilterNode* node);
    // The person expanded or collapsed a node.
    void SetExpanded(const FilterNode* node, bool expanded);

    // The backslash path of a node's texts from the root down ("" for null).
    static std::string PathOf(const FilterNode* node);
    // The selected node's path becomes the shown game's filter position; nothing without a
    // selection.
    void StorePosition();
    // Rebuilds for the current game: every node anew, the selectors refilled and matched to the
    // game's filters (a filter that no entry matches any more is reset to ""), the root
    // expanded, and the game's position restored, which applies the filter.
    void Rebuild();
    // Adds the values of every server of the game shown; nodes stay where they are. Nothing
    // while the tree shows another game than the current one (a game change is on its way).
    void AddServers();

    const std::vector<std::string>& Entries(Selector selector) const;
    int Choice(Selector selector) const;
    // The person chose entry index: its text (or "" for the first entry) becomes the game's
    // protocol or favourites filter, the filter is applied and the views are told.
    void Choose(Selector selector, int index);
    // A group name not listed yet joins the favourite-group selector.
    void AddGroupEntry(std::string_view group);
    // The chosen favourite group's entry leaves the selector, which shows "<Favourite groups>".
    void DropGroupChoice();

private:
    struct SelectorState {
        std::vector<std::string> entries;
        int choice = 0;
    };

    FilterNode* FindOrInsertChild(FilterNode& parent, std::string_view text,
                                  std::string_view levelKey);
    FilterNode* FindChild(const FilterNode& parent, std::string_view text) const;
    void AddServer(const GameServer& server);
    // Adds an entry unless one equals it (case ignored); true when added.
    bool AddEntry(Selector selector, std::string_view text);
    // The entry equal to text (case ignored), or -1.
    int FindEntry(Selector selector, std::string_view text) const;
    void ResetSelectors();
    void MatchFilterToSelector(Selector selector);
    void RestorePosition();
    void SelectByProgram(FilterNode* node);
    void ApplySelection();
    SelectorState& State(Selector selector);
    const SelectorState& State(Selector selector) const;
    void SelectorChanged(Selector selector);

    CServerBrowserDoc& document_;
    std::vector<FilterTreeListener*> listeners_;
    GameDefinition* game_ = nullptr;
    std::unique_ptr<FilterNode> root_;
    FilterNode* selected_ = nullptr;
    SelectorState versions_;
    SelectorState groups_;
    bool updated_ = false;
    // While the tree is built anew, single insertions are not announced.
    bool rebuilding_ = false;
};

} // namespace tarnwick
