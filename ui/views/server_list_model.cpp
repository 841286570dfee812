#include "ui/views/server_list_model.h"

#include "ui/views/server_rows.h"

namespace tarnwick::ui {

ServerListModel::ServerListModel(QObject* parent)
    : SortedListModel(parent), full_(Qt::red), favourites_(Qt::blue) {}

void ServerListModel::SetColours(const QColor& full, const QColor& favourites) {
    full_ = full;
    favourites_ = favourites;
    if (RowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole});
    }
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::ForegroundRole) {
        return SortedListModel::data(index, role);
    }
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (static_cast<RowTone>(Row(index.row()).mark)) {
    case RowTone::Full:
        return full_;
    case RowTone::Favourite:
        return favourites_;
    case RowTone::Normal:
        break;
    }
    return {};
}

} // namespace tarnwick::ui
