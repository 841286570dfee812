/*
 * Searches the players of the stored servers by name and passes the chosen server on as signals.
 * Changes in the document reach OnUpdate, which marks the index stale; Search rebuilds a stale
 * index, asks it for the typed text and fills the list model and found_ together. Each list row
 * carries its place in found_, so CurrentServer can go from a sorted row back to a game and
 * address. ChooseCurrent then emits JoinRequested or ServerChosen, and the receiver does the rest.
 */
#include "ui/players/find_player_window.h"

#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/masters/master_server.h"
#include "core/servers/game_server.h"
#include "ui/lists/sorted_table_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

namespace tarnwick::ui {

namespace {

// A first letter can match a third of all players: the list shows this many, the count all.
constexpr std::size_t kMaxShown = 1000;

} // namespace

FindPlayerWindow::FindPlayerWindow(CServerBrowserDoc& document, QWidget* parent)
    : QDialog(parent), document_(document) {
    setWindowTitle(tr("Find player"));
    setModal(false);
    setObjectName(QStringLiteral("findPlayer"));

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Part of a player's name"));
    search_->setClearButtonEnabled(true);
    allGames_ = new QCheckBox(tr("&All games"), this);
    auto* label = new QLabel(tr("&Player:"), this);
    label->setBuddy(search_);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(search_, 1);
    top->addWidget(allGames_);

    model_.SetColumns({{tr("Player"), SortKind::Text},
                       {tr("Score"), SortKind::WholeNumber},
                       {tr("Ping"), SortKind::WholeNumber},
                       {tr("Server"), SortKind::Text},
                       {tr("Map"), SortKind::Text},
                       {tr("Players"), SortKind::Text},
                       {tr("Server ping"), SortKind::WholeNumber},
                       {tr("Game"), SortKind::Text}});
    // The order found (the list's) until the person clicks a header.
    model_.SetSortColumn(-1);
    list_ = new SortedTableView(this);
    list_->SetListModel(&model_);
    list_->setObjectName(QStringLiteral("foundPlayers"));

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    join_ = new QPushButton(tr("&Join"), this);
    refresh_ = new QPushButton(tr("&Refresh"), this);
    refresh_->setToolTip(tr("Refreshes the current game's servers, then searches again"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(join_, QDialogButtonBox::ActionRole);
    buttons->addButton(refresh_, QDialogButtonBox::ActionRole);
    // Enter in the field must not press a button: it chooses the row.
    for (QAbstractButton* button : buttons->buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(760, 420);

    connect(search_, &QLineEdit::textChanged, this, &FindPlayerWindow::Search);
    // Enter with no current row takes the first one, so typing a name and pressing Enter is enough
    // to choose a server. With an empty list ChooseCurrent finds no row and does nothing.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (model_.RowCount() > 0 && !list_->currentIndex().isValid()) {
            list_->selectRow(0);
        }
        ChooseCurrent(false);
    });
    connect(allGames_, &QCheckBox::toggled, this, [this] {
        // The box decides which games Rebuild reads, so the index built for the other setting no
        // longer fits.
        indexStale_ = true;
        Search();
    });
    connect(list_, &QAbstractItemView::activated, this, [this] { ChooseCurrent(false); });
    connect(join_, &QPushButton::clicked, this, [this] { ChooseCurrent(true); });
    // The window does not refresh by itself: it asks through the signal and learns of the outcome
    // in OnUpdate.
    connect(refresh_, &QPushButton::clicked, this, [this] { emit RefreshRequested(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    // A view has no selection model before it is given a model, so this connection has to follow
    // SetListModel.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &FindPlayerWindow::UpdateButtons);
    // Registered last, since an update may run Search, which needs the widgets made above.
    document_.AddView(this);
    UpdateButtons();
}

// The document holds a pointer to this view, so it must be taken back before the members go.
FindPlayerWindow::~FindPlayerWindow() {
    document_.RemoveView(this);
}

void FindPlayerWindow::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    switch (hint) {
    case HINT_GAME_CHANGED:
    case HINT_SERVERS_CHANGED:
    case HINT_SERVERS_REFRESHED:
        // A hidden window just notes the change and saves the work; the next Search rebuilds.
        indexStale_ = true;
        if (isVisible()) {
            Search();
        }
        return;
    default:
        return;
    }
}

// Hits lead back to server records, so the index must be built anew after those change and before
// Find is asked again. With no current game and "All games" off, every game is skipped and the
// index ends up empty.
void FindPlayerWindow::Rebuild() {
    index_.Clear();
    for (const auto& game : document_.Games()) {
        if (!allGames_->isChecked() && game.get() != document_.GetCurrentGame()) {
            continue;
        }
        if (const MasterServer* master = game->GetMasterServer()) {
            for (const auto& server : master->Servers()) {
                index_.AddServer(game->GetGameId(), *server);
            }
        }
    }
    indexStale_ = false;
}

void FindPlayerWindow::Search() {
    // A refresh writes the records meanwhile; its end tells this window to search again.
    if (document_.IsBusy()) {
        // The old rows and the stale mark stay as they are, so the search after the refresh still
        // rebuilds.
        return;
    }
    if (indexStale_) {
        Rebuild();
    }
    // The bytes need a name of their own: the string_view given to Find points into them.
    const QByteArray typed = search_->text().toUtf8();
    const std::vector<PlayerHit> hits = index_.Find(std::string_view(typed.data(), typed.size()));
    found_.clear();
    // Never more than there are hits, as first() below requires: 12 hits give 12, 2500 give 1000.
    const std::size_t shown = std::min(hits.size(), kMaxShown);
    found_.reserve(shown);
    std::vector<ListRow> rows;
    rows.reserve(shown);
    for (const PlayerHit& hit : std::span(hits).first(shown)) {
        const GameServer& server = *hit.server;
        const InfoMap& player = server.players[hit.player];
        ListRow row;
        // The index that this row's entry gets in found_ when it is pushed below; both happen once
        // per hit, so they stay in step.
        row.data = found_.size();
        row.sortsLast = player.GetBool("bot", "0");
        std::string name = player.Get("name", "");
        if (row.sortsLast) {
            name += " (bot)";
        }
        row.cells = {std::move(name),
                     player.Get("score", ""),
                     player.Get("ping", ""),
                     server.GetName(),
                     server.GetMap(),
                     server.info.Get("players", ""),
                     std::to_string(server.ping),
                     std::string(GameInfoOf(hit.game).displayName)};
        rows.push_back(std::move(row));
        // The address is copied, not a pointer to the server kept, so a row can still be chosen
        // after the records have changed.
        found_.push_back({hit.game, server.GetAddressKey()});
    }
    model_.SetRows(std::move(rows));
    if (search_->text().isEmpty()) {
        status_->setText(tr("Type part of a player's name."));
    } else if (found_.empty()) {
        status_->setText(tr("No player found."));
    } else {
        status_->setText(found_.size() == 1 ? tr("1 player found.")
                                            : tr("%1 players found.").arg(found_.size()));
    }
    UpdateButtons();
}

// Both outputs are left untouched when it returns false.
bool FindPlayerWindow::CurrentServer(GameId& game, std::string& address) const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) {
        return false;
    }
    // The view's row number changes with sorting, the row's data does not: if the entry found
    // third is sorted to the top, row 0 still carries 2 and leads to found_[2].
    const auto at = static_cast<std::size_t>(model_.Row(current.row()).data);
    if (at >= found_.size()) {
        return false;
    }
    game = found_[at].game;
    address = found_[at].address;
    return true;
}

void FindPlayerWindow::ChooseCurrent(bool join) {
    // Just a starting value: CurrentServer overwrites it before it is used.
    GameId game = GAME_QUAKE3;
    std::string address;
    if (!CurrentServer(game, address)) {
        return;
    }
    if (join) {
        emit JoinRequested(game, address);
    } else {
        emit ServerChosen(game, address);
    }
}

void FindPlayerWindow::UpdateButtons() {
    join_->setEnabled(list_->currentIndex().isValid());
    // Refresh works on the current game, so it needs one, and it waits while the document is busy.
    refresh_->setEnabled(document_.GetCurrentGame() != nullptr && !document_.IsBusy());
}

} // namespace tarnwick::ui
