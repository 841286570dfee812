#pragma once

#include <QIcon>

namespace tarnwick::ui {

// The pictures of the toolbar's buttons.
enum class ToolbarPicture {
    Connect,
    QuickJoin,
    ViewDetails,
    RefreshSelected,
    CopyIP,
    ShowPassworded,
    ShowEmpty,
    ShowBotsOnly,
    ShowFull,
    ShowWithoutPB,
    ShowWithPB,
    ShowTV,
};

// The desktop theme's icon where one of its standard names fits the command, else ours.
QIcon ToolbarIcon(ToolbarPicture picture);
// Ours, drawn for this project, sharp at the usual toolbar sizes.
QIcon DrawnToolbarIcon(ToolbarPicture picture);

} // namespace tarnwick::ui
