/*
 * Reads both flags from the store; the braces fill the struct in member order.
 */
#include "core/document/app_start_settings.h"

#include "core/settings/settings_layout.h"

namespace tarnwick {

AppStartSettings ReadAppStartSettings(const SettingsStore& store) {
    return {ReadFlag(store, kQuake3Supported), ReadFlag(store, kETQWSupported)};
}

} // namespace tarnwick
