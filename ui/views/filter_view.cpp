/*
 * Shows the filter tree and carries changes both ways between the view and the document. The
 * person's expansions and selections arrive as the view's own Qt signals and go to the document.
 * The program's arrive as model signals or a model reset and are applied to the view. Applying
 * them makes the view emit those same Qt signals, so mirroring_ is set meanwhile to keep
 * expansions and selections from being reported back.
 */
#include "ui/views/filter_view.h"

#include "core/document/server_browser_doc.h"
#include "ui/lists/cut_text_tips.h"
#include "ui/text/clipboard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace tarnwick::ui {

CFilterView::CFilterView(CServerBrowserDoc& document, QWidget* parent)
    : QTreeView(parent), document_(document), model_(document.GetFilterTree()) {
    setModel(&model_);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    ShowCutTextInToolTips(*this);
    // The selected node stays visible when the focus moves to the list.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    setPalette(colours);

    // Connected after setModel, where the view connects its own reset, because slots run in the
    // order of connection: the view first forgets the old tree, then ShowTreeState opens the new
    // one.
    connect(&model_, &QAbstractItemModel::modelReset, this, &CFilterView::ShowTreeState);
    connect(&model_, &FilterTreeModel::ExpandedByProgram, this, [this](const QModelIndex& index) {
        // Puts the earlier value back at the end of the scope rather than plain false, so nested
        // mirroring does not end too soon.
        const QScopedValueRollback mirror(mirroring_, true);
        expand(index);
    });
    connect(&model_, &FilterTreeModel::SelectedByProgram, this, [this](const QModelIndex& index) {
        const QScopedValueRollback mirror(mirroring_, true);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (index.isValid()) {
            scrollTo(index);
        }
    });
    // Needs the selection model that setModel created; giving the view another model would replace
    // it and leave this connection behind.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!mirroring_) {
            document_.SetFilterNodeExpanded(FilterTreeModel::NodeOf(index), true);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        document_.SetFilterNodeExpanded(FilterTreeModel::NodeOf(index), false);
    });
    ShowTreeState();
}

void CFilterView::ShowTreeState() {
    // After a rebuild the tree's nodes tell which are open; the selection comes from the tree.
    const QScopedValueRollback mirror(mirroring_, true);
    // Indexes still to visit. A node is expanded before its children are queued, and the children
    // of a closed node are not visited.
    std::vector<QModelIndex> open;
    for (int row = 0; row < model_.rowCount(); ++row) {
        open.push_back(model_.index(row, 0));
    }
    while (!open.empty()) {
        const QModelIndex index = open.back();
        open.pop_back();
        const FilterNode* node = FilterTreeModel::NodeOf(index);
        if (node == nullptr || !node->IsExpanded()) {
            continue;
        }
        expand(index);
        for (int row = 0; row < node->ChildCount(); ++row) {
            open.push_back(model_.index(row, 0, index));
        }
    }
    if (const FilterNode* selected = model_.Tree().Selected()) {
        selectionModel()->setCurrentIndex(model_.IndexOf(selected),
                                          QItemSelectionModel::ClearAndSelect);
    }
}

bool CFilterView::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key to keyPressEvent instead of triggering a
    // window shortcut on the same keys.
    if (event->type() == QEvent::ShortcutOverride && IsCopyKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}

void CFilterView::keyPressEvent(QKeyEvent* event) {
    if (IsCopyKey(*event)) {
        CopyToClipboard(currentIndex().data(Qt::DisplayRole).toString());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CFilterView::OnCurrentChanged(const QModelIndex& current) {
    // An invalid index means that there is no current node, which is not a choice to pass on.
    if (mirroring_ || !current.isValid()) {
        return;
    }
    document_.SelectFilterNode(FilterTreeModel::NodeOf(current));
}

} // namespace tarnwick::ui
