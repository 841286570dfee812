/*
 * Edits a list of levels as a chain of tree items: the constructor hangs each level under the one
 * before, the buttons change the chain, and accept() walks it from the root down to fill the list
 * again. Every item has at most one child, which is why the code looks only at child(0); Add() and
 * Delete() have to keep it so, or accept() would lose levels. levels_ refers to the caller's list,
 * which must outlive the dialog and is untouched until OK.
 */
#include "ui/dialogs/customise_filter_dialog.h"

#include "ui/dialogs/editable_tree.h"
#include "ui/text/display_text.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/dialog_units.h"

#include <QByteArray>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick::ui {

namespace {

constexpr int kBytesRole = Qt::UserRole;

// A level's item keeps the level's bytes, so an unedited level goes back byte for byte.
QTreeWidgetItem* MakeLevel(QTreeWidgetItem* parent, const std::string& level) {
    auto* item = new QTreeWidgetItem(parent, {ToDisplayText(level)});
    item->setData(0, kBytesRole, QByteArray::fromStdString(level));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

std::string LevelOf(const QTreeWidgetItem* item) {
    return EditedBytes(item->text(0), item->data(0, kBytesRole).toByteArray().toStdString());
}

} // namespace

CCustomiseFilterDlg::CCustomiseFilterDlg(std::vector<std::string>& levels, QWidget* parent)
    : QDialog(parent), levels_(levels), tree_(new CEditableTreeCtrl(this)) {
    setWindowTitle(QStringLiteral("Customise Filter"));

    root_ = new QTreeWidgetItem(tree_, {QStringLiteral("Game")});
    // The root is no level: it cannot be edited, Edit() and Delete() pass it over, and accept()
    // starts at its child.
    root_->setFlags(root_->flags() & ~Qt::ItemIsEditable);
    QTreeWidgetItem* last = root_;
    for (const std::string& level : levels_) {
        last->setExpanded(true);
        last = MakeLevel(last, level);
    }
    // Nothing is selected at first, so Add, Edit and Delete wait for a choice.
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();

    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* edit = new QPushButton(QStringLiteral("Edit"), this);
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    // A push button in a dialog is auto-default and would take Enter while it has the focus; with
    // that switched off, Enter goes to OK.
    for (QPushButton* button : {add, edit, remove, cancel}) {
        button->setAutoDefault(false);
    }

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {add, edit, remove}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("Filter tree structure:"), tree_), 0, 0);
    layout->addWidget(tree_, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);

    connect(add, &QPushButton::clicked, this, &CCustomiseFilterDlg::Add);
    connect(edit, &QPushButton::clicked, this, &CCustomiseFilterDlg::Edit);
    connect(remove, &QPushButton::clicked, this, &CCustomiseFilterDlg::Delete);
    connect(ok, &QPushButton::clicked, this, &CCustomiseFilterDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCustomiseFilterDlg::reject);
    ResizeToDialogUnits(this, 208, 142);
}

void CCustomiseFilterDlg::Add() {
    QTreeWidgetItem* selected = tree_->SelectedItem();
    if (selected == nullptr) {
        return;
    }
    // An edit still open is kept and closed first, since EditItem() below opens another.
    tree_->FinishEditing(true);
    // Read before the new level is added: in a childless item, child(0) would afterwards be the
    // new level itself.
    QTreeWidgetItem* formerChild = selected->childCount() > 0 ? selected->child(0) : nullptr;
    QTreeWidgetItem* added = MakeLevel(selected, "<somevar>");
    selected->setExpanded(true);
    if (formerChild != nullptr) {
        // In the chain a, b, adding at a first gives a two children; moving b below the new level
        // restores a single chain: a, new, b.
        CEditableTreeCtrl::MoveItem(formerChild, added);
        added->setExpanded(true); // the whole chain stays in view
    }
    tree_->EditItem(added);
}

void CCustomiseFilterDlg::Edit() {
    QTreeWidgetItem* selected = tree_->SelectedItem();
    if (selected == nullptr || selected == root_) {
        return;
    }
    tree_->EditItem(selected);
}

void CCustomiseFilterDlg::Delete() {
    QTreeWidgetItem* selected = tree_->SelectedItem();
    if (selected == nullptr || selected == root_) {
        return;
    }
    // The editor has to be gone before its item is deleted; what was typed is dropped along with
    // the level.
    tree_->FinishEditing(false);
    QTreeWidgetItem* parent = selected->parent();
    QTreeWidgetItem* child = selected->childCount() > 0 ? selected->child(0) : nullptr;
    if (child != nullptr) {
        // Deleting an item deletes everything below it, so the child is moved out first. In the
        // chain a, b, c, deleting b leaves a, c with c selected; deleting the last level selects
        // its parent.
        CEditableTreeCtrl::MoveItem(child, parent);
    }
    delete selected;
    tree_->SelectItem(child != nullptr ? child : parent);
}

void CCustomiseFilterDlg::accept() {
    if (tree_->IsEditing()) {
        tree_->FinishEditing(true);
        return;
    }
    levels_.clear();
    // Follows the single children down from the root; a root without a child leaves the list
    // empty.
    for (QTreeWidgetItem* item = root_->childCount() > 0 ? root_->child(0) : nullptr;
         item != nullptr; item = item->childCount() > 0 ? item->child(0) : nullptr) {
        levels_.push_back(LevelOf(item));
    }
    QDialog::accept();
}

void CCustomiseFilterDlg::reject() {
    if (tree_->IsEditing()) {
        tree_->FinishEditing(false);
        return;
    }
    QDialog::reject();
}

} // namespace tarnwick::ui
