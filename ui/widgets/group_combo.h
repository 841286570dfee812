#pragma once

#include <string>
#include <vector>

class QComboBox;

namespace tarnwick::ui {

// An editable drop-down list of favourite groups: the names are appended sorted without regard
// to case, each entry keeping the group's own bytes (a name that is not UTF-8 survives).
// Typing adds no entry.
void AppendSortedGroups(QComboBox* combo, std::vector<std::string> groups);

// The group as typed, or the chosen entry's own bytes.
std::string ChosenGroup(const QComboBox* combo);

} // namespace tarnwick::ui
