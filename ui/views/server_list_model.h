#pragma once

#include "ui/lists/sorted_list_model.h"

#include <QColor>
#include <functional>
#include <vector>

namespace tarnwick {
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

// The server list's rows: a SortedListModel with one row per server record, whose text colour
// follows each row's tone (full servers, then favourites; see ServerRows). Each row keeps its
// record through every sort.
class ServerListModel : public SortedListModel {
    Q_OBJECT
public:
    // The row of one record: its cells and its tone (the row's data is the model's own).
    using RowMaker = std::function<ListRow(const GameServer&)>;

    explicit ServerListModel(QObject* parent = nullptr);

    // Replaces every row with one per server, sorted on the way in.
    void SetServers(std::vector<GameServer*> servers, const RowMaker& makeRow);
    // Makes every row (or the rows given) anew from its record, in place and without sorting.
    void RewriteServers(const RowMaker& makeRow);
    void RewriteServers(const std::vector<int>& rows, const RowMaker& makeRow);
    // Adds a row for each server at the end, without sorting.
    void AddServers(const std::vector<GameServer*>& servers, const RowMaker& makeRow);
    void Clear();

    // The record of a row; null outside the rows.
    const GameServer* ServerAt(int row) const;
    GameServer* ServerAt(int row);

    QColor FullColour() const { return full_; }
    QColor FavouritesColour() const { return favourites_; }
    // Repaints the rows at once.
    void SetColours(const QColor& full, const QColor& favourites);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Rows come and change with their records only.
    using SortedListModel::AppendRows;
    using SortedListModel::RewriteRows;
    using SortedListModel::SetRowCells;
    using SortedListModel::SetRows;

    // The row's record: ListRow::data indexes servers_.
    GameServer* RecordOf(const ListRow& row) const;
    ListRow RemadeRow(const ListRow& row, const RowMaker& makeRow) const;

    std::vector<GameServer*> servers_;
    QColor full_;
    QColor favourites_;
};

} // namespace tarnwick::ui
