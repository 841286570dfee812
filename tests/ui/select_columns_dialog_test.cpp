/*
 * Drives the column selection dialog through its two lists and its buttons, and checks both what
 * the lists show and what OK writes back. Columns builds definitions from plain titles, Dialog
 * opens the dialog on its own copy of them, and Select with Click plays the user. Moves change
 * only the lists; the definitions change when OK is accepted, so the tests look at the widgets
 * during the moves and at the columns after closing.
 */
#include "core/games/game_definition.h"
#include "tests/ui/dialog_support.h"
#include "ui/dialogs/select_columns_dialog.h"

#include <QAbstractItemModelTester>
#include <QListWidget>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using test::Click;
using test::IsEnabled;

// Titles in the dialog's two lists, used both to set up a case and to state its expected end.
struct Lists {
    std::vector<std::string> available, selected;
};

std::vector<std::string> Entries(const QListWidget* list) {
    std::vector<std::string> entries;
    for (int row = 0; row < list->count(); ++row) {
        entries.push_back(list->item(row)->text().toStdString());
    }
    return entries;
}

std::vector<std::string> Selection(const QListWidget* list) {
    std::vector<std::string> entries;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected()) {
            entries.push_back(list->item(row)->text().toStdString());
        }
    }
    return entries;
}

// Replaces the selection with the given titles, each of which must match exactly one entry. A
// failed assertion leaves only this helper; the calling test goes on.
void Select(QListWidget* list, const std::vector<std::string>& titles) {
    list->clearSelection();
    for (const std::string& title : titles) {
        const auto found = list->findItems(QString::fromStdString(title), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title;
        found.first()->setSelected(true);
    }
}

// Shown columns get positions 0, 1 and so on with width 50, while hidden ones all get position 3
// and width 60. The differing numbers let a test tell a kept value from a reset one: V1 and V2
// start at 0 and 1, H1 and H2 at 3.
std::vector<ColumnDefinition> Columns(const Lists& lists) {
    std::vector<ColumnDefinition> columns;
    int order = 0;
    for (const std::string& title : lists.selected) {
        columns.push_back({"k_" + title, title, false, false, order++, 50});
    }
    for (const std::string& title : lists.available) {
        columns.push_back({"k_" + title, title, false, true, 3, 60});
    }
    return columns;
}

// The dialog works on the columns member, which is therefore declared, and so constructed, before
// it. The list pointers belong to the dialog.
struct Dialog {
    std::vector<ColumnDefinition> columns;
    CSelectColumnsDlg dialog;
    QListWidget* available;
    QListWidget* selected;

    explicit Dialog(std::vector<ColumnDefinition> start)
        : columns(std::move(start)), dialog(columns),
          available(dialog.findChild<QListWidget*>(QStringLiteral("available"))),
          selected(dialog.findChild<QListWidget*>(QStringLiteral("selected"))) {}
};

TEST(SelectColumnsDialog, OpensWithHiddenColumnsAvailableAndBothListsSorted) {
    GameDefinition quake3(GAME_QUAKE3, nullptr, "");
    Dialog d(quake3.GetColumns());
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("Select Columns"));
    EXPECT_EQ(Entries(d.available),
              (std::vector<std::string>{"Loss", "Max Rate", "Mode", "Punkbuster", "Server FPS"}));
    EXPECT_EQ(Entries(d.selected),
              (std::vector<std::string>{"Game Name", "Gameplay", "Gametype", "Map", "Max Ping",
                                        "Min Ping", "Name", "Nationality", "Passworded", "Ping",
                                        "Players", "Server IP"}));
    EXPECT_EQ(d.available->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(IsEnabled(&d.dialog, QStringLiteral(">>")));
    EXPECT_FALSE(IsEnabled(&d.dialog, QStringLiteral("<<")));

    // Letter case does not decide the order.
    Dialog mixed(Columns({{"beta", "Alpha", "gamma"}, {}}));
    EXPECT_EQ(Entries(mixed.available), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST(SelectColumnsDialog, MovesAndWhatIsSelectedAfterwards) {
    const struct {
        const char* name;
        Lists start;
        bool show; // ">>" from available to selected, else "<<"
        std::vector<std::string> chosen;
        Lists end;
        // What stays selected in the list moved from: the entry now at the row of the first one
        // moved, or the last entry if that row is gone. Taking B from A, B, C leaves C selected;
        // taking C leaves B.
        std::vector<std::string> sourceSelection;
    } cases[] = {
        {"one from the middle",
         {{"A", "B", "C"}, {"X"}},
         true,
         {"B"},
         {{"A", "C"}, {"B", "X"}},
         {"C"}},
        {"the last one", {{"A", "B", "C"}, {"X"}}, true, {"C"}, {{"A", "B"}, {"C", "X"}}, {"B"}},
        {"several apart",
         {{"A", "B", "C", "D"}, {}},
         true,
         {"B", "D"},
         {{"A", "C"}, {"B", "D"}},
         {"C"}},
        {"all of them", {{"A", "B"}, {"X"}}, true, {"A", "B"}, {{}, {"A", "B", "X"}}, {}},
        {"back again",
         {{"A"}, {"M", "X", "Z"}},
         false,
         {"M", "Z"},
         {{"A", "M", "Z"}, {"X"}},
         {"X"}},
        {"the only one", {{}, {"X"}}, false, {"X"}, {{"X"}, {}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d(Columns(c.start));
        // The testers watch each list's model during the move and abort on an inconsistent change.
        // Declared after the dialog, they are destroyed before the models they watch.
        const QAbstractItemModelTester availableTester(
            d.available->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QAbstractItemModelTester selectedTester(
            d.selected->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QListWidget* source = c.show ? d.available : d.selected;
        Select(source, c.chosen);
        EXPECT_TRUE(IsEnabled(&d.dialog, c.show ? QStringLiteral(">>") : QStringLiteral("<<")));
        Click(&d.dialog, c.show ? QStringLiteral(">>") : QStringLiteral("<<"));
        EXPECT_EQ(Entries(d.available), c.end.available);
        EXPECT_EQ(Entries(d.selected), c.end.selected);
        EXPECT_EQ(Selection(source), c.sourceSelection);
        EXPECT_TRUE(Selection(c.show ? d.selected : d.available).empty());
        // The button follows the remaining selection: still enabled after B has moved, since C is
        // selected, but disabled once all entries have gone.
        EXPECT_EQ(IsEnabled(&d.dialog, c.show ? QStringLiteral(">>") : QStringLiteral("<<")),
                  !c.sourceSelection.empty());
        // At least one column stays shown: OK waits while none is selected.
        EXPECT_EQ(IsEnabled(&d.dialog, QStringLiteral("OK")), !c.end.selected.empty());
    }
}

TEST(SelectColumnsDialog, OkNeedsAColumnToShow) {
    const std::vector<ColumnDefinition> start = Columns({{"H1"}, {"V1"}});
    Dialog d(start);
    Select(d.selected, {"V1"});
    Click(&d.dialog, QStringLiteral("<<"));
    EXPECT_FALSE(IsEnabled(&d.dialog, QStringLiteral("OK")));
    // Calls accept directly, past the disabled button: the dialog itself has to refuse while no
    // column is selected.
    d.dialog.accept();
    EXPECT_NE(d.dialog.result(), QDialog::Accepted);
    // The refused OK has written nothing, although V1 has already left the selected list.
    EXPECT_EQ(d.columns, start);
    Select(d.available, {"H1"});
    Click(&d.dialog, QStringLiteral(">>"));
    Click(&d.dialog, QStringLiteral("OK"));
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    for (const ColumnDefinition& column : d.columns) {
        // The two have changed places: H1 is now shown and V1 hidden.
        EXPECT_EQ(column.hidden, column.title == "V1") << column.title;
    }
}

TEST(SelectColumnsDialog, OkHidesAndShowsCancelChangesNothing) {
    const std::vector<ColumnDefinition> start = Columns({{"H1", "H2"}, {"V1", "V2"}});
    // Show H1, hide V2.
    for (const bool ok : {true, false}) {
        // Takes a copy of the start columns, so the Cancel pass begins from the same state as the
        // OK pass.
        Dialog d(start);
        Select(d.available, {"H1"});
        Click(&d.dialog, QStringLiteral(">>"));
        Select(d.selected, {"V2"});
        Click(&d.dialog, QStringLiteral("<<"));
        Click(&d.dialog, ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        EXPECT_EQ(d.dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        if (!ok) {
            // Whole definitions are compared, so a changed position or width would fail here as
            // well as a changed hidden flag.
            EXPECT_EQ(d.columns, start);
            continue;
        }
        const auto column = [&](const std::string& title) {
            // Returns a copy of the column with this title. The title has to exist, since the
            // search result is used unchecked.
            return *std::find_if(d.columns.begin(), d.columns.end(),
                                 [&](const ColumnDefinition& c) { return c.title == title; });
        };
        // Shown again: visible with no stored position, its width kept.
        EXPECT_FALSE(column("H1").hidden);
        // H1 started at 3, so -1 shows that its old position was dropped.
        EXPECT_EQ(column("H1").order, -1);
        EXPECT_EQ(column("H1").width, 60);
        EXPECT_TRUE(column("H2").hidden);
        // H2 was never moved and so keeps the 3 it started with.
        EXPECT_EQ(column("H2").order, 3);
        // Still shown: keeps its position; hidden now: keeps its last position and width.
        EXPECT_FALSE(column("V1").hidden);
        EXPECT_EQ(column("V1").order, 0);
        EXPECT_TRUE(column("V2").hidden);
        // V2 had position 1 from the start; hiding it does not reset that, unlike showing H1
        // again.
        EXPECT_EQ(column("V2").order, 1);
        EXPECT_EQ(column("V2").width, 50);
    }
}

} // namespace
} // namespace tarnwick::ui
