/*
 * Checks the table widget by what it paints and by what its model ends up holding: header clicks
 * are real mouse events, and pictures of the viewport are compared pixel by pixel. ShownList joins
 * a TestedModel to a shown SortedTableView, so a click travels through the header to the model's
 * sort and the new order is read back from the model's cells. ArrowRecorder stands in as the
 * header's style, since the sort arrow is handed over while a section is painted. The shading and
 * icon tests compare pixels with ShadedRowColour and with pixmaps drawn over the palette's base
 * colour.
 */
#include "tests/ui/list_support.h"
#include "ui/icons/list_icons.h"
#include "ui/lists/icon_cell_delegate.h"
#include "ui/lists/row_shading.h"
#include "ui/lists/sorted_table_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace tarnwick::ui {
namespace {

using test::ColumnCells;
using test::Rows;
using test::TestedModel;

// Records the sort arrow each header section is drawn with.
class ArrowRecorder : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps.
    ArrowRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The style draws a section's background and label through further calls that carry the
        // same option type, so the element is checked too: CE_Header is the call for the section
        // as a whole.
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            header != nullptr && element == CE_Header) {
            arrows[header->section] = header->sortIndicator;
        }
        // Painting goes on to Fusion, so recording changes nothing in the picture.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl is const. The key is the logical section, which stays the same
    // when the user drags a column elsewhere.
    mutable std::map<int, QStyleOptionHeader::SortIndicator> arrows;
};

// The model is declared before the view, so the view is destroyed first and does not outlive the
// model it points to.
struct ShownList {
    TestedModel t;
    SortedTableView view;

    // The view has to be shown at a known size before a test can click or grab it; the width of
    // 400 also leaves room for the pixels sampled at x 300.
    explicit ShownList(std::vector<ListColumn> columns) {
        t.model.SetColumns(std::move(columns));
        view.SetListModel(&t.model);
        view.resize(400, 200);
        view.show();
    }
    // Takes the model's column and looks up where its section stands now, so the click still hits
    // it after a drag. Five pixels in keeps clear of the section's edge, where a press would start
    // a resize.
    void ClickHeader(int column) {
        QHeaderView* header = view.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    }
    // Grabs a fresh picture on each call, so a palette or shading change made just before is in
    // it. The caller picks an x that lies beyond the cell's text.
    QColor PixelAt(int row, int x) {
        const QImage picture = view.viewport()->grab().toImage();
        return picture.pixelColor(x, view.rowViewportPosition(row) + 2);
    }
};

std::vector<ListColumn> TwoColumns() {
    return {{QStringLiteral("Name"), SortKind::Text},
            {QStringLiteral("Ping"), SortKind::WholeNumber}};
}

// The arrow tells the truth in either kind of column: up where the smallest value (or the
// first text) is on top, down where the largest is.
TEST(SortedTableView, HeaderClicksSortAndTheArrowPointsUpWhereTheSmallestIsOnTop) {
    ShownList list(TwoColumns());
    ArrowRecorder style;
    list.view.horizontalHeader()->setStyle(&style);
    list.t.model.SetRows(Rows({{"a", "100"}, {"b", "20"}, {"c", "35"}}));

    // Clearing first leaves just the sections painted by this grab, and the map is returned by
    // value, so a later call does not alter an earlier result.
    const auto arrows = [&] {
        style.arrows.clear();
        list.view.horizontalHeader()->grab();
        return style.arrows;
    };
    using Arrow = QStyleOptionHeader::SortIndicator;
    // Text with reverse off runs from Z to A.
    EXPECT_EQ(ColumnCells(list.t.model, 0), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(arrows(), (std::map<int, Arrow>{{0, Arrow::SortDown}, {1, Arrow::None}}));

    list.ClickHeader(1);
    EXPECT_EQ(list.t.model.SortColumn(), 1);
    // Compared as numbers: as text, "100" would come before "20".
    EXPECT_EQ(ColumnCells(list.t.model, 1), (std::vector<std::string>{"20", "35", "100"}));
    EXPECT_EQ(arrows(), (std::map<int, Arrow>{{0, Arrow::None}, {1, Arrow::SortUp}}));

    list.ClickHeader(1);
    EXPECT_TRUE(list.t.model.IsReverse());
    EXPECT_EQ(ColumnCells(list.t.model, 1), (std::vector<std::string>{"100", "35", "20"}));
    EXPECT_EQ(arrows(), (std::map<int, Arrow>{{0, Arrow::None}, {1, Arrow::SortDown}}));

    // A dragged column keeps its sort state: the model's columns do not move.
    list.view.horizontalHeader()->moveSection(1, 0);
    // moveSection takes visual positions, so Ping now stands to the left of Name. Reverse is still
    // on from the click before, which makes the text run from A to Z and turns the arrow up.
    list.ClickHeader(0);
    EXPECT_EQ(list.t.model.SortColumn(), 0);
    EXPECT_TRUE(list.t.model.IsReverse());
    EXPECT_EQ(ColumnCells(list.t.model, 0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(arrows(), (std::map<int, Arrow>{{0, Arrow::SortUp}, {1, Arrow::None}}));
    // A widget does not own the style set on it, and the recorder is destroyed before the list, so
    // the header must let go of it first.
    list.view.horizontalHeader()->setStyle(nullptr);
}

TEST(SortedTableView, OddRowsAreShadedByTheBackgroundRuleWhileShadingIsOn) {
    ShownList list({{QStringLiteral("Name"), SortKind::Text}});
    // The column reaches beyond x 300, so the sampled pixel lies inside the cell and well to the
    // right of its one letter.
    list.view.setColumnWidth(0, 380);
    list.t.model.SetRows(Rows({{"a"}, {"b"}, {"c"}, {"d"}}));
    RowShading shading(true);
    list.view.SetRowShading(&shading);

    // The background changes after the shading was attached, so the second pass also shows that
    // the shaded colour follows the palette. White gets darker rows, the dark grey lighter ones.
    for (const QColor background : {QColor(Qt::white), QColor(0x20, 0x24, 0x28)}) {
        QPalette colours = list.view.palette();
        colours.setColor(QPalette::Base, background);
        list.view.setPalette(colours);
        const QColor shaded = ShadedRowColour(background);
        EXPECT_EQ(list.PixelAt(0, 300), background);
        EXPECT_EQ(list.PixelAt(1, 300), shaded);
        EXPECT_EQ(list.PixelAt(2, 300), background);
        EXPECT_EQ(list.PixelAt(3, 300), shaded);

        // The view is not called here: it learns of the switch through the shared RowShading.
        // Switching back on gives the next pass the same start.
        shading.SetEnabled(false);
        EXPECT_EQ(list.PixelAt(1, 300), background);
        shading.SetEnabled(true);
    }
}

TEST(SortedTableView, OneShadingSwitchForEveryList) {
    // Declared before the views, so it outlives those that point to it.
    RowShading shading(true);
    SortedTableView servers, settings, players;
    for (SortedTableView* view : {&servers, &settings, &players}) {
        view->SetRowShading(&shading);
        EXPECT_TRUE(view->IsShadingAlternateRows());
    }
    shading.SetEnabled(false);
    for (SortedTableView* view : {&servers, &settings, &players}) {
        EXPECT_FALSE(view->IsShadingAlternateRows());
    }
}

// The table bears out one rule. Read the colour as blue, green, red from the highest byte down;
// below 0x808081 each channel gains 0x14, otherwise it loses 0x14, and channels stop at 0 and 255.
// So (0x81, 0x80, 0x80) reads as 0x808081 and darkens to (0x6D, 0x6C, 0x6C).
TEST(ShadedRowColour, LightensDarkBackgroundsAndDarkensLightOnes) {
    const struct {
        QColor background, shaded;
    } cases[] = {
        {QColor(0, 0, 0), QColor(0x14, 0x14, 0x14)},
        {QColor(255, 255, 255), QColor(0xEB, 0xEB, 0xEB)},
        {QColor(0x80, 0x80, 0x80), QColor(0x94, 0x94, 0x94)}, // 0x808080 is below 0x808081
        {QColor(0x81, 0x80, 0x80), QColor(0x6D, 0x6C, 0x6C)}, // 0x808081 is not
        {QColor(0xFF, 0x00, 0x00), QColor(0xFF, 0x14, 0x14)}, // value 0x0000FF: lighter, kept
        {QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x00, 0xEB)}, // value 0xFF0000: darker, kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background.name().toStdString());
        EXPECT_EQ(ShadedRowColour(c.background), c.shaded);
    }
}

TEST(SortedTableView, ReportStyleWidthsOrderAndSelection) {
    ShownList list({{QStringLiteral("A")},
                    {QStringLiteral("B")},
                    {QStringLiteral("C")},
                    {QStringLiteral("D")}});
    SortedTableView& view = list.view;
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    view.SetExtendedSelection(false);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(view.showGrid());
    EXPECT_TRUE(view.horizontalHeader()->sectionsMovable());
    // The selection keeps its colours when the list loses the focus.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        EXPECT_EQ(view.palette().color(QPalette::Inactive, role),
                  view.palette().color(QPalette::Active, role));
    }

    // Fewer widths than columns are accepted, and ColumnWidths still reports one for each of the
    // four.
    view.SetColumnWidths({40, 60});
    const std::vector<int> widths = view.ColumnWidths();
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_EQ(widths[0], 40);
    EXPECT_EQ(widths[1], 60);

    // Repeated and unknown entries are skipped; the columns left out follow in their order.
    view.SetColumnOrder({2, -1, 2, 9, 0});
    // 2 is taken, -1 is unknown, the second 2 repeats, 9 lies past the four columns and 0 is
    // taken; 1 and 3 were not named and follow.
    EXPECT_EQ(view.ColumnOrder(), (std::vector<int>{2, 0, 1, 3}));
    view.SetColumnOrder({3, 2, 1, 0});
    EXPECT_EQ(view.ColumnOrder(), (std::vector<int>{3, 2, 1, 0}));
    // An empty order names no column, so all of them follow in the model's order: this is the way
    // to reset it.
    view.SetColumnOrder({});
    EXPECT_EQ(view.ColumnOrder(), (std::vector<int>{0, 1, 2, 3}));

    list.t.model.SetRows(Rows({{"r0"}, {"r1"}, {"r2"}}));
    view.SetExtendedSelection(true);
    // Row 2 is selected before row 0, so the check below shows that SelectedRows answers in row
    // order, not in the order of selection.
    view.selectionModel()->select(list.t.model.index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(list.t.model.index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{0, 2}));
}

TEST(IconCellDelegate, DrawsThePictureForNonZeroIntegersAndNeverTheText) {
    // The 12-pixel picture is centred across the cell and kept at its top: 10 + (50 - 12) / 2 =
    // 29. A cell of 8 is narrower than the picture, which then starts at the cell's left edge
    // instead of before it.
    EXPECT_EQ(IconCellDelegate::IconRect(QRect(10, 20, 50, 18)), QRect(29, 20, 12, 12));
    EXPECT_EQ(IconCellDelegate::IconRect(QRect(10, 20, 8, 18)), QRect(10, 20, 12, 12));

    ShownList list({{QStringLiteral("Passworded"), SortKind::WholeNumber, CellIcon::Padlock},
                    {QStringLiteral("Punkbuster"), SortKind::WholeNumber, CellIcon::PunkBuster}});
    // With shading and sorting off, the rows share one background and stay in the order given,
    // which the table of expected pictures relies on.
    list.view.SetShadeAlternateRows(false);
    list.t.model.SetSortOnFill(false);
    list.t.model.SetRows(Rows({{"1", "0"}, {"0", "2"}, {"abc", "x"}, {"-1", "1 "}}));
    const QColor base = list.view.palette().color(QPalette::Base);
    const QImage picture = list.view.viewport()->grab().toImage();

    // Draws the icon over the base colour, so partly transparent pixels blend as they do in the
    // view.
    const auto expected = [&](const QPixmap& icon) {
        QImage image(kListIconSize, kListIconSize, QImage::Format_ARGB32);
        image.fill(base);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, icon);
        return image;
    };
    const QImage padlock = expected(PadlockPixmap());
    const QImage punkBuster = expected(PunkBusterPixmap());
    // By row: "1" shows and "0" does not; "2" shows as well as "1"; text that is no number shows
    // nothing; a negative number and one with a trailing space both show.
    const bool shown[4][2] = {{true, false}, {false, true}, {false, false}, {true, true}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            const QRect cell = list.view.visualRect(list.t.model.index(row, column));
            const QRect icon = IconCellDelegate::IconRect(cell);
            const QImage& drawn = column == 0 ? padlock : punkBuster;
            int differences = 0;
            // A QRect's bottom and right are its last pixels, hence the inclusive bounds.
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    // Outside the picture the cell must be plain background, so any text drawn
                    // there would count as a difference.
                    const QColor want = shown[row][column] && icon.contains(x, y)
                                            ? drawn.pixelColor(x - icon.left(), y - icon.top())
                                            : base;
                    differences += picture.pixelColor(x, y) != want;
                }
            }
            EXPECT_EQ(differences, 0);
        }
    }
}

} // namespace
} // namespace tarnwick::ui
