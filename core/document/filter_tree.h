#pragma once

#include "core/servers/info_map.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameDefinition;
class GameServer;

// One node of the filter tree. The root carries the game's name and no level key; each node
// below it one value of its level's key ("<Unknown>" for a missing or empty value). Siblings
// stand in ascending order, compared without regard to case, and no two compare equal. Nodes
// are never moved; a node lives until the next full rebuild.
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
    Version, // "<All versions>", then the "protocol" values of the game's servers
    // "<Favourite groups>", "<Recently played>", "<Watched servers>", "<Servers with buddies>",
    // then the favourite groups in use
    FavouriteGroup,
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

// A model of one game's servers: groups them by the values of the game's filter levels (for
// Quake 3: game name, game type, map), lists the protocol versions and favourite groups they
// report for the two selectors, and holds the selected node and the selectors' choices. It is
// built from a game definition and its records and answers questions (the conditions of a node,
// the selectors' entries, the position to store); it changes neither the game nor the records.
// Whoever owns it (the document) carries out the person's choices and applies the filter.
class FilterTree {
public:
    using Records = std::span<const std::unique_ptr<GameServer>>;

    static constexpr std::string_view kUnknown = "<Unknown>";
    static constexpr std::string_view kAllVersions = "<All versions>";
    static constexpr std::string_view kAllGroups = "<Favourite groups>";
    // The servers last played on, in place of a group.
    static constexpr std::string_view kRecentlyPlayed = "<Recently played>";
    static constexpr std::string_view kWatchedServers = "<Watched servers>";
    // The servers where the stored records show a buddy.
    static constexpr std::string_view kServersWithBuddies = "<Servers with buddies>";

    FilterTree();
    FilterTree(const FilterTree&) = delete;
    FilterTree& operator=(const FilterTree&) = delete;

    // Listeners are no part of what the tree holds: a view follows a tree it may not change.
    void AddListener(FilterTreeListener* listener) const;
    void RemoveListener(FilterTreeListener* listener) const;

    // Builds every node anew for the game (null: an empty tree) from the records; refills the
    // selectors and chooses in each the entry that the game's protocol or favourites filter
    // names (case ignored; the first entry when none does); expands the root; and restores the
    // game's stored position: the nodes on its path are expanded on the way down and the last
    // one found is selected (the root when the path names nothing).
    void Rebuild(const GameDefinition* game, Records records);
    // Adds the records' values; nodes stay where they are and none is removed. Nothing without
    // a game.
    void AddServers(Records records);

    // The game the tree was built for (null for none).
    const GameDefinition* Game() const { return game_; }
    // The root, or null without a game.
    const FilterNode* Root() const { return root_.get(); }
    const FilterNode* Selected() const { return selected_; }

    // What a node asks of a server: the text of each node from it up to the root (not
    // included) as the value of its level's key, "<Unknown>" asking for an empty value. Nothing
    // for the root or null.
    static InfoMap ConditionsOf(const FilterNode* node);
    // The backslash path of a node's texts from the root down ("" for null).
    static std::string PathOf(const FilterNode* node);
    // The position to store for the game: the selected node's path; "" without a selection.
    std::string Position() const { return PathOf(selected_); }

    // The person selected a node of this tree (listeners are not told: the view shows it).
    void Select(const FilterNode* node);
    // The person expanded or collapsed a node.
    void SetExpanded(const FilterNode* node, bool expanded);

    const std::vector<std::string>& Entries(Selector selector) const;
    int Choice(Selector selector) const;
    // The person chose entry index (listeners are not told); false when there is no such entry
    // or no game.
    bool Choose(Selector selector, int index);
    // The filter the chosen entry stands for: its text, or "" for the first entry.
    std::string ChosenFilter(Selector selector) const;
    // The favourite groups the selector lists, without the entries before them.
    std::vector<std::string> GroupNames() const;
    // Whether the favourite-group selector's choice is a group (not one of the fixed entries
    // before the groups).
    bool IsGroupChosen() const;
    // A group name not listed yet joins the favourite-group selector.
    void AddGroupEntry(std::string_view group);
    // The chosen favourite group's entry leaves the selector, which shows "<Favourite groups>";
    // nothing when no group is chosen.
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
    // How many entries stand first, before the sorted values.
    static std::size_t FixedEntries(Selector selector);
    void ChooseEntryOf(Selector selector, std::string_view filter);
    void RestorePosition(std::string_view position);
    SelectorState& State(Selector selector);
    const SelectorState& State(Selector selector) const;
    template <typename Tell>
    void TellListeners(Tell tell) const;

    mutable std::vector<FilterTreeListener*> listeners_;
    const GameDefinition* game_ = nullptr;
    std::unique_ptr<FilterNode> root_;
    FilterNode* selected_ = nullptr;
    SelectorState versions_;
    SelectorState groups_;
    // While the tree is built anew, single insertions are not announced.
    bool rebuilding_ = false;
};

} // namespace tarnwick
