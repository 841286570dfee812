/*
 * Builds a window over one server record and copies the record's values into its widgets. The
 * constructor makes the models and lists, picks the player columns, lays out the two pages and
 * ends with Fill, which replaces the shown values whenever it runs. Refresh queries through the
 * document and then calls Fill, so the new data takes the same path as the first. The player keys
 * chosen at construction are shared state: they give both the column titles and the order of the
 * cells in each player row. Column widths wait for the first show, when the lists have their real
 * size.
 */
#include "ui/dialogs/server_details_dialog.h"

#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/servers/game_server.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/history_chart.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick::ui {

namespace {

// A dialog's list: one row selected at a time, first sorted by column 0 with reverse on, which
// puts the text in ascending order; every fill is sorted as the header then shows.
SortedTableView* MakeList(SortedListModel* model, QWidget* parent) {
    model->SetSortColumn(0);
    model->SetReverse(true);
    auto* list = new SortedTableView(parent);
    list->SetListModel(model);
    list->SetExtendedSelection(false);
    // Keeps about three rows visible, taking the vertical header's default section as the height
    // of a row.
    list->setMinimumHeight(list->verticalHeader()->defaultSectionSize() * 3);
    return list;
}

// Makes one column per title, in the same order. No titles give no columns, a case SizeColumns
// allows for.
std::vector<ListColumn> TextColumns(const std::vector<std::string>& titles) {
    std::vector<ListColumn> columns;
    for (const std::string& title : titles) {
        columns.push_back({ToDisplayText(title)});
    }
    return columns;
}

QString YesNo(bool yes) {
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

// Members are initialised in the order the header declares them, so both models exist before
// MakeList attaches them to their lists. The document and the server are kept as references, so
// both must outlive the dialog.
CServerDetailsDlg::CServerDetailsDlg(CServerBrowserDoc& document, GameServer& server,
                                     QWidget* parent)
    : QDialog(parent), document_(document), server_(server), address_(new QLineEdit(this)),
      infoModel_(new SortedListModel(this)), playerModel_(new SortedListModel(this)),
      infoList_(MakeList(infoModel_, this)), playerList_(MakeList(playerModel_, this)) {
    address_->setReadOnly(true);
    infoModel_->SetColumns({{QStringLiteral("Key")}, {QStringLiteral("Value")}});
    // The player columns of the server's own game (a Prey server reports the Doom 3 family).
    const GameDefinition* game = document.FindGame(server.GetGameId());
    // A server whose game is not found falls back to the current game. With no current game
    // either, playerKeys_ stays empty and the player list has no columns.
    if (game == nullptr) {
        game = document.GetCurrentGame();
    }
    if (game != nullptr) {
        playerKeys_ = game->GetPlayerColumns();
    }
    // The keys themselves serve as the titles, so a column's title and the value looked up for it
    // cannot drift apart.
    playerModel_->SetColumns(TextColumns(playerKeys_));
    // The value column takes the width the dialog gains.
    infoList_->horizontalHeader()->setStretchLastSection(true);

    auto* values = new QGridLayout;
    name_ = AddValue(values, QStringLiteral("Name:"));
    mod_ = AddValue(values, QStringLiteral("Mod:"));
    gameType_ = AddValue(values, QStringLiteral("Gametype:"));
    map_ = AddValue(values, QStringLiteral("Map:"));
    players_ = AddValue(values, QStringLiteral("Players:"));
    punkBuster_ = AddValue(values, QStringLiteral("Punkbuster:"));
    passworded_ = AddValue(values, QStringLiteral("Passworded:"));
    ping_ = AddValue(values, QStringLiteral("Ping:"));
    values->setColumnStretch(1, 1);
    values->setVerticalSpacing(2);

    // Right: the value texts above the player list, a fixed width that grows only in height.
    auto* side = new QWidget(this);
    side->setFixedWidth(DialogUnits(this, 150, 0).width());
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addLayout(values);
    sideLayout->addWidget(MakeBuddyLabel(QStringLiteral("P&layers:"), playerList_));
    sideLayout->addWidget(playerList_, 1);
    playerList_->setParent(side);

    auto* refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    auto* connectButton = new QPushButton(QStringLiteral("C&onnect"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Enter closes the dialog as long as no other button has the focus, rather than starting a
    // query or the game.
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(connectButton);
    buttons->addStretch(1);
    buttons->addWidget(close);

    // The details and the server's history on two pages.
    auto* details = new QWidget(this);
    auto* layout = new QGridLayout(details);
    // The page's frame already sets it apart: a narrow margin keeps the dialog's smallest size.
    layout->setContentsMargins(4, 4, 4, 4);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(MakeBuddyLabel(QStringLiteral("Server &IP:"), address_));
    addressRow->addWidget(address_, 1);
    layout->addLayout(addressRow, 0, 0);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("&Serverinfo:"), infoList_), 1, 0);
    layout->addWidget(infoList_, 2, 0);
    // Spans all three rows beside the address, the caption and the settings list. Only column 0
    // stretches, so added width goes to the settings.
    layout->addWidget(side, 0, 1, 3, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(details, QStringLiteral("&Details"));
    history_ = new HistoryChart(tabs_);
    tabs_->addTab(history_, QStringLiteral("&History"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabs_, 1);
    outer->addLayout(buttons);

    connect(refresh, &QPushButton::clicked, this, &CServerDetailsDlg::Refresh);
    connect(connectButton, &QPushButton::clicked, this, &CServerDetailsDlg::Connect);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    setSizeGripEnabled(true);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    ResizeToDialogUnits(this, 392, 282);
    // Fill writes to the value labels, both models and the chart, so it has to come after all of
    // them are made.
    Fill();
}

// Adds one caption with an empty value label and records the pair, so that ValueText can find the
// label again. Captions must differ, since that search stops at the first match.
QLabel* CServerDetailsDlg::AddValue(QGridLayout* grid, const QString& caption) {
    QLabel* value = MakePlainLabel(QString(), this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long name is cut at the edge (its tool tip shows all of it) rather than widening the
    // dialog.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An empty QGridLayout already counts one row, so the first caption lands in row 1 and row 0
    // stays empty; each later call goes one row below the last.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(value, row, 1);
    values_.emplace_back(caption, value);
    return value;
}

// An empty text also clears the tool tip, so none is left over from an earlier fill.
void CServerDetailsDlg::SetValue(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text.isEmpty() ? QString() : PlainToolTip(text));
}

// The caption must match exactly, colon included: "Map:" finds its label, while "Map" gives an
// empty string.
QString CServerDetailsDlg::ValueText(const QString& caption) const {
    for (const auto& [shown, label] : values_) {
        if (shown == caption) {
            return label->text();
        }
    }
    return {};
}

void CServerDetailsDlg::Fill() {
    const GameServer& server = server_;
    const QString address = ToDisplayText(server.GetAddressKey());
    // A server whose name is empty once its colours are gone is named by its address.
    const QString name = ToDisplayText(server.GetName());
    SetPlainWindowTitle(this, QStringLiteral("Server Details: ") +
                                  (name.trimmed().isEmpty() ? address : name));
    address_->setText(address);

    std::vector<ListRow> settings;
    for (const auto& [key, value] : server.info.Pairs()) {
        // The size is read before the push, so it is the row's position in the record: 0 for the
        // first pair, 1 for the second.
        settings.push_back({{key, value}, settings.size()});
    }
    infoModel_->SetRows(std::move(settings));

    std::vector<ListRow> players;
    for (const InfoMap& player : server.players) {
        ListRow row{{}, players.size()};
        for (const std::string& key : playerKeys_) {
            // One cell is added per key, even when the player lacks it. Skipping a missing key
            // would move the later values under the wrong titles.
            row.cells.push_back(player.Get(key, ""));
        }
        players.push_back(std::move(row));
    }
    playerModel_->SetRows(std::move(players));

    // Whether the server wants a password or runs PunkBuster is read with the current game's
    // keys, as the server list reads them.
    const GameDefinition* current = document_.GetCurrentGame();
    // Takes the getter rather than the key, so the game is touched only after the null check.
    // Without a current game each flag is false, and a server that does not send the key counts as
    // "0", also false.
    const auto flag = [&](std::string_view (GameDefinition::*key)() const) {
        return current != nullptr && server.info.GetInt((current->*key)(), "0") != 0;
    };
    const bool passworded = flag(&GameDefinition::GetPasswordKey);
    SetValue(name_, ToDisplayText(server.GetName()));
    SetValue(mod_, ToDisplayText(server.info.Get("gamename", "")));
    SetValue(gameType_, ToDisplayText(server.GetGameType()));
    SetValue(map_, ToDisplayText(server.GetMap()));
    // This text is the server's own "players" setting, not the number of rows in the player list,
    // so the two can differ.
    SetValue(players_, ToDisplayText(server.info.Get("players", "")));
    SetValue(punkBuster_, YesNo(flag(&GameDefinition::GetPunkBusterKey)));
    // A stored password matters only when the server asks for one: flag set and password stored
    // gives "Yes (Stored)", flag set alone gives "Yes", and a stored password without the flag
    // gives "No".
    SetValue(passworded_, passworded && !server.password.empty() ? QStringLiteral("Yes (Stored)")
                                                                 : YesNo(passworded));
    SetValue(ping_, QString::number(server.ping));
    history_->SetPoints(document_.GetPingHistory().Of(server.GetAddressKey()));
}

// The document takes a list of servers, so this one goes in as an array of one pointer. Fill shows
// what the record holds when that call returns, and the signal comes last, so listeners find the
// dialog already filled.
void CServerDetailsDlg::Refresh() {
    GameServer* const servers[] = {&server_};
    document_.RefreshServers(servers);
    Fill();
    emit Refreshed();
}

void CServerDetailsDlg::Connect() {
    document_.Connect(server_);
}

void CServerDetailsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show sizes the columns; hiding and showing the dialog again keeps the widths
    // the user has dragged.
    if (!columnsSized_) {
        columnsSized_ = true;
        SizeColumns();
    }
}

void CServerDetailsDlg::SizeColumns() {
    // The lists' columns share the room the lists first get.
    for (SortedTableView* list : {infoList_, playerList_}) {
        const int columns = list->model()->columnCount();
        if (columns > 0) {
            // The scroll bar's width is set aside even while no bar shows, so one that appears
            // later does not cover part of the last column.
            const int room =
                list->viewport()->width() - list->verticalScrollBar()->sizeHint().width();
            for (int column = 0; column < columns; ++column) {
                // With a viewport of 317 and a bar of 17, three columns get 300 / 3 = 100 pixels
                // each. The floor of 20 keeps columns usable when there are many of them or the
                // room is tiny or negative.
                list->setColumnWidth(column, std::max(20, room / columns));
            }
        }
    }
}

} // namespace tarnwick::ui
