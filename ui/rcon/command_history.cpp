/*
 * Keeps sent commands oldest first and walks them by index.
 */
#include "ui/rcon/command_history.h"

namespace tarnwick::ui {

void CommandHistory::Add(const QString& command) {
    // Sending the same command twice in a row leaves one entry.
    if (entries_.isEmpty() || entries_.back() != command) {
        entries_.append(command);
        if (entries_.size() > kLimit) {
            entries_.removeFirst();
        }
    }
    position_ = -1;
    draft_.clear();
}

std::optional<QString> CommandHistory::Older(const QString& draft) {
    if (entries_.isEmpty() || position_ == 0) {
        return std::nullopt;
    }
    if (position_ < 0) {
        draft_ = draft;
        // One past the newest, so the decrement below lands on it: with 3 entries, 3 becomes 2.
        position_ = entries_.size();
    }
    --position_;
    return entries_[position_];
}

std::optional<QString> CommandHistory::Newer() {
    if (position_ < 0) {
        return std::nullopt;
    }
    if (++position_ >= entries_.size()) {
        position_ = -1;
        return draft_;
    }
    return entries_[position_];
}

} // namespace tarnwick::ui
