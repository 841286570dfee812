#include "ui/window/pane_layout.h"

#include "core/settings/settings_layout.h"

#include <QEvent>
#include <QSplitter>
#include <algorithm>

namespace tarnwick::ui {

PaneLayout::PaneLayout(QWidget& window, QSplitter& outer, QSplitter& inner,
                       const WindowSettings& read)
    : QObject(&window), window_(window), outer_(outer), inner_(inner), width_(read.filterTreeWidth),
      treeHeight_(read.filterTreeHeight), infoHeight_(read.serverInfoHeight) {
    // Only a drag of a divider moves a splitter this way; the program's own changes do not.
    connect(&outer_, &QSplitter::splitterMoved, this, [this] { widthMoved_ = true; });
    connect(&inner_, &QSplitter::splitterMoved, this, [this] { heightsMoved_ = true; });
    window_.installEventFilter(this);
}

bool PaneLayout::eventFilter(QObject* watched, QEvent* event) {
    // The window's layout has given the splitters their new size by the time the window itself
    // hears of a show or a resize.
    if (watched == &window_) {
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            Apply();
        } else if (event->type() == QEvent::Resize && shown_) {
            Apply();
        }
    }
    return false;
}

void PaneLayout::Apply() {
    if (!widthMoved_) {
        const int columns = outer_.contentsRect().width() - outer_.handleWidth();
        outer_.setSizes({width_, std::max(0, columns - width_)});
        appliedColumns_ = outer_.sizes();
    }
    if (!heightsMoved_) {
        const int client = outer_.height();
        const int tree = treeHeight_.value_or(DefaultOf(kFilterTreeHeight, client));
        const int info = infoHeight_.value_or(DefaultOf(kServerInfoHeight, client));
        // The players take what is left between the handles; what is too little to show them
        // leaves them collapsed.
        const int rows = inner_.contentsRect().height() - 2 * inner_.handleWidth();
        int players = rows - tree - info;
        if (QWidget* bottom = inner_.widget(2);
            bottom != nullptr && players < bottom->minimumSizeHint().height()) {
            players = 0;
        }
        inner_.setSizes({tree, info, players});
        appliedRows_ = inner_.sizes();
    }
}

void PaneLayout::Store(WindowSettings& saved) const {
    // A window never shown (started in the tray) keeps the sizes it read.
    if (!shown_) {
        return;
    }
    const QList<int> columns = outer_.sizes();
    saved.filterTreeWidth = columns == appliedColumns_ ? width_ : columns.value(0);
    const QList<int> rows = inner_.sizes();
    if (rows == appliedRows_) {
        // What was read stays, even where the splitter rounded or a pane had to give way.
        saved.filterTreeHeight = treeHeight_;
        saved.serverInfoHeight = infoHeight_;
    } else {
        saved.filterTreeHeight = rows.value(0);
        saved.serverInfoHeight = rows.value(1);
    }
}

} // namespace tarnwick::ui
