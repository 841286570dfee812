#pragma once

#include <QTreeWidget>

namespace tarnwick::ui {

// A tree whose item texts can be edited in place (F2, or a click on the selected item), with
// the moves the filter-tree editor needs.
class CEditableTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CEditableTreeCtrl(QWidget* parent = nullptr);

    // The selected item, or null.
    QTreeWidgetItem* SelectedItem() const;
    // Selects the item and makes it current.
    void SelectItem(QTreeWidgetItem* item);

    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // Starts editing the item's text in place; it becomes the selected item.
    void EditItem(QTreeWidgetItem* item);
    // Ends an edit in progress, keeping the typed text or the one before.
    void FinishEditing(bool keepText);

    // Moves the item, with everything below it, to the end of the new parent's children and
    // expands it. Refused (false) when either is missing or the new parent lies below the
    // item; nothing to do (true) when the new parent is the item or already its parent.
    static bool MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent);
};

} // namespace tarnwick::ui
