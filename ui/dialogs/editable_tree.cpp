/*
 * Adds in-place editing and whole-branch moves to QTreeWidget, for callers that change the tree
 * from code. Selection, current item and editor are kept on one item: EditItem() selects before it
 * edits, and FinishEditing() finds the editor through the current item.
 */
#include "ui/dialogs/editable_tree.h"

#include <QHeaderView>

namespace tarnwick::ui {

namespace {

void ExpandAll(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int child = 0; child < item->childCount(); ++child) {
        ExpandAll(item->child(child));
    }
}

} // namespace

CEditableTreeCtrl::CEditableTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // The selection stays visible when the tree loses the focus.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    setPalette(colours);
}

QTreeWidgetItem* CEditableTreeCtrl::SelectedItem() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void CEditableTreeCtrl::SelectItem(QTreeWidgetItem* item) {
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
}

void CEditableTreeCtrl::EditItem(QTreeWidgetItem* item) {
    SelectItem(item);
    scrollToItem(item);
    editItem(item, 0);
}

void CEditableTreeCtrl::FinishEditing(bool keepText) {
    // indexWidget() also returns an open editor, but only for the index asked; if the current item
    // had moved off the edited one, nothing would be ended.
    QWidget* editor = indexWidget(currentIndex());
    if (!IsEditing() || editor == nullptr) {
        return;
    }
    if (keepText) {
        // closeEditor() does not write the text into the item by itself, so it is committed first.
        commitData(editor);
    }
    closeEditor(editor, keepText ? QAbstractItemDelegate::SubmitModelCache
                                 : QAbstractItemDelegate::RevertModelCache);
}

bool CEditableTreeCtrl::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent) {
    if (item == nullptr || newParent == nullptr) {
        return false;
    }
    // Climbs from the new parent to the top. With c below b below a, moving a under c meets b and
    // then a, and is refused: the branch would hang below itself.
    for (const QTreeWidgetItem* above = newParent->parent(); above != nullptr;
         above = above->parent()) {
        if (above == item) {
            return false;
        }
    }
    QTreeWidgetItem* oldParent = item->parent();
    if (newParent == item || newParent == oldParent) {
        return true;
    }
    if (oldParent != nullptr) {
        oldParent->takeChild(oldParent->indexOfChild(item));
    } else if (QTreeWidget* tree = item->treeWidget()) {
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
    }
    newParent->addChild(item);
    // The branch loses its expanded state on leaving the tree, so it is expanded after the item is
    // back in one.
    ExpandAll(item);
    return true;
}

} // namespace tarnwick::ui
