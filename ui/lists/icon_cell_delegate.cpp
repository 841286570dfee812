/*
 * Paints a picture in place of the text in cells whose model data names one, and leaves other
 * cells to the base delegate. The styled background goes down first, then the picture, unless the
 * cell's text reads as 0. The pixmaps are kept between calls in mutable members, as paint is
 * const, and are redrawn when the device's pixel ratio changes.
 */
#include "ui/lists/icon_cell_delegate.h"

#include "core/servers/info_map.h"
#include "ui/icons/list_icons.h"
#include "ui/lists/sorted_list_model.h"

#include <QApplication>
#include <QPainter>

namespace tarnwick::ui {

IconCellDelegate::IconCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A cell 31 wide has 19 to spare, so the picture moves right by 9. In a cell narrower than the
// picture it starts at the left edge.
QRect IconCellDelegate::IconRect(const QRect& cell) {
    const int spare = cell.width() - kListIconSize;
    return {cell.left() + (spare > 0 ? spare / 2 : 0), cell.top(), kListIconSize, kListIconSize};
}

void IconCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto icon = static_cast<CellIcon>(index.data(SortedListModel::CellIconRole).toInt());
    if (icon != CellIcon::Padlock && icon != CellIcon::PunkBuster && icon != CellIcon::Eye) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background with the selection, as any cell of the row has it, but no text.
    QStyleOptionViewItem background = option;
    // Fills in text and icon from the model, so the clearing below has to come after it.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QString text = index.data(Qt::DisplayRole).toString();
    if (ParseLeadingInt(text.toStdString()) == 0) {
        return;
    }
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    // The first paint finds pixelRatio_ at 0 and so builds the pixmaps.
    if (ratio != pixelRatio_) {
        padlock_ = PadlockPixmap(ratio);
        punkBuster_ = PunkBusterPixmap(ratio);
        eye_ = EyePixmap(ratio);
        pixelRatio_ = ratio;
    }
    const QPixmap& picture = icon == CellIcon::Padlock      ? padlock_
                             : icon == CellIcon::PunkBuster ? punkBuster_
                                                            : eye_;
    painter->drawPixmap(IconRect(option.rect), picture);
}

} // namespace tarnwick::ui
