#pragma once

#include <QTableView>
#include <optional>
#include <vector>

namespace tarnwick::ui {

class RowShading;
class SortedListModel;

// A report-style list over a SortedListModel: whole rows selected, header sections that can be
// dragged to reorder the columns and clicked to sort (the model's rule), the sort arrow on the
// sort column (pointing up where the smallest value or the first text is on top, in every list,
// whatever the column's kind and the reverse flag), the selection still
// shown when the list has no focus, no grid, every other row shaded (ShadedRowColour)
// while shading is on, and a cell's whole text in a tool tip where the column cuts it.
class SortedTableView : public QTableView {
    Q_OBJECT
public:
    explicit SortedTableView(QWidget* parent = nullptr);

    // The view shows this model (not owned).
    void SetListModel(SortedListModel* model);
    SortedListModel* ListModel() const { return listModel_; }

    // Extended selection (shift and control clicks) or a single row.
    void SetExtendedSelection(bool extended);

    // Follows the shared shading switch from now on (not owned); also takes its state now.
    void SetRowShading(RowShading* shading);
    void SetShadeAlternateRows(bool shade);
    bool IsShadingAlternateRows() const { return alternatingRowColors(); }

    // Column widths in pixels by column (model) index.
    std::vector<int> ColumnWidths() const;
    // Missing entries keep their width; extra ones are ignored.
    void SetColumnWidths(const std::vector<int>& widths);

    // The display order: entry i is the column shown at position i from the left.
    std::vector<int> ColumnOrder() const;
    // Shows the columns in that order. Entries that are not a column or repeat one are
    // skipped; columns the order leaves out follow the others in their own order.
    void SetColumnOrder(const std::vector<int>& order);

    // The selected rows, top to bottom.
    std::vector<int> SelectedRows() const;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // What Ctrl+C (or Ctrl+Insert) copies while the list has the focus; a list that offers
    // nothing (the default) leaves those keys to the window's own shortcuts.
    virtual std::optional<QString> SelectionText() const { return std::nullopt; }

private:
    void UpdateSortIndicator();
    void UpdateColours();

    SortedListModel* listModel_ = nullptr;
    QMetaObject::Connection sortConnection_;
    QMetaObject::Connection shadingConnection_;
};

} // namespace tarnwick::ui
