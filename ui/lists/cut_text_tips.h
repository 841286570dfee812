#pragma once

class QAbstractItemView;

namespace tarnwick::ui {

// Shows the whole text of a cell that the view cuts (its column too narrow, the pane too small)
// in a tool tip while the mouse rests on it, as plain text; a cell shown whole has none. Cells
// that draw a picture instead of their text are left alone.
void ShowCutTextInToolTips(QAbstractItemView& view);

} // namespace tarnwick::ui
