// The history chart: where a known history's points, bars and map marks go, the point texts of
// its tool tips, and the palette it is drawn in.

#include "ui/text/plain_text.h"
#include "ui/widgets/history_chart.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

// Five refreshes a minute apart: the second silent, the map changing at the fourth.
std::vector<PingPoint> Known() {
    return {{1'797'375'600, 20, 0, 4, 2, "q3dm6"},
            {1'797'375'660, 9999, 100, 0, 0, ""},
            {1'797'375'720, 40, 20, 6, 0, "q3dm6"},
            {1'797'375'780, 35, 0, 9, 1, "q3dm17"},
            {1'797'375'840, 80, 0, 2, 0, "q3dm17"}};
}

TEST(HistoryChart, LaysOutAKnownHistory) {
    const QRectF plot(10, 20, 500, 100);
    const HistoryChartLayout layout = LayOutHistory(Known(), plot);
    EXPECT_EQ(layout.pingScale, 100);
    EXPECT_EQ(layout.playerScale, 10);
    // Evenly spread in time: half a slot in from each edge.
    ASSERT_EQ(layout.xs.size(), 5u);
    EXPECT_DOUBLE_EQ(layout.xs.front(), 60);
    EXPECT_DOUBLE_EQ(layout.xs.back(), 460);
    EXPECT_DOUBLE_EQ(layout.xs[2], 260);
    // The silent point breaks the line.
    ASSERT_EQ(layout.pingRuns.size(), 2u);
    ASSERT_EQ(layout.pingRuns[0].size(), 1u);
    ASSERT_EQ(layout.pingRuns[1].size(), 3u);
    EXPECT_EQ(layout.pingRuns[1][0].first, 2);
    EXPECT_EQ(layout.pingRuns[1][0].second, QPointF(260, 120 - 40));
    EXPECT_EQ(layout.pingRuns[1][2].second, QPointF(460, 120 - 80));
    // Humans from the bottom, bots above them.
    EXPECT_DOUBLE_EQ(layout.humanBars[3].height(), 90);
    EXPECT_DOUBLE_EQ(layout.humanBars[3].bottom(), 120);
    EXPECT_DOUBLE_EQ(layout.botBars[3].height(), 10);
    EXPECT_DOUBLE_EQ(layout.botBars[3].bottom(), 30);
    // One change of map, where the new map first shows; the silent point is no change.
    ASSERT_EQ(layout.mapChanges.size(), 1u);
    EXPECT_EQ(layout.mapChanges[0].second, 3);
    EXPECT_DOUBLE_EQ(layout.mapChanges[0].first, layout.xs[3]);

    EXPECT_TRUE(LayOutHistory({}, plot).xs.empty());
    const HistoryChartLayout one = LayOutHistory({Known().front()}, plot);
    EXPECT_DOUBLE_EQ(one.xs.front(), plot.center().x());
}

TEST(HistoryChart, ToolTipsGiveThePointsValuesAsPlainText) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::vector<PingPoint> points = Known();
    points[2].map = "<b>x</b>";
    EXPECT_EQ(PointText(points[2]),
              QStringLiteral("2026-12-15 23:02 - 40 ms, 20 % lost, 6 humans, 0 bots, <b>x</b>"));
    EXPECT_EQ(PointText(points[1]), QStringLiteral("2026-12-15 23:01 - no reply"));
    EXPECT_EQ(PointText(points[4]), QStringLiteral("2026-12-15 23:04 - 80 ms, 2 humans, 0 bots, "
                                                   "q3dm17"));

    HistoryChart chart;
    chart.resize(480, 240);
    chart.SetPoints(points);
    chart.show();
    const HistoryChartLayout layout = LayOutHistory(points, chart.PlotArea());
    const QPoint at(static_cast<int>(layout.xs[2]), 100);
    EXPECT_EQ(chart.PointAt(at), 2);
    QHelpEvent help(QEvent::ToolTip, at, chart.mapToGlobal(at));
    QApplication::sendEvent(&chart, &help);
    EXPECT_EQ(QToolTip::text(), PlainToolTip(PointText(points[2])));
    EXPECT_FALSE(chart.PointAt(QPoint(2, 100))) << "far from every point";
    if (zone != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(HistoryChart, DrawsInThePalettesColours) {
    for (const bool dark : {false, true}) {
        HistoryChart chart;
        QPalette palette = chart.palette();
        palette.setColor(QPalette::Base, dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white));
        palette.setColor(QPalette::Text, dark ? QColor(Qt::white) : QColor(Qt::black));
        palette.setColor(QPalette::Highlight, QColor(0x30, 0x90, 0xf0));
        chart.setPalette(palette);
        chart.resize(480, 240);
        chart.SetPoints(Known());
        QImage image(chart.size(), QImage::Format_RGB32);
        chart.render(&image);
        EXPECT_EQ(image.pixelColor(1, 1), palette.color(QPalette::Base)) << dark;
        // The ping line runs in the highlight colour through the third point.
        const HistoryChartLayout layout = LayOutHistory(Known(), chart.PlotArea());
        const QPointF third = layout.pingRuns[1][0].second;
        EXPECT_EQ(image.pixelColor(third.toPoint()), palette.color(QPalette::Highlight)) << dark;
    }
}

} // namespace
} // namespace tarnwick::ui
