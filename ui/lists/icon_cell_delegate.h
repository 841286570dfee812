#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace tarnwick::ui {

// Paints the cells of the padlock, PunkBuster and watched columns (SortedListModel::CellIconRole):
// the row's background, then the picture when the cell is a non-zero integer, at the cell's top,
// its left edge moved right by half the width the cell has to spare. The text never shows.
// Every other cell paints as usual.
class IconCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit IconCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Where the picture goes in a cell (the cell rectangle in, the picture's rectangle out).
    static QRect IconRect(const QRect& cell);

private:
    mutable QPixmap padlock_;
    mutable QPixmap punkBuster_;
    mutable QPixmap eye_;
    mutable qreal pixelRatio_ = 0;
};

} // namespace tarnwick::ui
