#pragma once

#include "ui/window/window_settings.h"

#include <QList>
#include <QObject>

class QSplitter;
class QWidget;

namespace tarnwick::ui {

// The sizes of the main window's panes as the person sees them: the left column's width and the
// heights of the filter tree and the server information (the players take the rest, each a third
// of the client height without stored heights). They are applied once the window shows and again
// whenever it changes size until the person drags a divider, so a window maximised by the window
// manager after it first showed gets them too. What is stored again at close is what the person
// left: a divider nobody moved keeps the value read, to the pixel.
class PaneLayout : public QObject {
    Q_OBJECT
public:
    // Follows the window's showing and resizing (an event filter on it); the splitters are
    // the window's, outer holding the left column and the list, inner the three left panes.
    PaneLayout(QWidget& window, QSplitter& outer, QSplitter& inner, const WindowSettings& read);

    // The sizes to store: those read where nothing moved them, else those shown now.
    void Store(WindowSettings& saved) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QWidget& window_;
    QSplitter& outer_;
    QSplitter& inner_;
    int width_;
    std::optional<int> treeHeight_;
    std::optional<int> infoHeight_;
    bool shown_ = false;
    // Set once the person drags that splitter's divider.
    bool widthMoved_ = false;
    bool heightsMoved_ = false;
    // The splitters' sizes right after they were last applied.
    QList<int> appliedColumns_;
    QList<int> appliedRows_;
};

} // namespace tarnwick::ui
