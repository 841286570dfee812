#pragma once

#include "core/document/filter_tree.h"

#include <QAbstractItemModel>

namespace tarnwick::ui {

// The document's filter tree as an item model: it follows the tree's listener, so a rebuild is
// one reset and each new value one insertion, and reports the tree's own expansions, selections
// and selector changes as signals for the view and the selectors.
class FilterTreeModel : public QAbstractItemModel, public FilterTreeListener {
    Q_OBJECT
public:
    explicit FilterTreeModel(const FilterTree& tree, QObject* parent = nullptr);
    ~FilterTreeModel() override;

    const FilterTree& Tree() const { return tree_; }
    QModelIndex IndexOf(const FilterNode* node) const;
    static const FilterNode* NodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void OnTreeAboutToReset() override;
    void OnTreeReset() override;
    void OnNodeAboutToBeInserted(const FilterNode& parent, int row) override;
    void OnNodeInserted(const FilterNode& parent, int row) override;
    void OnNodeExpanded(const FilterNode& node) override;
    void OnSelectionSet(const FilterNode* node) override;
    void OnSelectorChanged(Selector selector) override;

signals:
    // The program expanded a node, or selected one (invalid: none).
    void ExpandedByProgram(const QModelIndex& index);
    void SelectedByProgram(const QModelIndex& index);
    void SelectorChanged(tarnwick::Selector selector);

private:
    const FilterTree& tree_;
};

} // namespace tarnwick::ui
