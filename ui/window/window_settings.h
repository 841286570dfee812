#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

namespace tarnwick {
class SettingsStore;
}

namespace tarnwick::ui {

// What the main window keeps between runs: its restored rectangle and maximised state and its
// pane sizes ("Positions"), the four behaviour flags, and the list panes' colours and shading
// ("Settings").
struct WindowSettings {
    QRect restored{30, 30, 600, 400};
    bool maximised = true;
    int filterTreeWidth = 200;
    // The two heights when stored; without one the window gives each of the three left panes a
    // third of its client height.
    std::optional<int> filterTreeHeight;
    std::optional<int> serverInfoHeight;

    bool minimiseToSysTray = false;
    bool minimiseOnConnect = false;
    bool minimiseOnStartup = false;
    bool closeOnConnect = false;

    std::uint32_t favouritesColour = 0xFF0000; // 0x00BBGGRR
    std::uint32_t fullColour = 0x0000FF;
    bool shadeAlternateRows = true;
};

// The size of the area all screens offer to windows (empty when there is no screen).
QSize AvailableDesktop();

// The stored values. The window's size and the pane sizes are clamped to the available desktop
// (all screens, without panels; an empty size clamps nothing), so that a stored size no screen
// can show never makes a window of gigabytes or panes that leave nothing to see.
WindowSettings ReadWindowSettings(const SettingsStore& store, QSize available = AvailableDesktop());
// Writes them; a pane height without a value is removed, so that it reads as absent again.
void WriteWindowSettings(SettingsStore& store, const WindowSettings& settings);

} // namespace tarnwick::ui
