#pragma once

#include "ui/views/filter_tree_model.h"

#include <QTreeView>

namespace tarnwick::ui {

// The filter tree pane: the current game's servers grouped by the game's filter levels. A node
// the person selects (mouse or keyboard) restricts the server list to the servers below it; the
// program's own selections and expansions (the stored position of each game) are shown without
// being taken for the person's.
class CFilterView : public QTreeView {
    Q_OBJECT
public:
    explicit CFilterView(FilterTree& tree, QWidget* parent = nullptr);

    FilterTreeModel* Model() { return &model_; }

protected:
    // Ctrl+C copies the selected node's text while the tree has the focus.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowTreeState();
    void OnCurrentChanged(const QModelIndex& current);

    FilterTreeModel model_;
    // Set while the view mirrors what the program did, so that it is not taken for the person.
    bool mirroring_ = false;
};

} // namespace tarnwick::ui
