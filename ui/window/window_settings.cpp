/*
 * Loads and saves the main window's geometry, flags and colours through a settings store. Reading
 * limits the sizes to the desktop area it is given, while the position is taken as stored. Writing
 * uses the same keys, so a saved set can be read back by the next run. The two pane heights differ
 * from the rest: having no value is a state of its own, which both directions preserve.
 */
#include "ui/window/window_settings.h"

#include "core/settings/settings_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace tarnwick::ui {

namespace {

// A stored pane height, clamped to the desktop; nothing when none is stored.
std::optional<int> ReadPaneHeight(const SettingsStore& store, const IntSetting& setting,
                                  int maxHeight) {
    // The fallback of -1 marks a missing value, since no real height is negative. With maxHeight
    // 800, a 900 that passes the setting's own range becomes 800, and -1 becomes nothing.
    const int stored =
        ReadIntInRange(store, setting.section, setting.name, -1, setting.min, setting.max);
    return stored >= 0 ? std::optional(std::min(stored, maxHeight)) : std::nullopt;
}

} // namespace

QSize AvailableDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The virtual geometry spans all the screens of the desktop, not just the primary one. A
    // default QSize is -1 by -1, which fails the checks for more than 0 in ReadWindowSettings and
    // so selects the fixed extent.
    return screen != nullptr ? screen->availableVirtualGeometry().size() : QSize();
}

WindowSettings ReadWindowSettings(const SettingsStore& store, QSize available) {
    // Without a screen to go by, nothing is clamped beyond the stored ranges.
    const int maxWidth = available.width() > 0 ? available.width() : kMaxScreenExtent;
    const int maxHeight = available.height() > 0 ? available.height() : kMaxScreenExtent;
    WindowSettings settings;
    // Only width and height are limited here; left and top pass through, so the rectangle may
    // still begin outside the desktop given.
    settings.restored = QRect(ReadSetting(store, kWindowLeft), ReadSetting(store, kWindowTop),
                              std::min(ReadSetting(store, kWindowWidth), maxWidth),
                              std::min(ReadSetting(store, kWindowHeight), maxHeight));
    settings.maximised = ReadFlag(store, kIsMaximised);
    settings.filterTreeWidth = std::min(ReadSetting(store, kFilterTreeWidth), maxWidth);
    settings.filterTreeHeight = ReadPaneHeight(store, kFilterTreeHeight, maxHeight);
    settings.serverInfoHeight = ReadPaneHeight(store, kServerInfoHeight, maxHeight);
    settings.minimiseToSysTray = ReadFlag(store, kMinimiseToSysTray);
    settings.minimiseOnConnect = ReadFlag(store, kMinimiseOnConnect);
    settings.minimiseOnStartup = ReadFlag(store, kMinimiseOnStartup);
    settings.closeOnConnect = ReadFlag(store, kCloseOnConnect);
    // The store holds colours as plain integers: 0xFF0000 is kept as 16711680 and 0x0000FF as 255.
    // The casts here and in WriteWindowSettings must stay a matching pair.
    settings.favouritesColour = static_cast<std::uint32_t>(ReadSetting(store, kFavouritesColour));
    settings.fullColour = static_cast<std::uint32_t>(ReadSetting(store, kFullColour));
    settings.shadeAlternateRows = ReadFlag(store, kShadeAlternateRows);
    return settings;
}

void WriteWindowSettings(SettingsStore& store, const WindowSettings& settings) {
    WriteSetting(store, kWindowLeft, settings.restored.left());
    WriteSetting(store, kWindowTop, settings.restored.top());
    // Width and height are stored, not the right and bottom edges: QRect::right() is left + width
    // - 1, so a left of 30 and a width of 600 would give 629.
    WriteSetting(store, kWindowWidth, settings.restored.width());
    WriteSetting(store, kWindowHeight, settings.restored.height());
    WriteFlag(store, kIsMaximised, settings.maximised);
    WriteSetting(store, kFilterTreeWidth, settings.filterTreeWidth);
    // A height without a value stays absent: a value no one can use goes.
    for (const auto& [setting, height] :
         {std::pair(&kFilterTreeHeight, settings.filterTreeHeight),
          std::pair(&kServerInfoHeight, settings.serverInfoHeight)}) {
        if (height) {
            WriteSetting(store, *setting, *height);
        } else {
            // Merely skipping the write would leave an earlier height, say 200, in the store, and
            // the next read would bring it back.
            store.RemoveValue(setting->section, setting->name);
        }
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
