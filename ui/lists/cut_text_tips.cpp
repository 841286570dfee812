/*
 * Filters the events of an item view's viewport and answers its tool tip events itself. For the
 * cell under the mouse it compares the width the content asks for with the width in sight, and
 * shows the text only when that is too small.
 */
#include "ui/lists/cut_text_tips.h"

#include "ui/lists/sorted_list_model.h"
#include "ui/text/plain_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace tarnwick::ui {

namespace {

class CutTextTips : public QObject {
public:
    explicit CutTextTips(QAbstractItemView& view)
        : QObject(&view), view_(view), viewport_(view.viewport()) {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The viewport hears of its own end while the view is half destroyed: only a tool tip
        // event, which cannot come then, reaches the view.
        if (event->type() != QEvent::ToolTip || watched != viewport_) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_.indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        // Only the part inside the viewport counts: a cell 100 wide with 30 scrolled out has 70
        // left, so a size hint of 90 gets a tip.
        const QRect shown = view_.visualRect(index).intersected(view_.viewport()->rect());
        if (!index.isValid() || text.isEmpty() || DrawsAPicture(index) ||
            view_.sizeHintForIndex(index).width() <= shown.width()) {
            QToolTip::hideText();
            return true;
        }
        // Passing the visible rectangle makes Qt hide the tip once the mouse leaves the cell.
        QToolTip::showText(help->globalPos(), PlainToolTip(text), view_.viewport(), shown);
        return true;
    }

private:
    static bool DrawsAPicture(const QModelIndex& index) {
        const auto icon = static_cast<CellIcon>(index.data(SortedListModel::CellIconRole).toInt());
        return icon == CellIcon::Padlock || icon == CellIcon::PunkBuster || icon == CellIcon::Eye;
    }

    QAbstractItemView& view_;
    QObject* viewport_;
};

} // namespace

void ShowCutTextInToolTips(QAbstractItemView& view) {
    // The view becomes the filter's parent and deletes it.
    new CutTextTips(view);
}

} // namespace tarnwick::ui
