#include "ui/window/window_settings.h"

#include "core/settings/settings_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tarnwick::ui {

QSize AvailableDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableVirtualGeometry().size() : QSize();
}

WindowSettings ReadWindowSettings(const SettingsStore& store, int clientHeight, QSize available) {
    // Without a screen to go by, nothing is clamped beyond the stored ranges.
    const int maxWidth = available.width() > 0 ? available.width() : kMaxScreenExtent;
    const int maxHeight = available.height() > 0 ? available.height() : kMaxScreenExtent;
    WindowSettings settings;
    settings.restored = QRect(ReadSetting(store, kWindowLeft), ReadSetting(store, kWindowTop),
                              std::min(ReadSetting(store, kWindowWidth), maxWidth),
                              std::min(ReadSetting(store, kWindowHeight), maxHeight));
    settings.maximised = ReadFlag(store, kIsMaximised);
    settings.filterTreeWidth = std::min(ReadSetting(store, kFilterTreeWidth), maxWidth);
    settings.filterTreeHeight =
        std::min(ReadSetting(store, kFilterTreeHeight, clientHeight), maxHeight);
    settings.serverInfoHeight =
        std::min(ReadSetting(store, kServerInfoHeight, clientHeight), maxHeight);
    settings.minimiseToSysTray = ReadFlag(store, kMinimiseToSysTray);
    settings.minimiseOnConnect = ReadFlag(store, kMinimiseOnConnect);
    settings.minimiseOnStartup = ReadFlag(store, kMinimiseOnStartup);
    settings.closeOnConnect = ReadFlag(store, kCloseOnConnect);
    settings.favouritesColour = static_cast<std::uint32_t>(ReadSetting(store, kFavouritesColour));
    settings.fullColour = static_cast<std::uint32_t>(ReadSetting(store, kFullColour));
    settings.shadeAlternateRows = ReadFlag(store, kShadeAlternateRows);
    return settings;
}

void WriteWindowSettings(SettingsStore& store, const WindowSettings& settings) {
    WriteSetting(store, kWindowLeft, settings.restored.left());
    WriteSetting(store, kWindowTop, settings.restored.top());
    WriteSetting(store, kWindowWidth, settings.restored.width());
    WriteSetting(store, kWindowHeight, settings.restored.height());
    WriteFlag(store, kIsMaximised, settings.maximised);
    WriteSetting(store, kFilterTreeWidth, settings.filterTreeWidth);
    WriteSetting(store, kFilterTreeHeight, settings.filterTreeHeight);
    WriteSetting(store, kServerInfoHeight, settings.serverInfoHeight);
    WriteFlag(store, kMinimiseToSysTray, settings.minimiseToSysTray);
    WriteFlag(store, kMinimiseOnConnect, settings.minimiseOnConnect);
    WriteFlag(store, kMinimiseOnStartup, settings.minimiseOnStartup);
    WriteFlag(store, kCloseOnConnect, settings.closeOnConnect);
    WriteSetting(store, kFavouritesColour, static_cast<int>(settings.favouritesColour));
    WriteSetting(store, kFullColour, static_cast<int>(settings.fullColour));
    WriteFlag(store, kShadeAlternateRows, settings.shadeAlternateRows);
}

} // namespace tarnwick::ui
