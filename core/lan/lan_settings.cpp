/*
 * Fetches the stored search addresses and cuts them into words, leaving their validation to
 * LanTargetsFor.
 */
#include "core/lan/lan_settings.h"

#include "core/lan/lan_targets.h"
#include "core/settings/settings_layout.h"

namespace tarnwick {

std::vector<std::string> ReadLanAddresses(const SettingsStore& store) {
    return SplitLanAddresses(store.ReadString(kSettingsSection, kLanAddressesValue, ""));
}

} // namespace tarnwick
