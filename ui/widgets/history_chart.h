#pragma once

#include "core/history/ping_history.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace tarnwick::ui {

// Where each part of a history chart goes within the plot rectangle: time runs left to right
// over the points' span, ping and players each fill the height on a scale of their own.
struct HistoryChartLayout {
    int pingScale = 0;   // milliseconds at the top (a round number over the highest ping)
    int playerScale = 0; // players at the top
    // The ping line, broken where the server was silent; each point with its index.
    std::vector<std::vector<std::pair<int, QPointF>>> pingRuns;
    std::vector<QRectF> humanBars; // one per point, from the bottom
    std::vector<QRectF> botBars;   // one per point, on top of its humans
    // Where the map changed: the x of the first point on the new map, and the point's index.
    std::vector<std::pair<qreal, int>> mapChanges;
    std::vector<qreal> xs; // each point's x
};

HistoryChartLayout LayOutHistory(const std::vector<PingPoint>& points, const QRectF& plot);

// A point's values as its tool tip says them: "2026-12-15 23:00 - 24 ms, 20 % lost, 7 humans,
// 3 bots, q3dm17" (local time; "no reply" for a silent point).
QString PointText(const PingPoint& point);

// A server's ping (line) and players (bars: humans, bots above them) over time, the map changes
// marked by a dashed line with the new map's name. Drawn in the palette's colours, so dark
// themes show it as well; a tool tip gives the values of the point under the pointer.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget* parent = nullptr);

    void SetPoints(std::vector<PingPoint> points);
    const std::vector<PingPoint>& Points() const { return points_; }
    // The plot rectangle inside the widget's margins (axis texts go around it).
    QRectF PlotArea() const;
    // The index of the point nearest to x within the plot, if any is near.
    std::optional<int> PointAt(const QPointF& position) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<PingPoint> points_;
};

// The last pings of a server as a small line in the palette's colours; silent points break it.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kPoints = 30;

    explicit Sparkline(QWidget* parent = nullptr);
    // Keeps the last kPoints of the history.
    void SetPoints(const std::vector<PingPoint>& points);
    const std::vector<PingPoint>& Points() const { return points_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PingPoint> points_;
};

} // namespace tarnwick::ui
