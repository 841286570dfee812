/*
 * Groups a game's server records into a tree with one level per filter key, and keeps two selector
 * lists beside it. Rebuild starts over from a game and its records, while AddServers merges
 * further records into what is there; both go through AddServer, which finds or inserts one node
 * per level. Siblings are kept sorted without regard to case, and the lookups rely on that order.
 * Listeners hear of structural changes as they happen, except during a rebuild, when a pair of
 * reset calls stands for all insertions.
 */
#include "core/document/filter_tree.h"

#include "core/games/game_definition.h"
#include "core/servers/game_server.h"
#include "core/text/ascii_text.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Orders siblings and selector entries: without regard to case.
bool SortsBefore(std::string_view a, std::string_view b) {
    return CompareIgnoreCase(a, b) < 0;
}

} // namespace

FilterNode::FilterNode(FilterNode* parent, std::string text, std::string levelKey)
    : parent_(parent), text_(std::move(text)), levelKey_(std::move(levelKey)) {}

// The number of entries set here must agree with FixedEntries, because ResetSelectors cuts the
// lists back to that length and never writes these texts again.
FilterTree::FilterTree() {
    versions_.entries = {std::string(kAllVersions)};
    groups_.entries = {std::string(kAllGroups), std::string(kRecentlyPlayed),
                       std::string(kWatchedServers), std::string(kServersWithBuddies)};
}

// Adding a listener twice has no further effect, so each is told once per change.
void FilterTree::AddListener(FilterTreeListener* listener) const {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void FilterTree::RemoveListener(FilterTreeListener* listener) const {
    std::erase(listeners_, listener);
}

template <typename Tell>
void FilterTree::TellListeners(Tell tell) const {
    // A listener may come or go while it is told.
    for (FilterTreeListener* listener : std::vector(listeners_)) {
        // The round runs over a copy of the list: a listener added meanwhile is first told in the
        // next round, and one removed meanwhile is still told in this one, so it must live until
        // the round ends.
        tell(*listener);
    }
}

// Climbs from the node to the root and puts each text in front of the last. A child "baseq3" under
// the root "Quake 3" gives "baseq3", then "\baseq3", then "Quake 3\baseq3". RestorePosition reads
// the same form back.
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

InfoMap FilterTree::ConditionsOf(const FilterNode* node) {
    InfoMap conditions;
    // Stops before the root, whose text is the game's name and not a value servers report.
    for (; node != nullptr && node->parent_ != nullptr; node = node->parent_) {
        // Undoes the replacement made in AddServer, where an empty value became "<Unknown>".
        conditions.SetAt(node->levelKey_, node->text_ == kUnknown ? std::string() : node->text_);
    }
    return conditions;
}

// The order matters to listeners: they hear of the reset while the old nodes still exist, and
// again once the new tree and selectors are complete. With no game, the selectors keep just their
// fixed entries and no selection is announced.
void FilterTree::Rebuild(const GameDefinition* game, Records records) {
    TellListeners([](FilterTreeListener& listener) { listener.OnTreeAboutToReset(); });
    root_.reset();
    // The selection pointed into the tree just destroyed.
    selected_ = nullptr;
    game_ = game;
    ResetSelectors();
    if (game_ != nullptr) {
        root_ = std::make_unique<FilterNode>(nullptr, game_->GetName(), "");
        rebuilding_ = true;
        for (const auto& server : records) {
            AddServer(*server);
        }
        rebuilding_ = false;
        // The entries must be filled from the records first; a filter whose entry is not in the
        // list yet would fall back to the first entry.
        ChooseEntryOf(Selector::Version, game_->GetProtocolFilter());
        ChooseEntryOf(Selector::FavouriteGroup, game_->GetFavouritesFilter());
        root_->expanded_ = true;
    }
    TellListeners([](FilterTreeListener& listener) { listener.OnTreeReset(); });
    for (const Selector selector : {Selector::Version, Selector::FavouriteGroup}) {
        TellListeners(
            [selector](FilterTreeListener& listener) { listener.OnSelectorChanged(selector); });
    }
    if (game_ != nullptr) {
        // Comes after the reset has been announced, so that the expansions and the selection refer
        // to nodes the listeners can already look up.
        RestorePosition(game_->GetCurrentFilterPos());
    }
}

void FilterTree::AddServers(Records records) {
    if (game_ == nullptr) {
        return;
    }
    // Entries are only added during this call, so comparing the sizes is enough to spot a change.
    // Each selector that grew is then announced once for the whole batch, not once per server.
    const std::size_t versions = versions_.entries.size();
    const std::size_t groups = groups_.entries.size();
    for (const auto& server : records) {
        AddServer(*server);
    }
    for (const auto& [changed, before] :
         {std::pair{Selector::Version, versions}, std::pair{Selector::FavouriteGroup, groups}}) {
        if (State(changed).entries.size() != before) {
            const Selector selector = changed;
            TellListeners(
                [selector](FilterTreeListener& listener) { listener.OnSelectorChanged(selector); });
        }
    }
}

// Walks down from the root, one level per filter key, reusing or creating a node at each. Needs a
// game and its root, which both callers ensure. Records with equal values share one path.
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
        // Only the value "1" marks membership; a group stored with another value adds no entry.
        if (member == "1") {
            AddEntry(Selector::FavouriteGroup, group);
        }
    }
}

// A binary search, valid because FindOrInsertChild keeps the children in this same order.
FilterNode* FilterTree::FindChild(const FilterNode& parent, std::string_view text) const {
    const auto& children = parent.children_;
    const auto found = std::lower_bound(
        children.begin(), children.end(), text,
        [](const auto& child, std::string_view t) { return SortsBefore(child->text_, t); });
    if (found != children.end() && CompareIgnoreCase((*found)->text_, text) == 0) {
        return found->get();
    }
    return nullptr;
}

FilterNode* FilterTree::FindOrInsertChild(FilterNode& parent, std::string_view text,
                                          std::string_view levelKey) {
    auto& children = parent.children_;
    const auto at = std::lower_bound(
        children.begin(), children.end(), text,
        [](const auto& child, std::string_view t) { return SortsBefore(child->text_, t); });
    // lower_bound yields the first child not sorting before the text, so an equal one can only be
    // here. The spelling that came first stays: "q3dm17" lands in an existing "Q3DM17".
    if (at != children.end() && CompareIgnoreCase((*at)->text_, text) == 0) {
        return at->get();
    }
    // Kept as a number because the insertion invalidates the iterator.
    const int row = static_cast<int>(at - children.begin());
    if (!rebuilding_) {
        TellListeners([&parent, row](FilterTreeListener& listener) {
            listener.OnNodeAboutToBeInserted(parent, row);
        });
    }
    // The vector holds owning pointers, so shifting its elements leaves the nodes at their
    // addresses, and pointers held by selected_ and by listeners stay valid.
    FilterNode* node = children
                           .insert(at, std::make_unique<FilterNode>(&parent, std::string(text),
                                                                    std::string(levelKey)))
                           ->get();
    // The new node and all after it get new rows: inserting at 1 among rows 0, 1, 2 makes the old
    // 1 and 2 into 2 and 3. This precedes OnNodeInserted, so listeners read correct rows.
    for (std::size_t i = static_cast<std::size_t>(row); i < children.size(); ++i) {
        children[i]->row_ = static_cast<int>(i);
    }
    if (!rebuilding_) {
        TellListeners(
            [&parent, row](FilterTreeListener& listener) { listener.OnNodeInserted(parent, row); });
    }
    return node;
}

void FilterTree::SetExpanded(const FilterNode* node, bool expanded) {
    if (node != nullptr) {
        // Callers get nodes as const so that changes go through the tree, which owns them as
        // non-const objects.
        const_cast<FilterNode*>(node)->expanded_ = expanded;
    }
}

// Needs a root, so Rebuild calls it only with a game. The first part must name the root, and each
// later part a child of the node before it. For "Quake 3\baseq3\1" with no child "1", the walk
// ends at baseq3 and selects it.
void FilterTree::RestorePosition(std::string_view position) {
    FilterNode* current = nullptr;
    const std::vector<std::string> parts = SplitText(position, '\\');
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
        // A node is expanded when another part follows it, even if that part is then not found;
        // the node named by the last part keeps its state. The root is already expanded by Rebuild
        // and so is not announced here.
        if (i + 1 < parts.size() && !found->expanded_) {
            found->expanded_ = true;
            TellListeners(
                [found](FilterTreeListener& listener) { listener.OnNodeExpanded(*found); });
        }
        current = found;
    }
    // A position that does not even name the game still shows the whole game.
    selected_ = current != nullptr ? current : root_.get();
    TellListeners([this](FilterTreeListener& listener) { listener.OnSelectionSet(selected_); });
}

void FilterTree::Select(const FilterNode* node) {
    // Null leaves the present selection in place instead of clearing it.
    if (node != nullptr && root_ != nullptr) {
        selected_ = const_cast<FilterNode*>(node);
    }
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
    versions_.entries.resize(FixedEntries(Selector::Version));
    versions_.choice = 0;
    groups_.entries.resize(FixedEntries(Selector::FavouriteGroup));
    groups_.choice = 0;
}

std::size_t FilterTree::FixedEntries(Selector selector) {
    return selector == Selector::Version ? 1 : 4;
}

int FilterTree::FindEntry(Selector selector, std::string_view text) const {
    const std::vector<std::string>& entries = State(selector).entries;
    // Starts at 1 because the first entry stands for no filter. The other fixed entries are
    // searched, so a stored "<Watched servers>" is found again.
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
    // The fixed entries ("<All versions>"; "<Favourite groups>" and the lists that stand in
    // for a group) stay first; the rest are sorted.
    SelectorState& state = State(selector);
    const auto at = std::lower_bound(
        state.entries.begin() + static_cast<std::ptrdiff_t>(FixedEntries(selector)),
        state.entries.end(), text,
        [](const std::string& entry, std::string_view t) { return SortsBefore(entry, t); });
    const int index = static_cast<int>(at - state.entries.begin());
    state.entries.insert(at, std::string(text));
    // Keeps the choice on the same entry when the list shifts: with choice 5, an insertion at 5
    // moves it to 6, while one at 6 leaves it at 5.
    if (state.choice >= index && state.choice > 0) {
        ++state.choice;
    }
    return true;
}

void FilterTree::ChooseEntryOf(Selector selector, std::string_view filter) {
    // An empty filter leaves the choice as it is, which in Rebuild is the first entry set by
    // ResetSelectors. An unlisted filter gives -1, raised here to 0.
    if (!filter.empty()) {
        State(selector).choice = std::max(FindEntry(selector, filter), 0);
    }
}

bool FilterTree::Choose(Selector selector, int index) {
    SelectorState& state = State(selector);
    if (game_ == nullptr || index < 0 || index >= static_cast<int>(state.entries.size())) {
        return false;
    }
    state.choice = index;
    return true;
}

std::string FilterTree::ChosenFilter(Selector selector) const {
    const SelectorState& state = State(selector);
    // Fixed entries after the first pass on their own text, such as "<Recently played>", so
    // whoever applies the filter must tell these from group names.
    return state.choice == 0 ? std::string()
                             : state.entries[static_cast<std::size_t>(state.choice)];
}

void FilterTree::AddGroupEntry(std::string_view group) {
    if (AddEntry(Selector::FavouriteGroup, group)) {
        TellListeners([](FilterTreeListener& listener) {
            listener.OnSelectorChanged(Selector::FavouriteGroup);
        });
    }
}

std::vector<std::string> FilterTree::GroupNames() const {
    return {groups_.entries.begin() +
                static_cast<std::ptrdiff_t>(FixedEntries(Selector::FavouriteGroup)),
            groups_.entries.end()};
}

bool FilterTree::IsGroupChosen() const {
    // Choices 1 to 3 are the fixed lists and do not count as groups; the first group stands at 4.
    return static_cast<std::size_t>(groups_.choice) >= FixedEntries(Selector::FavouriteGroup);
}

void FilterTree::DropGroupChoice() {
    if (IsGroupChosen()) {
        groups_.entries.erase(groups_.entries.begin() + groups_.choice);
        // The old index would now name the following entry or lie past the end.
        groups_.choice = 0;
        TellListeners([](FilterTreeListener& listener) {
            listener.OnSelectorChanged(Selector::FavouriteGroup);
        });
    }
}

} // namespace tarnwick
