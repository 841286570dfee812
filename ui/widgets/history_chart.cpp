/*
 * Draws a server's ping and player history as a full chart and as a small trend line.
 * LayOutHistory does the geometry for both: it turns points, oldest first, into scales, bar
 * rectangles, ping lines and map changes within a given plot area. The chart lays out again for
 * each paint and each tool tip lookup, always from the same points and PlotArea, so what is hit
 * matches what is drawn. The sparkline replaces the times with indexes before laying out and uses
 * only the ping lines.
 */
#include "ui/widgets/history_chart.h"

#include "core/servers/game_server.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace tarnwick::ui {

namespace {

constexpr int kMargin = 6;
// How near the pointer must be to a point for its tool tip, in pixels.
constexpr qreal kNearPixels = 12;

// A ping at or above kNoReply is a marker for a missing answer, not a time, so it must stay out of
// scales and lines.
bool Silent(const PingPoint& point) {
    return point.ping >= GameServer::kNoReply;
}

// A round scale over the value: 1, 2 or 5 times a power of ten.
int RoundScale(int value) {
    // Tries 1, 2, 5, 10, 20, 50, 100 and so on until one reaches the value: 70 gives 100, while 50
    // stays 50. Anything below 1 gives 1, so the result can be divided by.
    int step = 1;
    while (true) {
        for (const int factor : {1, 2, 5}) {
            if (step * factor >= value) {
                return step * factor;
            }
        }
        step *= 10;
    }
}

// A share of 0 gives a and 1 gives b. Mixing palette colours this way keeps the greys readable on
// light and dark themes.
QColor Blend(const QColor& a, const QColor& b, qreal share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

QString Counted(int count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

HistoryChartLayout LayOutHistory(const std::vector<PingPoint>& points, const QRectF& plot) {
    HistoryChartLayout layout;
    if (points.empty()) {
        return layout;
    }
    // Starting at 1 keeps both scales above zero when no point answered or nobody played, since
    // the heights below are divided by them.
    int highestPing = 1;
    int highestPlayers = 1;
    for (const PingPoint& point : points) {
        if (!Silent(point)) {
            highestPing = std::max(highestPing, point.ping);
        }
        // Humans and bots are stacked in one bar, so the scale has to cover their sum.
        highestPlayers = std::max(highestPlayers, point.humans + point.bots);
    }
    layout.pingScale = RoundScale(highestPing);
    layout.playerScale = RoundScale(highestPlayers);

    const std::int64_t first = points.front().time;
    const std::int64_t span = points.back().time - first;
    // Each point gets an equal share of the width for its bar, but its place follows its time. The
    // first and last points sit half a slot inside the edges, so their bars don't stick out. With
    // 4 points on a width of 400 the slot is 100 and the bar 60; times 0, 10, 20 and 100 land at
    // 50, 80, 110 and 350 from the left.
    const qreal slot = plot.width() / static_cast<qreal>(points.size());
    const qreal barWidth = std::max<qreal>(1, slot * 0.6);
    bool inRun = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PingPoint& point = points[i];
        // Without a time span, as with a single point, the division would be by zero, so the point
        // goes to the centre.
        const qreal x = span > 0
                            ? plot.left() + slot / 2 +
                                  (plot.width() - slot) * static_cast<qreal>(point.time - first) /
                                      static_cast<qreal>(span)
                            : plot.center().x();
        layout.xs.push_back(x);
        // On a plot 100 high with a scale of 10, 4 humans make a bar of 40 from the bottom and 2
        // bots one of 20 on top of it.
        const qreal humans = plot.height() * point.humans / layout.playerScale;
        const qreal bots = plot.height() * point.bots / layout.playerScale;
        layout.humanBars.emplace_back(x - barWidth / 2, plot.bottom() - humans, barWidth, humans);
        layout.botBars.emplace_back(x - barWidth / 2, plot.bottom() - humans - bots, barWidth,
                                    bots);
        if (Silent(point)) {
            // A silent point breaks the line. A run is opened only when an answer follows, so no
            // run is empty: pings of 40, silent, 50, 60 give one run with point 0 and one with
            // points 2 and 3.
            inRun = false;
        } else {
            if (!inRun) {
                layout.pingRuns.emplace_back();
                inRun = true;
            }
            const qreal y = plot.bottom() - plot.height() * point.ping / layout.pingScale;
            layout.pingRuns.back().emplace_back(static_cast<int>(i), QPointF(x, y));
        }
    }
    // A silent point says nothing of the map: the change is marked where a new map shows.
    const std::string* lastMap = nullptr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].map.empty()) {
            continue;
        }
        // The first known map is no change. Maps "a", "", "a", "b" give a single change, at index
        // 3. The pointer refers into points, which stays untouched here.
        if (lastMap != nullptr && *lastMap != points[i].map) {
            layout.mapChanges.emplace_back(layout.xs[i], static_cast<int>(i));
        }
        lastMap = &points[i].map;
    }
    return layout;
}

QString PointText(const PingPoint& point) {
    QString text =
        QDateTime::fromSecsSinceEpoch(point.time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    text += QStringLiteral(" - ");
    // A silent point ends the text here, as its loss, players and map would say nothing. An answer
    // reads like "45 ms, 25 % lost, 1 human, 3 bots" after the local time.
    if (Silent(point)) {
        text += QStringLiteral("no reply");
    } else {
        text += QString::number(point.ping) + QStringLiteral(" ms");
        if (point.lossPercent > 0) {
            text += QStringLiteral(", ") + QString::number(point.lossPercent) +
                    QStringLiteral(" % lost");
        }
        text += QStringLiteral(", ") + Counted(point.humans, "human", "humans");
        text += QStringLiteral(", ") + Counted(point.bots, "bot", "bots");
        if (!point.map.empty()) {
            text += QStringLiteral(", ") + ToDisplayText(point.map);
        }
    }
    return text;
}

HistoryChart::HistoryChart(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(200, 120);
}

// The points must be in time order, oldest first: the layout and the time labels take the front
// and back as the two ends of the span.
void HistoryChart::SetPoints(std::vector<PingPoint> points) {
    points_ = std::move(points);
    update();
}

QRectF HistoryChart::PlotArea() const {
    // Sample texts reserve room for the labels: ping on the left, players on the right, and a text
    // line above and below. The size never falls below 1, so a tiny widget still gives a plot with
    // a positive width and height.
    const int textWidth = fontMetrics().horizontalAdvance(QStringLiteral("99999 ms"));
    const int playersWidth = fontMetrics().horizontalAdvance(QStringLiteral("999 players"));
    const int textHeight = fontMetrics().height();
    return QRectF(kMargin + textWidth, kMargin + textHeight,
                  std::max(1, width() - 2 * kMargin - textWidth - playersWidth - 4),
                  std::max(1, height() - 2 * kMargin - 2 * textHeight));
}

std::optional<int> HistoryChart::PointAt(const QPointF& position) const {
    const HistoryChartLayout layout = LayOutHistory(points_, PlotArea());
    std::optional<int> nearest;
    qreal distance = kNearPixels;
    for (std::size_t i = 0; i < layout.xs.size(); ++i) {
        const qreal gap = std::abs(layout.xs[i] - position.x());
        // Only the horizontal distance counts, so the pointer may be at any height. Shrinking the
        // distance keeps the nearest point, and on a tie the later one wins: between points at 50
        // and 60, a pointer at 55 picks the second.
        if (gap <= distance) {
            distance = gap;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

QSize HistoryChart::sizeHint() const {
    return {480, 240};
}

bool HistoryChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<int> index = PointAt(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               PlainToolTip(PointText(points_[static_cast<std::size_t>(*index)])),
                               this);
        } else {
            // Away from the points, a tip still showing for an earlier one is taken down.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void HistoryChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const QColor text = colours.color(QPalette::Text);
    const QColor line = colours.color(QPalette::Highlight);
    // Humans are mixed more strongly than bots, so the two parts of a bar can be told apart.
    const QColor humans = Blend(colours.color(QPalette::Base), text, 0.35);
    const QColor bots = Blend(colours.color(QPalette::Base), text, 0.15);
    const QRectF plot = PlotArea();

    painter.setPen(Blend(colours.color(QPalette::Base), text, 0.4));
    painter.drawRect(plot);
    // Returns before the layout and the time labels, which read the first and last point.
    if (points_.empty()) {
        painter.setPen(text);
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("No history yet: each refresh adds a point."));
        return;
    }
    const HistoryChartLayout layout = LayOutHistory(points_, plot);

    // Bars are painted first, then the map marks, then the ping line, so that the later ones stay
    // visible on top.
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < layout.humanBars.size(); ++i) {
        painter.fillRect(layout.humanBars[i], humans);
        painter.fillRect(layout.botBars[i], bots);
    }

    QPen marks(Blend(colours.color(QPalette::Base), text, 0.6), 1, Qt::DashLine);
    for (const auto& [x, index] : layout.mapChanges) {
        painter.setPen(marks);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(text);
        painter.drawText(QPointF(x + 3, plot.top() + fontMetrics().ascent()),
                         ToDisplayText(points_[static_cast<std::size_t>(index)].map));
    }

    painter.setPen(QPen(line, 2));
    painter.setBrush(line);
    for (const auto& run : layout.pingRuns) {
        QPainterPath path;
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (i == 0) {
                path.moveTo(run[i].second);
            } else {
                path.lineTo(run[i].second);
            }
        }
        // With a brush set, drawPath would fill the area enclosed by the line and its implied
        // closing edge. The brush returns for the dots, which are filled.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setBrush(line);
        for (const auto& [index, at] : run) {
            painter.drawEllipse(at, 2.5, 2.5);
        }
    }

    // The scales: ping on the left, players on the right, the time span below.
    painter.setPen(text);
    // The ping labels end 4 pixels before the plot. Each rectangle starts half a text height above
    // its line, which centres the number on the top or bottom edge.
    const qreal textWidth = plot.left() - kMargin - 4;
    painter.drawText(QRectF(kMargin, plot.top() - fontMetrics().height() / 2.0, textWidth,
                            fontMetrics().height()),
                     Qt::AlignRight, QString::number(layout.pingScale) + QStringLiteral(" ms"));
    painter.drawText(QRectF(kMargin, plot.bottom() - fontMetrics().height() / 2.0, textWidth,
                            fontMetrics().height()),
                     Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRectF(plot.right() + 4, plot.top() - fontMetrics().height() / 2.0,
                            width() - plot.right() - 4, fontMetrics().height()),
                     Qt::AlignLeft, Counted(layout.playerScale, "player", "players"));
    const auto when = [](std::int64_t time) {
        return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    // Both times share one rectangle, aligned to opposite ends. They mark the edges of the plot,
    // while the points themselves lie half a slot further in.
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), fontMetrics().height()),
                     Qt::AlignLeft, when(points_.front().time));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), fontMetrics().height()),
                     Qt::AlignRight, when(points_.back().time));
}

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {
    setMinimumSize(60, 16);
}

void Sparkline::SetPoints(const std::vector<PingPoint>& points) {
    // Keeps the newest kPoints points. The comparison comes first because the sizes are unsigned
    // and a shorter history would wrap around when subtracted.
    const std::size_t first = points.size() > kPoints ? points.size() - kPoints : 0;
    points_.assign(points.begin() + static_cast<std::ptrdiff_t>(first), points.end());
    if (!points_.empty()) {
        setToolTip(
            PlainToolTip(QStringLiteral("Last pings; latest: ") + PointText(points_.back())));
    } else {
        setToolTip(QString());
    }
    update();
}

void Sparkline::paintEvent(QPaintEvent* /*event*/) {
    if (points_.empty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = QRectF(rect()).adjusted(2, 2, -2, -2);
    // The points evenly spaced: a sparkline shows the trend, not the times.
    std::vector<PingPoint> spaced = points_;
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        // Works on a copy, so points_ keeps its real times. Four points on a width of 100 then
        // fall at 12.5, 37.5, 62.5 and 87.5.
        spaced[i].time = static_cast<std::int64_t>(i);
    }
    const HistoryChartLayout layout = LayOutHistory(spaced, plot);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    for (const auto& run : layout.pingRuns) {
        // A lone answer between silent points has no second end for a line, so it is drawn as a
        // dot; the loop below then does nothing.
        if (run.size() == 1) {
            painter.drawPoint(run.front().second);
        }
        for (std::size_t i = 1; i < run.size(); ++i) {
            painter.drawLine(run[i - 1].second, run[i].second);
        }
    }
}

} // namespace tarnwick::ui
