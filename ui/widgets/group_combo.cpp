/*
 * Fills a combo box with group names and reads the choice back as bytes, which travel with each
 * entry as item data beside the displayed text.
 */
#include "ui/widgets/group_combo.h"

#include "core/servers/info_map.h"
#include "ui/text/display_text.h"

#include <QComboBox>
#include <algorithm>

namespace tarnwick::ui {

namespace {

constexpr int kBytesRole = Qt::UserRole;

} // namespace

void AppendSortedGroups(QComboBox* combo, std::vector<std::string> groups) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Names differing only in case keep their incoming order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return CompareIgnoreCase(a, b) < 0; });
    for (const std::string& group : groups) {
        combo->addItem(ToDisplayText(group), QByteArray::fromStdString(group));
    }
}

std::string ChosenGroup(const QComboBox* combo) {
    const QString text = combo->currentText();
    // Looks the text up instead of using the current index, which typing in an editable box can
    // leave on an earlier entry.
    const int chosen = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (chosen >= 0) {
        const QVariant bytes = combo->itemData(chosen, kBytesRole);
        if (bytes.isValid()) {
            return bytes.toByteArray().toStdString();
        }
    }
    return FromDisplayText(text);
}

} // namespace tarnwick::ui
