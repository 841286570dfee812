#pragma once

namespace tarnwick {

// What changed, sent with every view notification. The numbers are fixed.
enum ViewHint : int {
    HINT_FILTER_CHANGED = 0,      // the visible list was re-filtered
    HINT_SELECTION_CHANGED = 1,   // the selected server changed
    HINT_COLUMNS_CHANGED = 2,     // the choice or order of columns changed
    HINT_GAME_CHANGED = 3,        // another game became current (or none)
    HINT_SERVERS_CHANGED = 4,     // servers were added, imported or deleted
    HINT_SERVERS_REFRESHED = 5,   // server data was refreshed
    HINT_FILTER_TREE_CHANGED = 6, // the filter tree's levels were edited
};

} // namespace tarnwick
