#pragma once

#include "ui/lists/sorted_list_model.h"

#include <QColor>

namespace tarnwick::ui {

// The server list's rows: a SortedListModel whose text colour follows each row's tone (full
// servers, then favourites; see ServerRows).
class ServerListModel : public SortedListModel {
    Q_OBJECT
public:
    explicit ServerListModel(QObject* parent = nullptr);

    QColor FullColour() const { return full_; }
    QColor FavouritesColour() const { return favourites_; }
    // Repaints the rows at once.
    void SetColours(const QColor& full, const QColor& favourites);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QColor full_;
    QColor favourites_;
};

} // namespace tarnwick::ui
