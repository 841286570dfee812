#pragma once

#include "ui/views/filter_tree_model.h"

#include <QTreeView>

namespace tarnwick {
class CServerBrowserDoc;
} // namespace tarnwick

namespace tarnwick::ui {

// The filter tree pane: the document's filter tree, the current game's servers grouped by the
// game's filter levels. A node the person selects (mouse or keyboard) goes to the document, which
// restricts the server list to the servers below it; the program's own selections and
// expansions (the stored position of each game) are shown without being taken for the person's.
class CFilterView : public QTreeView {
    Q_OBJECT
public:
    explicit CFilterView(CServerBrowserDoc& document, QWidget* parent = nullptr);

    FilterTreeModel* Model() { return &model_; }

protected:
    // Ctrl+C copies the selected node's text while the tree has the focus.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowTreeState();
    void OnCurrentChanged(const QModelIndex& current);

    CServerBrowserDoc& document_;
    FilterTreeModel model_;
    // Set while the view mirrors what the program did, so that it is not taken for the person.
    bool mirroring_ = false;
};

} // namespace tarnwick::ui
