/*
 * Ties each row of the server list to its record by an index: a row's data is the record's place
 * in servers_, so a sort moves the rows while servers_ stays as it is. The index is stamped on
 * after the RowMaker has made the row, and RecordOf turns it back into a pointer. The records are
 * not owned here and must live as long as the rows that point to them.
 */
#include "ui/views/server_list_model.h"

#include "ui/views/server_rows.h"

namespace tarnwick::ui {

ServerListModel::ServerListModel(QObject* parent)
    : SortedListModel(parent), full_(Qt::red), favourites_(Qt::blue) {}

void ServerListModel::SetServers(std::vector<GameServer*> servers, const RowMaker& makeRow) {
    std::vector<ListRow> rows;
    rows.reserve(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        rows.push_back(makeRow(*servers[i]));
        rows.back().data = i;
    }
    // Set before the rows, so whatever reads the new rows as they come in finds their records.
    servers_ = std::move(servers);
    SetRows(std::move(rows));
}

// The row must have a record, which is read without a test. The index is carried over because the
// maker does not set it.
ListRow ServerListModel::RemadeRow(const ListRow& row, const RowMaker& makeRow) const {
    ListRow remade = makeRow(*RecordOf(row));
    remade.data = row.data;
    return remade;
}

void ServerListModel::RewriteServers(const RowMaker& makeRow) {
    RewriteRows([&](ListRow& row) { row = RemadeRow(row, makeRow); });
}

void ServerListModel::RewriteServers(const std::vector<int>& rows, const RowMaker& makeRow) {
    RewriteRows(rows, [&](ListRow& row) { row = RemadeRow(row, makeRow); });
}

void ServerListModel::AddServers(const std::vector<GameServer*>& servers, const RowMaker& makeRow) {
    std::vector<ListRow> rows;
    rows.reserve(servers.size());
    for (GameServer* server : servers) {
        rows.push_back(makeRow(*server));
        // The size before the push is the new record's index: with 5 records held, the first added
        // row gets 5 and the next 6.
        rows.back().data = servers_.size();
        servers_.push_back(server);
    }
    AppendRows(std::move(rows));
}

void ServerListModel::Clear() {
    servers_.clear();
    SortedListModel::Clear();
}

GameServer* ServerListModel::RecordOf(const ListRow& row) const {
    return row.data < servers_.size() ? servers_[row.data] : nullptr;
}

const GameServer* ServerListModel::ServerAt(int row) const {
    return row >= 0 && row < RowCount() ? RecordOf(Row(row)) : nullptr;
}

GameServer* ServerListModel::ServerAt(int row) {
    return row >= 0 && row < RowCount() ? RecordOf(Row(row)) : nullptr;
}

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
    // An empty value leaves the text in the view's ordinary colour.
    return {};
}

} // namespace tarnwick::ui
