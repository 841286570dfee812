/*
 * Presents the filter tree through Qt's item model interface without copying it: an index carries
 * a pointer to its node, and rows, parents and texts are read from the tree on demand. Resets and
 * insertions arrive as a pair of calls around the change, which Qt needs to keep views and
 * persistent indexes in step. The other listener calls are passed on as signals.
 */
#include "ui/views/filter_tree_model.h"

#include "ui/text/display_text.h"

namespace tarnwick::ui {

FilterTreeModel::FilterTreeModel(const FilterTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    // The tree must outlive this model, whose destructor still calls it.
    tree_.AddListener(this);
}

FilterTreeModel::~FilterTreeModel() {
    tree_.RemoveListener(this);
}

const FilterNode* FilterTreeModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<const FilterNode*>(index.internalPointer()) : nullptr;
}

QModelIndex FilterTreeModel::IndexOf(const FilterNode* node) const {
    if (node == nullptr) {
        return {};
    }
    // The pointer is what identifies the node later, so a node has to keep its address for as long
    // as an index to it may be used.
    return createIndex(node->Row(), 0, const_cast<FilterNode*>(node));
}

QModelIndex FilterTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        // The root is shown as an item of its own, the single top-level row; its children start
        // one level below.
        return row == 0 && tree_.Root() != nullptr ? IndexOf(tree_.Root()) : QModelIndex();
    }
    const FilterNode* node = NodeOf(parent);
    return row < node->ChildCount() ? IndexOf(node->Child(row)) : QModelIndex();
}

QModelIndex FilterTreeModel::parent(const QModelIndex& child) const {
    const FilterNode* node = NodeOf(child);
    return node != nullptr ? IndexOf(node->Parent()) : QModelIndex();
}

int FilterTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return tree_.Root() != nullptr ? 1 : 0;
    }
    return parent.column() == 0 ? NodeOf(parent)->ChildCount() : 0;
}

int FilterTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

QVariant FilterTreeModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::DoNotUseParent)) {
        return {};
    }
    return ToDisplayText(NodeOf(index)->Text());
}

void FilterTreeModel::OnTreeAboutToReset() {
    beginResetModel();
}

void FilterTreeModel::OnTreeReset() {
    endResetModel();
}

void FilterTreeModel::OnNodeAboutToBeInserted(const FilterNode& parent, int row) {
    // Has to run before the tree adds the node, while the row count is still the old one. First
    // and last row are equal because one node is added at a time.
    beginInsertRows(IndexOf(&parent), row, row);
}

void FilterTreeModel::OnNodeInserted(const FilterNode& /*parent*/, int /*row*/) {
    endInsertRows();
}

void FilterTreeModel::OnNodeExpanded(const FilterNode& node) {
    emit ExpandedByProgram(IndexOf(&node));
}

void FilterTreeModel::OnSelectionSet(const FilterNode* node) {
    emit SelectedByProgram(IndexOf(node));
}

void FilterTreeModel::OnSelectorChanged(Selector selector) {
    emit SelectorChanged(selector);
}

} // namespace tarnwick::ui
