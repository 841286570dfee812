/*
 * Shows the selected server's settings as a two-column table, with a line of ping figures and a
 * small chart beneath it. The view joins the document's views when made and leaves them when
 * destroyed; in between, OnUpdate fetches the selected server again and Fill rebuilds everything
 * from it. The ping line and the chart are child widgets, not rows: updateGeometries keeps room
 * for them in the viewport's bottom margin and PlaceSparkline puts them there. That room depends
 * on what they hold, so Fill sets their content first and the geometry after it.
 */
#include "ui/views/server_info_view.h"

#include "core/document/server_browser_doc.h"
#include "core/servers/game_server.h"
#include "ui/text/clipboard.h"
#include "ui/text/display_text.h"
#include "ui/widgets/history_chart.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>

namespace tarnwick::ui {

CServerInfoView::CServerInfoView(CServerBrowserDoc& document, int leftColumnWidth, QWidget* parent)
    : SortedTableView(parent), document_(document) {
    model_.SetColumns(
        {{QStringLiteral("Key"), SortKind::Text}, {QStringLiteral("Value"), SortKind::Text}});
    // The header has its two sections only once the model is attached, so the widths and the
    // resize mode below come after this.
    SetListModel(&model_);
    sparkline_ = new Sparkline(this);
    sparkline_->setObjectName(QStringLiteral("sparkline"));
    sparkline_->hide();
    pingLine_ = new QLabel(this);
    pingLine_->setObjectName(QStringLiteral("pingLine"));
    pingLine_->setTextFormat(Qt::PlainText);
    pingLine_->setContentsMargins(4, 0, 4, 0);
    // The pane is often narrow: the line wraps rather than lose its end.
    pingLine_->setWordWrap(true);
    pingLine_->hide();
    // A stored width of 232 gives each column 100 pixels; a width under 32 is held at 0.
    const int width = std::max(0, (leftColumnWidth - 32) / 2);
    setColumnWidth(0, width);
    setColumnWidth(1, width);
    // The values take what the keys leave of the pane, however little.
    horizontalHeader()->setMinimumSectionSize(fontMetrics().averageCharWidth() * 2);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copy"), this, &CServerInfoView::Copy);
        menu.exec(viewport()->mapToGlobal(position));
    });
    // Joined last, when the model and both child widgets exist, since an update fills all three.
    document_.AddView(this);
}

CServerInfoView::~CServerInfoView() {
    document_.RemoveView(this);
}

void CServerInfoView::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    // A change of game leaves no server selected, so the pane empties then as well.
    if (hint == HINT_SELECTION_CHANGED || hint == HINT_SERVERS_REFRESHED ||
        hint == HINT_GAME_CHANGED) {
        Fill(document_.GetSelectedServer());
    }
}

// A null server takes the same path with no rows, no points and an empty ping text, which empties
// the table and hides both widgets below it.
void CServerInfoView::Fill(const GameServer* server) {
    std::vector<ListRow> rows;
    if (server != nullptr) {
        rows.reserve(server->info.Pairs().size());
        for (const auto& [key, value] : server->info.Pairs()) {
            rows.push_back({{key, value}});
        }
    }
    model_.SetRows(std::move(rows));
    // Below the settings, the last pings of the server's history.
    sparkline_->SetPoints(server != nullptr ? document_.GetPingHistory().Of(server->GetAddressKey())
                                            : std::vector<PingPoint>());
    sparkline_->setVisible(!sparkline_->Points().empty());
    const QString pingText = server != nullptr ? PingLineText(*server) : QString();
    pingLine_->setText(pingText);
    pingLine_->setVisible(!pingText.isEmpty());
    // The bottom margin depends on the text and the points just set, so it is worked out again
    // here.
    updateGeometries();
    if (model_.RowCount() > 0) {
        // The keys show whole, unless they would leave the values less than a third.
        const int keys = std::max(sizeHintForColumn(0), horizontalHeader()->sectionSizeHint(0));
        // In a viewport 300 pixels wide, keys that need 120 get 120 and keys that need 260 get
        // 200, unless the column is wider than 200 already: then that width is the limit.
        setColumnWidth(0, std::min(keys, std::max(columnWidth(0), viewport()->width() * 2 / 3)));
    }
}

// The middle figure is the server's own ping, not one of the samples' fields. An empty result
// makes Fill hide the line; a negative minimum gives one whatever the number sent.
QString CServerInfoView::PingLineText(const GameServer& server) {
    const PingSamples& samples = server.pingSamples;
    // One sample says no more than the ping column.
    if (samples.sent < 2 || samples.min < 0) {
        return {};
    }
    QString text = QStringLiteral("Ping min / median / max: ") + QString::number(samples.min) +
                   QStringLiteral(" / ") + QString::number(server.ping) + QStringLiteral(" / ") +
                   QString::number(samples.max) + QStringLiteral(" ms, ") +
                   QString::number(samples.lost) + QStringLiteral(" of ") +
                   QString::number(samples.sent) + QStringLiteral(" samples lost");
    if (samples.lost > 0) {
        text +=
            QStringLiteral(" (") + QString::number(samples.LossPercent()) + QStringLiteral(" %)");
    }
    return text;
}

// A wrapped text grows taller as the pane gets narrower, so the height is asked for the viewport's
// present width.
int CServerInfoView::PingLineHeight() const {
    return pingLine_->text().isEmpty() ? 0 : pingLine_->heightForWidth(viewport()->width());
}

// QRect::bottom() is the last pixel row inside the viewport, so one more is the first row below
// it. Without a ping text the line is 0 high and the chart moves up to the table.
void CServerInfoView::PlaceSparkline() {
    const QRect shown = viewport()->geometry();
    const int line = PingLineHeight();
    pingLine_->setGeometry(shown.left(), shown.bottom() + 1, shown.width(), line);
    sparkline_->setGeometry(shown.left(), shown.bottom() + 1 + line, shown.width(),
                            kSparklineHeight);
}

void CServerInfoView::updateGeometries() {
    // The base class sets the headers' margins, so it runs first and the bottom margin is put in
    // afterwards.
    SortedTableView::updateGeometries();
    if (sparkline_ == nullptr || pingLine_ == nullptr) {
        return; // still being made
    }
    // The table keeps its headers in the viewport's margins; the sparkline takes the bottom one.
    const QMargins margins = viewportMargins();
    const int bottom = PingLineHeight() + (sparkline_->Points().empty() ? 0 : kSparklineHeight);
    // New margins resize the viewport, which can lead back here; setting them only when they
    // differ lets that come to rest.
    if (margins.bottom() != bottom) {
        setViewportMargins(margins.left(), margins.top(), margins.right(), bottom);
    }
    PlaceSparkline();
}

QString CServerInfoView::CopyText() const {
    QString text;
    for (const int row : SelectedRows()) {
        // A row adds at least " = ", so an empty text means that this is the first one.
        if (!text.isEmpty()) {
            text += QStringLiteral(", ");
        }
        text += ToDisplayText(model_.Cell(row, 0)) + QStringLiteral(" = ") +
                ToDisplayText(model_.Cell(row, 1));
    }
    return text;
}

// With no row selected the result holds an empty text; it is never without a value.
std::optional<QString> CServerInfoView::SelectionText() const {
    QStringList lines;
    for (const int row : SelectedRows()) {
        lines.append(ToDisplayText(model_.Cell(row, 0)) + QStringLiteral(" = ") +
                     ToDisplayText(model_.Cell(row, 1)));
    }
    return lines.join(QLatin1Char('\n'));
}

void CServerInfoView::Copy() {
    CopyToClipboard(CopyText());
}

} // namespace tarnwick::ui
