// The server list's model and view with 10,000 rows of 12 columns, shown on the offscreen
// platform: a fill (one reset, sorted on the way in, the view laid out and painted), and a sort
// by a text column and by a whole-number column with 100 rows selected (the selection follows
// its rows). Targets: fill well under 100 ms, each sort well under 50 ms.
#include "ui/lists/row_shading.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using tarnwick::ui::ListColumn;
using tarnwick::ui::ListRow;
using tarnwick::ui::SortedListModel;
using tarnwick::ui::SortedTableView;
using tarnwick::ui::SortKind;

constexpr int kRows = 10000;
// Positions in the list that Columns() returns, counted from zero. Rows() fills its cells in the
// same order, so inserting or moving a column means changing all three together.
constexpr int kNameColumn = 3;
constexpr int kPingColumn = 7;

std::vector<ListColumn> Columns() {
    std::vector<ListColumn> columns;
    for (const auto& [title, kind] :
         std::vector<std::pair<const char*, SortKind>>{{"Nationality", SortKind::Text},
                                                       {"Passworded", SortKind::WholeNumber},
                                                       {"Server IP", SortKind::Text},
                                                       {"Name", SortKind::Text},
                                                       {"Map", SortKind::Text},
                                                       {"Game Name", SortKind::Text},
                                                       {"Players", SortKind::WholeNumber},
                                                       {"Ping", SortKind::WholeNumber},
                                                       {"Gameplay", SortKind::Text},
                                                       {"Min Ping", SortKind::WholeNumber},
                                                       {"Max Ping", SortKind::WholeNumber},
                                                       {"Gametype", SortKind::Text}}) {
        columns.push_back({QString::fromLatin1(title), kind});
    }
    return columns;
}

// The fixed seed makes each call return the same rows, so the fill and both sorts work on equal
// data and runs can be compared.
std::vector<ListRow> Rows() {
    std::mt19937 random(11);
    // Gives 0 to below - 1, so number(256) yields an address part from 0 to 255.
    const auto number = [&](int below) { return std::to_string(random() % below); };
    std::vector<ListRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Appended piece by piece: GCC 12 at -O3 warns of a false overlap in "^" + number(10).
        std::string name = "^";
        name += number(10);
        name += "Server ";
        for (int letter = 0; letter < 12; ++letter) {
            // 58 codes from 'A' reach 'z' (65 + 57 = 122), so besides letters a name can hold the
            // six signs between 'Z' and 'a', one of them another "^".
            name.push_back(static_cast<char>('A' + random() % 58));
        }
        rows.push_back({{"de", number(2), "10." + number(256) + "." + number(256) + ".1:27960",
                         name, "q3dm" + number(19), "baseq3", number(17) + "/16", number(400),
                         "cpm", number(50), number(999), number(8)},
                        static_cast<std::uintptr_t>(i)});
    }
    return rows;
}

// The view keeps pointers to the model and the shading. Being declared last, it is destroyed
// first, while both still exist.
struct Shown {
    SortedListModel model;
    tarnwick::ui::RowShading shading{true};
    SortedTableView view;
    Shown() {
        model.SetColumns(Columns());
        // Chosen while the model is still empty, so the rows given later are sorted by a number
        // column.
        model.SetSortColumn(kPingColumn);
        view.SetListModel(&model);
        view.SetRowShading(&shading);
        view.resize(1200, 800);
        view.show();
        // Handles the events that showing the window queues, so that this work stays out of the
        // first timed pass.
        QApplication::processEvents();
    }
};

void BM_FillTenThousandRows(benchmark::State& state) {
    Shown shown;
    const std::vector<ListRow> rows = Rows();
    for (auto _ : state) {
        state.PauseTiming();
        // SetRows consumes its argument, so each pass needs a fresh copy, made with the clock
        // stopped. The first pass fills an empty model, later ones replace 10,000 rows.
        std::vector<ListRow> copy = rows;
        state.ResumeTiming();
        shown.model.SetRows(std::move(copy));
        // repaint() paints at once. update() would only queue the painting, and no event loop runs
        // here to carry it out.
        shown.view.viewport()->repaint();
    }
}
BENCHMARK(BM_FillTenThousandRows)->Unit(benchmark::kMillisecond);

void Sort(benchmark::State& state, int column) {
    Shown shown;
    shown.model.SetRows(Rows());
    // A step of 10000 / 100 = 100 selects rows 0, 100 and so on up to 9900.
    for (int row = 0; row < kRows; row += kRows / 100) {
        shown.view.selectionModel()->select(
            shown.model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Untimed: for the name column this click moves the sort away from Ping, so the timed clicks
    // only reverse a column that is already current.
    shown.model.ClickColumn(column);
    for (auto _ : state) {
        shown.model.ClickColumn(column); // flips reverse: a real reordering every time
        shown.view.viewport()->repaint();
    }
}

void BM_SortByText(benchmark::State& state) {
    Sort(state, kNameColumn);
}
BENCHMARK(BM_SortByText)->Unit(benchmark::kMillisecond);

void BM_SortByNumber(benchmark::State& state) {
    Sort(state, kPingColumn);
}
BENCHMARK(BM_SortByNumber)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the variable when QApplication is constructed, so it is set before that. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Must exist before the benchmarks run, since each one builds a widget. It also takes Qt's own
    // options out of argv before the benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
