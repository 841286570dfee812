#include "ui/window/window_settings.h"

#include "core/settings/settings_layout.h"

namespace tarnwick::ui {

namespace {

std::optional<int> ReadPaneHeight(const SettingsStore& store, const IntSetting& setting) {
    const int stored =
        ReadIntInRange(store, setting.section, setting.name, -1, setting.min, setting.max);
    return stored >= 0 ? std::optional(stored) : std::nullopt;
}

} // namespace

WindowSettings ReadWindowSettings(const SettingsStore& store) {
    WindowSettings settings;
    settings.restored = QRect(ReadSetting(store, kWindowLeft), ReadSetting(store, kWindowTop),
                              ReadSetting(store, kWindowWidth), ReadSetting(store, kWindowHeight));
    settings.maximised = ReadFlag(store, kIsMaximised);
    settings.filterTreeWidth = ReadSetting(store, kFilterTreeWidth);
    settings.filterTreeHeight = ReadPaneHeight(store, kFilterTreeHeight);
    settings.serverInfoHeight = ReadPaneHeight(store, kServerInfoHeight);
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
    if (settings.filterTreeHeight) {
        WriteSetting(store, kFilterTreeHeight, *settings.filterTreeHeight);
    }
    if (settings.serverInfoHeight) {
        WriteSetting(store, kServerInfoHeight, *settings.serverInfoHeight);
    }
    WriteFlag(store, kMinimiseToSysTray, settings.minimiseToSysTray);
    WriteFlag(store, kMinimiseOnConnect, settings.minimiseOnConnect);
    WriteFlag(store, kMinimiseOnStartup, settings.minimiseOnStartup);
    WriteFlag(store, kCloseOnConnect, settings.closeOnConnect);
    WriteSetting(store, kFavouritesColour, static_cast<int>(settings.favouritesColour));
    WriteSetting(store, kFullColour, static_cast<int>(settings.fullColour));
    WriteFlag(store, kShadeAlternateRows, settings.shadeAlternateRows);
}

} // namespace tarnwick::ui
